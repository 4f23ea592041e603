// Exact cycle detection changes no count, only the time.
#include <algorithm>
#include <array>
#include <climits>
#include <cstdint>
#include <memory>
#include <random>
#include <string>
#include <vector>

#include "support/kernel_registry.hpp"
#include "test_support.hpp"

namespace pv {
namespace {

using test::random_decimal;

TEST(CycleDetection, EveryKernelCountsTheSameWithAndWithoutIt) {
  std::mt19937_64 rng(9);
  // Low precisions round orbits onto short cycles quickly; caps include the
  // awkward ones around the checkpoint distances.
  const int precisions[] = {1, 2, 3, 4, 6, 8, 12, 16, 24, 32, 53, 80, 128};
  const Count caps[] = {-3, 0, 1, 2, 3, 4, 7, 8, 9, 15, 16, 17, 63, 64, 65, 300};
  for (const KernelEntry& k : kKernels) {
    for (int i = 0; i < 600; ++i) {
      std::vector<std::string> text(k.strings);
      for (std::size_t j = 0; j < k.strings; ++j) {
        // z small, c and p over the interesting region, some components exact zeros.
        const double range = j < k.strings / (k.strings == 6 || k.strings == 12 ? 3 : 2) ? 0.5 : 1.5;
        text[j] = (rng() % 4 == 0) ? "0" : random_decimal(rng, range);
      }
      std::vector<const char*> ptrs;
      for (const auto& t : text) ptrs.push_back(t.c_str());
      const int prec = precisions[rng() % std::size(precisions)];
      const Count cap = caps[rng() % std::size(caps)];
      ASSERT_EQ(k.run_detecting(ptrs.data(), cap, prec), k.run_exhaustive(ptrs.data(), cap, prec))
          << k.tag << " at " << prec << " bits, cap " << cap << ", first string " << text[0];
    }
  }
}

// A stand-in kernel on integer states, to follow the detecting loop pass by
// pass: each of its two numbers runs up a tail and then round a cycle.
struct Integers {
  using Num = std::int64_t;
  static void copy(Num& x, const Num& a) { x = a; }
  static bool may_equal(Num a, Num b) { return a == b; }
  static bool equal(Num, Num) { return true; }
};
struct Path {
  std::int64_t tail = 0, period = 0;  // period 0: never repeats
  std::int64_t next(std::int64_t x) const {
    return period == 0 || x + 1 < tail + period ? x + 1 : tail;
  }
};
struct PathKernel {
  Path first, second;
  std::int64_t u = 0, v = 0, passes = 0, escapeAt = -1;
  bool escapes(Integers&) { return passes++ == escapeAt; }
  void step(Integers&) {
    u = first.next(u);
    v = second.next(v);
  }
  std::array<std::int64_t*, 2> state() { return {&u, &v}; }
};

Count detecting(PathKernel& k, Count cap) {
  Integers a;
  Checkpoint<Integers, 2> saved;
  return iterate(k, a, saved, cap);
}

TEST(CycleDetection, LoopRunsThePassesOfTheLoopWithoutItWhenNothingRepeats) {
  // Every cap and escape around the first blocks and the cap's own block.
  constexpr Count s = kCycleStride;
  std::vector<Count> caps = {100, 1000, INT32_MAX};
  for (Count cap = 0; cap <= 4 * s + 3; ++cap) caps.push_back(cap);
  std::vector<std::int64_t> escapes = {-1, 99, 100, 999, 1000};
  for (std::int64_t e = 0; e <= 4 * s + 3; ++e) escapes.push_back(e);
  for (Count cap : caps) {
    for (std::int64_t e : escapes) {
      if (cap == INT32_MAX && e < 0) continue;
      PathKernel with, without;
      with.escapeAt = without.escapeAt = e;
      NoCheckpoint<Integers, 2> none;
      Integers a;
      EXPECT_EQ(detecting(with, cap), iterate(without, a, none, cap)) << cap << " " << e;
      EXPECT_EQ(with.passes, without.passes) << cap << " " << e;
      EXPECT_EQ(with.u, without.u) << cap << " " << e;
    }
  }
}

TEST(CycleDetection, FindsEveryCycleWithinTheBoundOfTheLoopsComment) {
  // A cycle of period p from pass m on is found within
  // s·(max(2·j0, 5·p + 3, 5) + p) passes, j0 = max(1, ceil(m / s)): every
  // tail and period up to some hundreds, periods that do not divide the
  // stride and cycles that start late included.
  constexpr std::int64_t s = kCycleStride;
  constexpr Count kCap = 1'000'000;
  const auto found = [&](Path first, Path second, std::int64_t m,
                         std::int64_t p) -> testing::AssertionResult {
    PathKernel k;
    k.first = first;
    k.second = second;
    const std::int64_t j0 = std::max<std::int64_t>(1, (m + s - 1) / s);
    const std::int64_t bound = s * (std::max({2 * j0, 5 * p + 3, std::int64_t{5}}) + p);
    const Count count = detecting(k, kCap);
    if (count == kCap && k.passes <= bound) return testing::AssertionSuccess();
    return testing::AssertionFailure() << "tail " << m << ", period " << p << ": " << count
                                       << " after " << k.passes << " passes, bound " << bound;
  };
  for (std::int64_t m = 0; m <= 150; ++m) {
    for (std::int64_t p = 1; p <= 40; ++p) ASSERT_TRUE(found({m, p}, {m, p}, m, p));
  }
  for (const auto& [m, p] : {std::pair<std::int64_t, std::int64_t>{5000, 1}, {5001, 3}, {20000, 7},
                             {0, 1000}, {333, 2999}}) {
    ASSERT_TRUE(found({m, p}, {m, p}, m, p));
  }
  // The state repeats only when both numbers do: tail 40, period lcm(3, 5).
  EXPECT_TRUE(found({40, 3}, {0, 5}, 40, 15));
}

TEST(CycleDetection, AStateRepeatingInOneNumberOnlyIsNoCycle) {
  for (int which = 0; which < 2; ++which) {
    PathKernel k;
    (which == 0 ? k.first : k.second) = Path{0, 3};
    k.escapeAt = 700;
    EXPECT_EQ(detecting(k, 1000), 700) << which;
  }
}

TEST(CycleDetection, InteriorPointWithTheLargestCapReturnsTheCap) {
  // A point of the main cardioid: its rounded orbit settles on a cycle.
  for (int prec : {24, 53, 128}) {
    EXPECT_EQ(test::call<Mandelbrot>({"0", "0", "-0.1", "0.1"}, INT_MAX, prec), INT_MAX) << prec;
  }
  const char* z2[] = {"0", "0", "0", "0", "-0.1", "0.1", "0", "0"};
  for (const KernelEntry& k : kKernels) {
    if (k.strings == 8) {
      EXPECT_EQ(k.run_detecting(z2, INT_MAX, 53), INT_MAX) << k.tag;
    }
  }
}

TEST(CycleDetection, NanStatesNeverCountAsRepeats) {
  // A NaN orbit never escapes either way; both paths return the cap.
  const char* text[] = {"nan", "0", "0.3", "0"};
  EXPECT_EQ((run_strings<Mandelbrot, true>(text, 1000, 53)), 1000);
  EXPECT_EQ((run_strings<Mandelbrot, false>(text, 1000, 53)), 1000);
}

}  // namespace
}  // namespace pv

