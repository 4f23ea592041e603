// Every kernel gives the same count in the fixed-width arithmetic as in MPFR,
// at precisions across 65 to 4096 bits, on random points and on points near
// the boundary of the set, where orbits are chaotic and one differing bit
// would soon change the count. Calls the fixed-width arithmetic declines go
// back to MPFR.
#include <cstdio>
#include <optional>
#include <random>
#include <string>
#include <vector>

#include "support/kernel_registry.hpp"
#include "test_support.hpp"

namespace pv {
namespace {

constexpr Count kCap = 400;
using Precisions = std::vector<mpfr_prec_t>;
const Precisions kNarrow = {65, 81, 100, 127, 128, 129, 150, 191, 192};
// Both ends of the four-limb range, multiples of 64 and precisions between,
// up to sixteen limbs.
const Precisions kWide = {193, 256, 300, 383, 512, 600, 767, 960, 961, 1024};
// Seventeen to sixty-four limbs, in the run-time limb count: both ends of the
// range, counts where the products change method (20, 21, 24 limbs),
// multiples of 64 and precisions between; in two tests, which run side by
// side.
const Precisions kLong = {1025, 1088, 1280, 1300, 1536, 2047};
const Precisions kLonger = {2048, 2900, 3072, 4033, 4096};

template <template <class> class K, bool Detect>
std::optional<Count> fixed_width(const std::vector<std::string>& text, Count cap, mpfr_prec_t p) {
  Strings<K<Mpfr>> s{};
  for (std::size_t i = 0; i < s.size(); ++i) s[i] = text[i].c_str();
  return compute_fixed_width<K, Detect>(s, cap, p);
}

template <template <class> class K, bool Detect>
Count in_mpfr(const std::vector<std::string>& text, Count cap, mpfr_prec_t p) {
  Strings<K<Mpfr>> s{};
  for (std::size_t i = 0; i < s.size(); ++i) s[i] = text[i].c_str();
  Mpfr a(p);
  return *compute<K, Detect>(a, s, cap);
}

// The components: z, then c, then p for the Phoenix maps. The start z is 0
// or small, c within radius 2.5 along dir scaled by t, p small.
std::vector<std::string> point(std::size_t strings, const std::vector<double>& dir, double t,
                               std::mt19937_64& rng) {
  const std::size_t n = strings == 4 || strings == 6 ? 2 : 4;
  std::vector<std::string> text;
  char buf[64];
  for (std::size_t i = 0; i < n; ++i) text.push_back(rng() % 2 ? "0" : test::random_decimal(rng, 0.2));
  for (std::size_t i = 0; i < n; ++i) {
    std::snprintf(buf, sizeof buf, "%.19g", t * dir[i]);
    text.push_back(buf);
  }
  for (std::size_t i = 2 * n; i < strings; ++i) text.push_back(test::random_decimal(rng, 0.3));
  return text;
}

template <template <class> class K>
void expect_same_counts(const char* tag, const Precisions& precisions) {
  constexpr std::size_t strings = kStringCount<K<Mpfr>>;
  std::mt19937_64 rng(std::hash<std::string>{}(tag));
  std::vector<std::vector<std::string>> points;
  for (int k = 0; k < 12; ++k) {
    std::vector<double> dir;
    for (int i = 0; i < 4; ++i) dir.push_back(std::uniform_real_distribution<double>(-2.5, 2.5)(rng));
    std::vector<std::string> base = point(strings, dir, 1, rng);
    if (k % 3 == 0) {  // random point in the box
      points.push_back(base);
      continue;
    }
    // Bisection along the ray for the last t whose orbit stays to the cap.
    double in = 0, out = 1;
    for (int step = 0; step < 40; ++step) {
      const double mid = (in + out) / 2;
      std::vector<std::string> p = base;
      const std::vector<std::string> at = point(strings, dir, mid, rng);
      for (std::size_t i = strings == 4 || strings == 6 ? 2 : 4, j = i; j < 2 * i; ++j) p[j] = at[j];
      (in_mpfr<K, true>(p, kCap, 96) == kCap ? in : out) = mid;
    }
    std::vector<std::string> p = base;
    const std::vector<std::string> at = point(strings, dir, out, rng);
    for (std::size_t i = strings == 4 || strings == 6 ? 2 : 4, j = i; j < 2 * i; ++j) p[j] = at[j];
    points.push_back(p);
  }
  int declined = 0, late = 0;
  for (const auto& p : points) {
    for (mpfr_prec_t prec : precisions) {
      const Count want = in_mpfr<K, true>(p, kCap, prec);
      const std::optional<Count> got = fixed_width<K, true>(p, kCap, prec);
      const std::optional<Count> gotExhaustive = fixed_width<K, false>(p, kCap, prec);
      if (!got) ++declined;
      if (want > 20) ++late;
      EXPECT_EQ(got.value_or(want), want) << tag << " at " << prec << " bits, c0 " << p[strings == 4 || strings == 6 ? 2 : 4];
      EXPECT_EQ(gotExhaustive.value_or(want), (in_mpfr<K, false>(p, kCap, prec))) << tag << " " << prec;
    }
  }
  // Ordinary points never leave the exponent range, and the bisection finds
  // orbits that run long.
  EXPECT_EQ(declined, 0) << tag;
  EXPECT_GT(late, 10) << tag;
}

void expect_same_counts_everywhere(const Precisions& precisions) {
  expect_same_counts<Mandelbrot>("mandelbrot", precisions);
  expect_same_counts<MandelCube>("mandelcube", precisions);
  expect_same_counts<Phoenix>("phoenix", precisions);
  expect_same_counts<MandelbrotQtn>("mandelbrotqtn", precisions);
  expect_same_counts<MandelcubeQtn>("mandelcubeqtn", precisions);
  expect_same_counts<MandelcubeQtnExactBound>("mandelcubeqtnexactbound", precisions);
  expect_same_counts<PhoenixQtn>("phoenixqtn", precisions);
  expect_same_counts<LoopTetra2Qtn>("looptetra2qtn", precisions);
  expect_same_counts<MandelbrotHC>("mandelbrothc", precisions);
  expect_same_counts<PhoenixHC>("phoenixhc", precisions);
}

TEST(FixedWidthKernels, SameCountsAsMpfrInTwoAndThreeLimbs) { expect_same_counts_everywhere(kNarrow); }
TEST(FixedWidthKernels, SameCountsAsMpfrInFourToSixteenLimbs) { expect_same_counts_everywhere(kWide); }
TEST(FixedWidthKernels, SameCountsAsMpfrInSeventeenToThirtyTwoLimbs) { expect_same_counts_everywhere(kLong); }
TEST(FixedWidthKernels, SameCountsAsMpfrInThirtyTwoToSixtyFourLimbs) { expect_same_counts_everywhere(kLonger); }

// Inputs the fixed-width arithmetic does not hold, and orbits that leave
// MPFR's default exponent range, are declined, and the call gives the MPFR
// path's count and message, once.
TEST(FixedWidthKernels, DeclinedCallsGiveMpfrsCountAndMessage) {
  struct Case {
    std::vector<std::string> text;
    Count count;
  };
  const Case cases[] = {
      {{"nan", "0", "0", "0"}, kCap},
      {{"0", "0", "inf", "0"}, kCap},
      {{"1e300000000", "0", "0", "0"}, 0},       // the square overflows
      {{"1e-200000000", "0", "0", "0"}, kCap},   // the square underflows
      {{"0", "0", "1e-200000000", "0"}, kCap},   // c² underflows in the bound
      {{"0", "0", "-1e300000000", "0"}, 1},      // c² leaves the default range
  };
  for (mpfr_prec_t prec : {65, 128, 192, 193, 1024, 1025, 4096}) {
    for (const Case& c : cases) {
      EXPECT_FALSE((fixed_width<Mandelbrot, true>(c.text, kCap, prec))) << c.text[0] << c.text[2];
      EXPECT_EQ(test::call<Mandelbrot>(c.text, kCap, prec), c.count) << c.text[0] << c.text[2];
    }
    const auto [count, out] = test::captured(
        [&] { return test::call<Mandelbrot>({"0", "abc", "0", "0"}, kCap, prec); });
    EXPECT_EQ(count, kResultRuntimeError);
    EXPECT_EQ(out, "Caught an error: zIm is not a base-10 number: \"abc\"\n");
  }
}

}  // namespace
}  // namespace pv
