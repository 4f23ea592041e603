// pv_bench_passes TAG BITS CAP: one kernel, made ready by the frame's pieces
// at a calm point, runs passes 0..CAP under pv::iterate. Under callgrind, two
// runs that differ only in CAP differ by exactly that many passes, so their
// instruction counts give the cost of one pass, split by the object that
// executed it. The tag "floor" runs the bare Mandelbrot pass instead.
// pv_bench_passes --tags prints the tags, one a line.
#include <cstdio>
#include <cstdlib>
#include <cstring>

#include "bench/floor.hpp"
#include "bench/kernel_structs.hpp"
#include "bench/points.hpp"
#include "bench/prepared.hpp"
#include "frame/frame.hpp"

int main(int argc, char** argv) {
  if (argc == 2 && std::strcmp(argv[1], "--tags") == 0) {
    pv::bench::for_each_kernel([](auto kernel) { std::printf("%s\n", kernel.tag); });
    return 0;
  }
  if (argc != 4) {
    std::fprintf(stderr, "usage: %s TAG BITS CAP | --tags\n", argv[0]);
    return 2;
  }
  const char* tag = argv[1];
  const int bits = std::atoi(argv[2]);
  const pv::Count cap = std::atoi(argv[3]);
  int status = 2;
  if (std::strcmp(tag, "floor") == 0) {
    pv::bench::Floor f(bits);
    status = f.iterate(cap) == cap ? 0 : 1;
  }
  pv::bench::for_each_kernel([&](auto kernel) {
    using T = decltype(kernel);
    if (std::strcmp(tag, kernel.tag) != 0) return;
    pv::bench::Prepared<T::template Kernel> p(
        pv::bench::calm_point(pv::kStringCount<typename T::template Kernel<pv::Mpfr>>), bits);
    status = p.iterate(cap) == cap ? 0 : 1;
  });
  if (status == 1) std::fprintf(stderr, "%s escaped\n", tag);
  if (status == 2) std::fprintf(stderr, "no kernel tagged %s\n", tag);
  return status;
}
