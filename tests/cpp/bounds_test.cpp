// Exact values of the shared escape bounds.
#include <mpfr.h>

#include <cmath>
#include <string>

#include "frame/bounds.hpp"
#include "bench/prepared.hpp"
#include "kernels/quaternion/mandelcubeqtnexactbound.hpp"
#include "test_support.hpp"

namespace pv {
namespace {

using test::Number;

// The norm |c| is formed in B and then overwritten by the bound, so B is both an input and the
// output of quadratic_bound. The result is R² for R = (1 + √(1 + 4|c|)) / 2: c = (-2, 0) gives |c|
// = 2, √9 = 3, R = 2 and a bound of 4.
double quadratic(mpfr_prec_t prec, double c0, double c1) {
  Number B(prec), t(prec), one(prec, 1), four(prec, 4), half(prec, 0.5), a(prec, c0), b(prec, c1);
  Mpfr m(prec);
  sum_of_squares(m, B, t, a, b);
  mpfr_sqrt(B, B, MPFR_RNDN);
  quadratic_bound(m, B, t, B, one, four, times<Mpfr>(half));
  return mpfr_get_d(B, MPFR_RNDN);
}

// Takes the norms of c and p directly. The result is R² for the positive root of R² = (1 + |p|)·R
// + |c|: with both norms 1, R = 1 + √2 and R² = 3 + 2√2. B also serves as the scratch for twice
// |c|.
double phoenix(mpfr_prec_t prec, double cNorm, double pNorm) {
  Number B(prec), a(prec), a2(prec), t(prec), c(prec, cNorm), p(prec, pNorm), one(prec, 1),
      two(prec, 2), four(prec, 4);
  Mpfr m(prec);
  phoenix_bound(m, B, a, a2, t, B, c, p, one, two, four);
  return mpfr_get_d(B, MPFR_RNDN);
}

TEST(QuadraticBound, ExactWhereTheRadiusIsAnInteger) {
  for (mpfr_prec_t prec : {8, 24, 53, 200, 3000}) {
    EXPECT_EQ(quadratic(prec, 0, 0), 1) << prec;
    EXPECT_EQ(quadratic(prec, -2, 0), 4) << prec;
    EXPECT_EQ(quadratic(prec, 0, 2), 4) << prec;
    EXPECT_EQ(quadratic(prec, 6, 0), 9) << prec;
    EXPECT_EQ(quadratic(prec, 0, -12), 16) << prec;
  }
  // One bit holds only powers of two, which is enough for c = 0: the root is 1, the sum 2, its
  // half 1.
  EXPECT_EQ(quadratic(1, 0, 0), 1);
}

// Here the root is irrational and both sides round, so the comparison allows a few ulps where the
// test above demands equality.
TEST(QuadraticBound, IrrationalCaseMatchesItsClosedForm) {
  EXPECT_DOUBLE_EQ(quadratic(53, 0, 1), (3 + std::sqrt(5.0)) / 2);
  EXPECT_DOUBLE_EQ(quadratic(53, 0.25, 0), std::pow((1 + std::sqrt(2.0)) / 2, 2));
}

TEST(PhoenixBound, ExactValues) {
  for (mpfr_prec_t prec : {8, 53, 1000}) {
    EXPECT_EQ(phoenix(prec, 0, 0), 1) << prec;
    EXPECT_EQ(phoenix(prec, 0, 1), 4) << prec;
    EXPECT_EQ(phoenix(prec, 2, 0), 4) << prec;
  }
  EXPECT_DOUBLE_EQ(phoenix(53, 1, 1), 3 + 2 * std::sqrt(2.0));
}

// B1 doubles as its own scratch while B2 gets a separate u; equal results show that the aliasing
// overwrites nothing still needed.
TEST(PhoenixBound, ScratchForTwiceCAppliesTheSameOperations) {
  Number B1(64), B2(64), u(64), a(64), a2(64), t(64), c(64, 0.3), p(64, 0.7), one(64, 1),
      two(64, 2), four(64, 4);
  Mpfr m(64);
  phoenix_bound(m, B1, a, a2, t, B1, c, p, one, two, four);
  phoenix_bound(m, B2, a, a2, t, u, c, p, one, two, four);
  EXPECT_TRUE(mpfr_equal_p(B1, B2));
}

}  // namespace
}  // namespace pv

