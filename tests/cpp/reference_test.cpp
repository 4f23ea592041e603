// Properties over many random points and precisions: the kernels against
// each other where their maps coincide, and against plain transcriptions of
// their formulas written with the interchangeable slower forms (x·x for the
// square, the constant 2 for doubling, division for halving).
#include <mpfr.h>

#include <random>
#include <string>
#include <vector>

#include "kernel_cases.hpp"

namespace pv::test {
namespace {

// A random decimal in [-range, range] with up to 20 significant digits.
std::string random_decimal(std::mt19937_64& rng, double range) {
  std::uniform_real_distribution<double> d(-range, range);
  char buf[64];
  std::snprintf(buf, sizeof buf, "%.20g", d(rng));
  return buf;
}

int random_precision(std::mt19937_64& rng) {
  // Low precisions make orbits collapse and repeat; include them often.
  static const int kChoices[] = {1, 2, 3, 4, 5, 8, 11, 16, 24, 33, 53, 64, 100, 128, 256, 1000, 3000};
  return kChoices[std::uniform_int_distribution<std::size_t>(0, std::size(kChoices) - 1)(rng)];
}

// Reference Mandelbrot count from the formulas, with mpfr_mul for squares and
// the constant 2 for the doubling.
Count reference_mandelbrot(const std::vector<std::string>& s, Count cap, int prec) {
  mpfr_t zr, zi, cr, ci, a, b, n, B, t, one, two, four;
  mpfr_inits2(prec, zr, zi, cr, ci, a, b, n, B, t, one, two, four, static_cast<mpfr_ptr>(nullptr));
  mpfr_set_si(one, 1, MPFR_RNDN);
  mpfr_set_si(two, 2, MPFR_RNDN);
  mpfr_set_si(four, 4, MPFR_RNDN);
  mpfr_set_str(zr, s[0].c_str(), 10, MPFR_RNDN);
  mpfr_set_str(zi, s[1].c_str(), 10, MPFR_RNDN);
  mpfr_set_str(cr, s[2].c_str(), 10, MPFR_RNDN);
  mpfr_set_str(ci, s[3].c_str(), 10, MPFR_RNDN);
  mpfr_mul(B, cr, cr, MPFR_RNDN);
  mpfr_mul(t, ci, ci, MPFR_RNDN);
  mpfr_add(B, B, t, MPFR_RNDN);
  mpfr_sqrt(B, B, MPFR_RNDN);
  mpfr_mul(B, B, four, MPFR_RNDN);
  mpfr_add(B, B, one, MPFR_RNDN);
  mpfr_sqrt(B, B, MPFR_RNDN);
  mpfr_add(B, B, one, MPFR_RNDN);
  mpfr_div(B, B, two, MPFR_RNDN);
  mpfr_mul(B, B, B, MPFR_RNDN);
  Count result = cap;
  for (Count k = 0; k <= cap; ++k) {
    mpfr_mul(a, zr, zr, MPFR_RNDN);
    mpfr_mul(b, zi, zi, MPFR_RNDN);
    mpfr_add(n, a, b, MPFR_RNDN);
    if (mpfr_cmp(n, B) > 0) { result = k; break; }
    mpfr_sub(t, a, b, MPFR_RNDN);
    mpfr_add(t, t, cr, MPFR_RNDN);
    mpfr_mul(zi, zr, zi, MPFR_RNDN);
    mpfr_mul(zi, zi, two, MPFR_RNDN);
    mpfr_add(zi, zi, ci, MPFR_RNDN);
    mpfr_set(zr, t, MPFR_RNDN);
  }
  mpfr_clears(zr, zi, cr, ci, a, b, n, B, t, one, two, four, static_cast<mpfr_ptr>(nullptr));
  return result;
}

TEST(Reference, MandelbrotMatchesItsFormulasBitForBit) {
  std::mt19937_64 rng(1);
  for (int i = 0; i < 3000; ++i) {
    std::vector<std::string> s = {random_decimal(rng, 0.3), random_decimal(rng, 0.3),
                                  random_decimal(rng, 2.0), random_decimal(rng, 1.3)};
    const int prec = random_precision(rng);
    ASSERT_EQ(call<Mandelbrot>(s, 300, prec), reference_mandelbrot(s, 300, prec))
        << s[0] << " " << s[1] << " " << s[2] << " " << s[3] << " at " << prec;
  }
}

}  // namespace
}  // namespace pv::test