namespace pv {
namespace {

// The checkpoint's copy and equality work on MPFR's representation inline;
// they must agree with MPFR's own value semantics, telling signed zeros
// apart and never matching NaN.
TEST(CycleDetection, InlineCopyAndEqualityAgreeWithMpfr) {
  for (int prec : {1, 53, 64, 65, 128, 129, 300}) {
    std::vector<std::unique_ptr<test::Number>> values;
    const auto add = [&](const char* text, int nudge = 0) {
      values.push_back(std::make_unique<test::Number>(prec));
      mpfr_set_str(*values.back(), text, 10, MPFR_RNDN);
      for (int i = 0; i < nudge; ++i) mpfr_nextabove(*values.back());
    };
    for (const char* t : {"0", "-0", "inf", "-inf", "nan", "1", "-1", "2", "0.75", "1e-300"}) add(t);
    add("1", 1);  // differs from 1 in the last bit only, in the lowest limb
    add("-0.75", 3);
    for (auto& a : values) {
      test::Number copy(prec);
      Mpfr::copy(copy, *a);
      EXPECT_TRUE(mpfr_nan_p(*a) ? mpfr_nan_p(copy)
                                 : mpfr_equal_p(copy, *a) && mpfr_signbit(copy) == mpfr_signbit(*a))
          << prec;
      for (auto& b : values) {
        const bool same = !mpfr_nan_p(*a) && mpfr_equal_p(*a, *b) &&
                          mpfr_signbit(*a) == mpfr_signbit(*b);
        const bool inline_same = Mpfr::may_equal(*a, *b) && Mpfr::equal(*a, *b);
        EXPECT_EQ(inline_same, same) << prec << " bits";
      }
    }
  }
}

}  // namespace
}  // namespace pv

