// Exact values of the shared escape bounds.
#include <mpfr.h>

#include <cmath>

#include "frame/bounds.hpp"
#include "test_support.hpp"

namespace pv {
namespace {

struct Number {
  explicit Number(mpfr_prec_t prec, double v = 0) { mpfr_init2(x, prec); mpfr_set_d(x, v, R); }
  ~Number() { mpfr_clear(x); }
  operator mpfr_ptr() { return x; }
  mpfr_t x;
};

double quadratic(mpfr_prec_t prec, double c0, double c1) {
  Number B(prec), t(prec), one(prec, 1), four(prec, 4), half(prec, 0.5), a(prec, c0), b(prec, c1);
  sum_of_squares(B, t, a, b);
  mpfr_sqrt(B, B, R);
  quadratic_bound(B, t, B, one, four, times(half));
  return mpfr_get_d(B, R);
}

double phoenix(mpfr_prec_t prec, double cNorm, double pNorm) {
  Number B(prec), a(prec), a2(prec), t(prec), c(prec, cNorm), p(prec, pNorm), one(prec, 1),
      two(prec, 2), four(prec, 4);
  phoenix_bound(B, a, a2, t, B, c, p, one, two, four);
  return mpfr_get_d(B, R);
}

TEST(QuadraticBound, ExactWhereTheRadiusIsAnInteger) {
  for (mpfr_prec_t prec : {8, 24, 53, 200, 3000}) {
    EXPECT_EQ(quadratic(prec, 0, 0), 1) << prec;
    EXPECT_EQ(quadratic(prec, -2, 0), 4) << prec;
    EXPECT_EQ(quadratic(prec, 0, 2), 4) << prec;
    EXPECT_EQ(quadratic(prec, 6, 0), 9) << prec;
    EXPECT_EQ(quadratic(prec, 0, -12), 16) << prec;
  }
  EXPECT_EQ(quadratic(1, 0, 0), 1);
}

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

TEST(PhoenixBound, ScratchForTwiceCAppliesTheSameOperations) {
  Number B1(64), B2(64), u(64), a(64), a2(64), t(64), c(64, 0.3), p(64, 0.7), one(64, 1),
      two(64, 2), four(64, 4);
  phoenix_bound(B1, a, a2, t, B1, c, p, one, two, four);
  phoenix_bound(B2, a, a2, t, u, c, p, one, two, four);
  EXPECT_TRUE(mpfr_equal_p(B1, B2));
}

}  // namespace
}  // namespace pv