namespace pv {
namespace {

// The exact cubic bound as the kernel stores it, read back from the kernel's
// number after its setup.
double exact_bound(const char* c0, const char* c1, const char* c2, const char* c3, int prec) {
  const char* text[] = {"0", "0", "0", "0", c0, c1, c2, c3};
  bench::Prepared<MandelcubeQtnExactBound> p(text, prec);
  return mpfr_get_d(p.k.bound, MPFR_RNDN);
}

TEST(ExactCubicBound, BothBranchesGiveTheLargestRoot) {
  struct Case { const char* c0; const char* c2; double radius, bound; };
  // The radius solves R³ = R + |c| and the bound is R². The sign of |c|²/4 - 1/27 picks the
  // branch: 0.25 gives about -0.021, 0.5 gives about +0.025.
  for (const Case& c : {Case{"0.25", "0", 1.1071598717, 1.2258029815},    // trigonometric
                        Case{"0.5", "0", 1.1914878840, 1.4196433776},     // Cardano
                        Case{"-0.5", "0", 1.1914878840, 1.4196433776},
                        Case{"0", "0.5", 1.1914878840, 1.4196433776},
                        Case{"1", "0", 1.3247179572, 1.7548776662},
                        Case{"-2", "0", 1.5213797068, 2.3145962123},
                        Case{"1e6", "0", 100.0033328, 10000.666576}}) {
    // The sum is the norm of c only because each case leaves c0 or c2 at zero.
    EXPECT_NEAR(exact_cubic_radius(std::fabs(std::stod(c.c0) + std::stod(c.c2))), c.radius, 1e-9 * c.radius) << c.c0;
    EXPECT_NEAR(exact_bound(c.c0, "0", c.c2, "0", 64), c.bound, 1e-9 * c.bound) << c.c0;
  }
  EXPECT_NEAR(exact_bound("1e100", "0", "0", "0", 64), 4.6415888336e66, 1e57);
}

TEST(ExactCubicBound, BranchBoundaryAndZero) {
  // These doubles lie on either side of 2/(3√3), where the branches meet at R = 2/√3 ≈ 1.1547.
  const double last_trig = 0.38490017945975047, first_cardano = 0.3849001794597505;
  EXPECT_LT(((last_trig * last_trig) / 4) - 1.0 / 27, 0);
  EXPECT_GE(((first_cardano * first_cardano) / 4) - 1.0 / 27, 0);
  EXPECT_NEAR(exact_cubic_radius(last_trig), 1.1547005384, 1e-9);
  EXPECT_NEAR(exact_cubic_radius(first_cardano), 1.1547005384, 1e-9);
  const double at_zero = exact_bound("0", "0", "0", "0", 64);
  // The second value is the square of a radius one ulp above 1.
  EXPECT_TRUE(at_zero == 1.0 || at_zero == 1.0000000000000004) << at_zero;
}

TEST(ExactCubicBound, NanForNonFiniteCAndAValidBoundBeyondTheDoubleRange) {
  EXPECT_TRUE(std::isnan(exact_bound("nan", "0", "0", "0", 64)));
  EXPECT_TRUE(std::isnan(exact_bound("0", "inf", "0", "0", 64)));
  // Finite c whose square overflows double: the quadratic bound, at least R².
  for (const char* big : {"2e154", "-1e200", "1e308"}) {
    // 2e154 squared is 4e308, past the largest double of about 1.8e308.
    const double b = exact_bound("0", "0", big, "0", 64);
    EXPECT_TRUE(std::isfinite(b)) << big;
    EXPECT_GE(b, std::pow(std::fabs(std::stod(big)), 2.0 / 3)) << big;
  }
  // Just below the overflow the double evaluation still holds.
  EXPECT_NEAR(exact_bound("1e150", "0", "0", "0", 64), std::pow(1e150, 2.0 / 3), 1e91);
}

}  // namespace
}  // namespace pv