namespace pv {
namespace {

// A kernel of K in MPFR at a precision, set up on strings as a call sets it
// up, with a checkpoint or none.
template <template <class> class K, bool Detect>
struct Setup {
  using Kernel = K<Mpfr>;
  using Saved = std::conditional_t<Detect, Checkpoint<Mpfr, kStateSize<Kernel>>,
                                   NoCheckpoint<Mpfr, kStateSize<Kernel>>>;
  Mpfr a;
  Kernel k;
  Saved saved;
  Setup(const std::vector<std::string>& text, mpfr_prec_t precision) : a(precision) {
    k.numbers([&](auto&... x) { saved.numbers([&](auto&... y) { a.init(x..., y...); }); });
    for (const Constant<Mpfr>& c : k.constants()) a.set(*c.x, c.value);
    const auto in = k.inputs();
    for (std::size_t i = 0; i < in.size(); ++i) Mpfr::parse(*in[i], text[i].c_str());
    k.setup(a);
  }
  ~Setup() {
    k.numbers([&](auto&... x) { saved.numbers([&](auto&... y) { a.clear(x..., y...); }); });
  }
};

// The loop run to one cap after another on one kernel: at each cap the count
// and whether it ended are those of the loop run from pass 0 to that cap,
// with cycle detection and without; once it ends, it stays ended.
template <template <class> class K, bool Detect>
void expect_resumed_as_direct(const char* tag, std::size_t strings) {
  std::mt19937 rng(7);
  std::uniform_real_distribution<double> u(-1.6, 1.6);
  for (int point = 0; point < 40; ++point) {
    std::vector<std::string> text(strings, "0");
    const std::size_t n = strings <= 6 ? 2 : 4;
    // c varies; every fourth point starts on the z plane instead.
    const std::size_t first = point % 4 == 0 ? 0 : n;
    text[first] = std::to_string(u(rng) * 0.8 - 0.3);
    text[first + 1] = std::to_string(u(rng) * 0.8);
    if (strings == 6 || strings == 12) text[2 * n] = "-0.5";
    if (first == 0) text[n] = "-0.8", text[n + 1] = "0.156";
    Setup<K, Detect> resumed(text, 80);
    LoopPoint at;
    NoObserver o;
    bool ended = false;
    for (const Count cap : {0, 3, 7, 8, 37, 64, 65, 200, 803, 2000}) {
      Setup<K, Detect> direct(text, 80);
      const Count want = iterate(direct.k, direct.a, direct.saved, cap, o);
      if (ended) continue;
      Count got = -1;
      const LoopEnd end = iterate_from(resumed.k, resumed.a, resumed.saved, at, cap, o, got);
      EXPECT_EQ(got, want) << tag << " point " << point << " cap " << cap << (Detect ? " detecting" : "");
      if (end != LoopEnd::kAtCap) {
        ended = true;
        // Ended for good: an escape at its pass, or an orbit that never escapes.
        for (const Count higher : {cap + 1, cap + 500}) {
          Setup<K, Detect> later(text, 80);
          const Count then = iterate(later.k, later.a, later.saved, higher, o);
          EXPECT_EQ(then, end == LoopEnd::kEscaped ? got : higher) << tag << " point " << point;
        }
      }
    }
  }
}

TEST(CycleDetection, ALoopGoneOnToAHigherCapCountsAsTheLoopFromPassZero) {
#define PV_RESUME_CASE(K)                                                        \
  expect_resumed_as_direct<K, true>(#K, kStringCount<K<Mpfr>>);                  \
  expect_resumed_as_direct<K, false>(#K, kStringCount<K<Mpfr>>);
  PV_KERNEL_TYPES(PV_RESUME_CASE)
#undef PV_RESUME_CASE
}

}  // namespace
}  // namespace pv
