// pv_bench_grid BITS CAP [WIDTH HEIGHT [THREADS]]: the bare Mandelbrot loop
// over a grid of pixel centres on [-2.2, 0.8] x [-1.2, 1.2] (default 160x120),
// every point run twice, with cycle detection and without, in alternating
// order. Counts the passes (escape tests) each loop really made, the time
// spent in each loop, and the points whose counts differ (there must be none).
// Prints one tab-separated line:
//   bits cap width height points reached_cap passes_without passes_with
//   seconds_without seconds_with changed threads
#include <mpfr.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <thread>
#include <vector>

#include "bench/prepared.hpp"
#include "frame/frame.hpp"
#include "kernels/complex/mandelbrot.hpp"

namespace {

// The kernel with a tally of its escape tests, one per pass the loop makes.
template <class A>
struct CountedMandelbrot : pv::Mandelbrot<A> {
  std::int64_t* passes = nullptr;
  bool escapes(A& a) {
    ++*passes;
    return pv::Mandelbrot<A>::escapes(a);
  }
};

struct Tally {
  std::int64_t reached = 0, passesWithout = 0, passesWith = 0, changed = 0;
  double secondsWithout = 0, secondsWith = 0;
};

}  // namespace

int main(int argc, char** argv) {
  if (argc != 3 && argc != 5 && argc != 6) {
    std::fprintf(stderr, "usage: %s BITS CAP [WIDTH HEIGHT [THREADS]]\n", argv[0]);
    return 2;
  }
  const int bits = std::atoi(argv[1]);
  const pv::Count cap = std::atoi(argv[2]);
  const int width = argc >= 5 ? std::atoi(argv[3]) : 160;
  const int height = argc >= 5 ? std::atoi(argv[4]) : 120;
  const int threads = argc == 6 ? std::atoi(argv[5])
                                : static_cast<int>(std::max(1u, std::thread::hardware_concurrency()));
  using Clock = std::chrono::steady_clock;

  std::atomic<int> nextRow{0};
  std::vector<Tally> tallies(threads);
  std::vector<std::thread> pool;
  for (int t = 0; t < threads; ++t) {
    pool.emplace_back([&, t] {
      Tally& tally = tallies[t];
      pv::Mpfr arithmetic(bits);
      pv::Checkpoint<pv::Mpfr, 2> saved;
      saved.numbers([&arithmetic](auto&... x) { arithmetic.init(x...); });
      char re[32], im[32];
      const char* text[] = {"0", "0", re, im};
      for (int row; (row = nextRow++) < height;) {
        std::snprintf(im, sizeof im, "%.17g", 1.2 - 2.4 * (row + 0.5) / height);
        for (int col = 0; col < width; ++col) {
          std::snprintf(re, sizeof re, "%.17g", -2.2 + 3.0 * (col + 0.5) / width);
          pv::bench::Prepared<CountedMandelbrot> without(text, bits), with(text, bits);
          without.k.passes = &tally.passesWithout;
          with.k.passes = &tally.passesWith;
          pv::Count a = 0, b = 0;
          const bool withFirst = (row + col) % 2 == 0;
          const auto t0 = Clock::now();
          if (withFirst) {
            b = pv::iterate(with.k, with.a, saved, cap);
          } else {
            a = without.iterate(cap);
          }
          const auto t1 = Clock::now();
          if (withFirst) {
            a = without.iterate(cap);
          } else {
            b = pv::iterate(with.k, with.a, saved, cap);
          }
          const auto t2 = Clock::now();
          const double first = std::chrono::duration<double>(t1 - t0).count();
          const double second = std::chrono::duration<double>(t2 - t1).count();
          tally.secondsWith += withFirst ? first : second;
          tally.secondsWithout += withFirst ? second : first;
          tally.reached += a == cap;
          tally.changed += a != b;
        }
      }
      saved.numbers([&arithmetic](auto&... x) { arithmetic.clear(x...); });
    });
  }
  for (std::thread& th : pool) th.join();

  Tally sum;
  for (const Tally& t : tallies) {
    sum.reached += t.reached;
    sum.passesWithout += t.passesWithout;
    sum.passesWith += t.passesWith;
    sum.changed += t.changed;
    sum.secondsWithout += t.secondsWithout;
    sum.secondsWith += t.secondsWith;
  }
  std::printf("%d\t%d\t%d\t%d\t%d\t%lld\t%lld\t%lld\t%.6f\t%.6f\t%lld\t%d\n", bits, cap, width,
              height, width * height, static_cast<long long>(sum.reached),
              static_cast<long long>(sum.passesWithout), static_cast<long long>(sum.passesWith),
              sum.secondsWithout, sum.secondsWith, static_cast<long long>(sum.changed), threads);
  if (sum.changed != 0) std::fprintf(stderr, "%lld counts changed\n", static_cast<long long>(sum.changed));
  return 0;
}
