// The fixed-width arithmetic against MPFR, pass for pass, in every kernel.
//
//   fwpair/<tag>/<bits>/<point>  each iteration runs the kernel's loop once in
//                                MPFR and once in the fixed-width arithmetic,
//                                in alternating order, on the same point; the
//                                counters give ns per pass of each and
//                                "ratio" = fixed-width ÷ MPFR. point 0: the
//                                calm point, 200 passes that never escape;
//                                point 1: the escaping point, every pass to
//                                its escape. Both runs must give one count.
//
//   pv_bench_fixed_width --passes mpfr|fixed TAG BITS CAP
//                                runs passes 0..CAP of one kernel on the calm
//                                point in one arithmetic, for instruction
//                                counts under callgrind
//                                (bench/callgrind_fixed_width.py).
#include <benchmark/benchmark.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

#include "bench/kernel_structs.hpp"
#include "bench/points.hpp"
#include "bench/prepared.hpp"
#include "frame/fixed_arith.hpp"
#include "frame/frame.hpp"

namespace {

using pv::Count;

constexpr Count kNumPasses = 200;
constexpr Count kEscapeCap = 1000000;
constexpr int kBits[] = {65,  100, 127, 128,  150,  191,  192,  193,  256, 320,
                         384, 512, 768, 1024, 1088, 1536, 2048, 3072, 4096};

// f(arithmetic) with the fixed-width arithmetic of the limb count for bits.
template <class F>
void with_fixed(int bits, F&& f) {
  pv::fw::with_limbs(bits, [&](auto n) { f(static_cast<pv::FixedWidth<decltype(n)::value>*>(nullptr)); });
}

template <template <class> class K>
void BM_FixedWidthPair(benchmark::State& state, const char* tag) {
  using Clock = std::chrono::steady_clock;
  const int bits = static_cast<int>(state.range(0));
  const bool escaping = state.range(1) == 1;
  const char* const* text = escaping ? pv::bench::escaping_point(tag)
                                     : pv::bench::calm_point(pv::kStringCount<K<pv::Mpfr>>);
  const Count cap = escaping ? kEscapeCap : kNumPasses - 1;
  with_fixed(bits, [&](auto* tagA) {
    using F = std::remove_pointer_t<decltype(tagA)>;
    double mpfrNs = 0, fixedNs = 0;
    bool mpfrFirst = true;
    Count expected = -1;
    for (auto _ : state) {
      // Fresh numbers every time: each loop starts from the point.
      pv::bench::Prepared<K> m(text, bits);
      pv::bench::Prepared<K, F> f(text, bits);
      const auto t0 = Clock::now();
      const Count a = mpfrFirst ? m.iterate(cap) : f.iterate(cap);
      const auto t1 = Clock::now();
      const Count b = mpfrFirst ? f.iterate(cap) : m.iterate(cap);
      const auto t2 = Clock::now();
      if (a != b || f.a.fault() || (expected >= 0 && a != expected) ||
          (!escaping && a != cap) || (escaping && a == cap)) {
        state.SkipWithError("the two arithmetics differ, or the point misbehaves");
        break;
      }
      expected = a;
      const double first = std::chrono::duration<double, std::nano>(t1 - t0).count();
      const double second = std::chrono::duration<double, std::nano>(t2 - t1).count();
      mpfrNs += mpfrFirst ? first : second;
      fixedNs += mpfrFirst ? second : first;
      state.SetIterationTime((first + second) * 1e-9);
      mpfrFirst = !mpfrFirst;
    }
    const double passes = static_cast<double>(state.iterations()) * (expected + 1.0);
    state.counters["passes"] = expected + 1.0;
    state.counters["mpfr_ns"] = mpfrNs / passes;
    state.counters["fixed_ns"] = fixedNs / passes;
    state.counters["ratio"] = fixedNs / mpfrNs;
  });
}

double min_of(const std::vector<double>& v) { return *std::min_element(v.begin(), v.end()); }

void register_all() {
  pv::bench::for_each_kernel([](auto kernel) {
    using T = decltype(kernel);
    auto* b = benchmark::RegisterBenchmark(("fwpair/" + std::string(kernel.tag)).c_str(),
                                           BM_FixedWidthPair<T::template Kernel>, kernel.tag);
    for (int point : {0, 1}) {
      for (int bits : kBits) b->Args({bits, point});
    }
    b->UseManualTime()
        ->Repetitions(3)
        ->ComputeStatistics("min", min_of)
        ->ReportAggregatesOnly(true)
        ->Unit(benchmark::kMicrosecond);
  });
}

int passes(int argc, char** argv) {
  if (argc != 6) {
    std::fprintf(stderr, "usage: %s --passes mpfr|fixed TAG BITS CAP\n", argv[0]);
    return 2;
  }
  const bool fixed = std::strcmp(argv[2], "fixed") == 0;
  const char* tag = argv[3];
  const int bits = std::atoi(argv[4]);
  const Count cap = std::atoi(argv[5]);
  int status = 2;
  pv::bench::for_each_kernel([&](auto kernel) {
    using T = decltype(kernel);
    if (std::strcmp(tag, kernel.tag) != 0) return;
    const char* const* text = pv::bench::calm_point(pv::kStringCount<typename T::template Kernel<pv::Mpfr>>);
    if (!fixed) {
      pv::bench::Prepared<T::template Kernel> p(text, bits);
      status = p.iterate(cap) == cap ? 0 : 1;
      return;
    }
    with_fixed(bits, [&](auto* tagA) {
      using F = std::remove_pointer_t<decltype(tagA)>;
      pv::bench::Prepared<T::template Kernel, F> p(text, bits);
      status = p.iterate(cap) == cap && !p.a.fault() ? 0 : 1;
    });
  });
  if (status == 1) std::fprintf(stderr, "%s escaped or faulted\n", tag);
  if (status == 2) std::fprintf(stderr, "no kernel tagged %s\n", tag);
  return status;
}

}  // namespace

int main(int argc, char** argv) {
  if (argc >= 2 && std::strcmp(argv[1], "--passes") == 0) return passes(argc, argv);
  register_all();
  benchmark::Initialize(&argc, argv);
  benchmark::RunSpecifiedBenchmarks();
  benchmark::Shutdown();
  return 0;
}
