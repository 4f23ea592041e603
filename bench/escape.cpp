// pv_bench_escape TAG BITS CAP detect|exhaustive: one whole call of the
// registry's kernel TAG on its escaping point (bench/points.hpp), with cycle
// detection forced on or off; prints the count. Under callgrind, the same at
// CAP 0 cancels the fixed costs of the call, and the difference over the
// escape count is the instructions of one pass with or without detection.
#include <cstdio>
#include <cstdlib>
#include <cstring>

#include "bench/points.hpp"
#include "support/kernel_registry.hpp"

int main(int argc, char** argv) {
  if (argc != 5 || (std::strcmp(argv[4], "detect") != 0 && std::strcmp(argv[4], "exhaustive") != 0)) {
    std::fprintf(stderr, "usage: %s TAG BITS CAP detect|exhaustive\n", argv[0]);
    return 2;
  }
  const char* const* text = pv::bench::escaping_point(argv[1]);
  for (const pv::KernelEntry& e : pv::kKernels) {
    if (text == nullptr || std::strcmp(e.tag, argv[1]) != 0) continue;
    const auto run = std::strcmp(argv[4], "detect") == 0 ? e.run_detecting : e.run_exhaustive;
    std::printf("%d\n", run(text, std::atoi(argv[3]), std::atoi(argv[2])));
    return 0;
  }
  std::fprintf(stderr, "no kernel or escaping point tagged %s\n", argv[1]);
  return 2;
}
