// Cubic Mandelbrot map over the complex plane: z ← z³ + c.
#pragma once

#include "frame/bounds.hpp"
#include "frame/frame.hpp"

namespace pv {

struct MandelCube {
  static constexpr const char* kParams[] = {"zRe", "zIm", "cRe", "cIm"};

  mpfr_t zRe, zIm, cRe, cIm, sqRe, sqIm, n, B, t, half, one, three, four;

  template <class F> void numbers(F&& f) {
    f(zRe, zIm, cRe, cIm, sqRe, sqIm, n, B, t, half, one, three, four);
  }
  std::array<Constant, 4> constants() {
    return {{{half, 0.5}, {one, 1}, {three, 3}, {four, 4}}};
  }
  std::array<mpfr_ptr, 4> inputs() { return {zRe, zIm, cRe, cIm}; }
  std::array<mpfr_ptr, 2> state() { return {zRe, zIm}; }

  // Quadratic escape bound, built in B from |c| = sqrt(cRe² + cIm²).
  void setup() {
    sum_of_squares(B, t, cRe, cIm);
    mpfr_sqrt(B, B, R);
    quadratic_bound(B, t, B, one, four, times(half));
  }

  bool escapes() {
    mpfr_sqr(sqRe, zRe, R);
    mpfr_sqr(sqIm, zIm, R);
    mpfr_add(n, sqRe, sqIm, R);
    return exceeds(n, B);
  }

  // The complex cube in factored form on the squares of the pass; 3 rounds.
  void step() {
    mpfr_mul(t, three, sqIm, R);  // re = cRe + (zRe·(sqRe − (3·sqIm)))
    mpfr_sub(t, sqRe, t, R);
    mpfr_mul(t, zRe, t, R);
    mpfr_add(zRe, cRe, t, R);
    mpfr_mul(t, three, sqRe, R);  // im = cIm + (zIm·((3·sqRe) − sqIm))
    mpfr_sub(t, t, sqIm, R);
    mpfr_mul(t, zIm, t, R);
    mpfr_add(zIm, cIm, t, R);
  }
};

}  // namespace pv
