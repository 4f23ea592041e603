// Cubic Mandelbrot map over the complex plane, with the quadratic escape
// bound: z ← z³ + c.
#pragma once

#include "frame/kernel_bases.hpp"

namespace pv {

struct MandelCube : ComplexQuadraticBound {
  mpfr_t three;

  template <class F> void numbers(F&& f) { numbers_with(f, three); }
  std::array<Constant, 4> constants() {
    return {{{half, 0.5}, {one, 1}, {three, 3}, {four, 4}}};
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
