// Exact cycle detection changes no count, only the time.
#include <climits>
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
  const Count caps[] = {-3, 0, 1, 2, 3, 4, 7, 8, 63, 64, 65, 300};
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
