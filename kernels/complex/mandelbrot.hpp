// Quadratic Mandelbrot map over the complex plane: z ← z² + c.
#pragma once

#include "frame/kernel_bases.hpp"

namespace pv {

struct Mandelbrot : ComplexQuadraticBound {
  mpfr_t wRe;

  template <class F> void numbers(F&& f) { numbers_with(f, wRe); }
  std::array<Constant, 3> constants() { return {{{half, 0.5}, {one, 1}, {four, 4}}}; }

  void step() {
    mpfr_sub(wRe, sqRe, sqIm, R);   // re = (sqRe − sqIm) + cRe
    mpfr_add(wRe, wRe, cRe, R);
    twice_product(zIm, zRe, zIm);   // im = ((zRe·zIm)·2) + cIm
    mpfr_add(zIm, zIm, cIm, R);
    mpfr_swap(zRe, wRe);
  }
};

}  // namespace pv
