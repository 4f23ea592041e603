// Quadratic Mandelbrot map over commutative hypercomplex numbers: z ← z² + c.
#pragma once

#include "frame/kernel_bases.hpp"
#include "kernels/hypercomplex/square.hpp"

namespace pv {

struct MandelbrotHC : FourComponentQuadraticBound {
  mpfr_t w0, w1, w2, w3;

  template <class F> void numbers(F&& f) { numbers_with(f, w0, w1, w2, w3); }

  void setup() {
    quadratic_setup();
    squares();
  }
  bool escapes() { return norm_exceeds(); }

  // Every new component reads the old ones, so they are built apart from z.
  void step() {
    hypercomplex_square_plus(*this, tmp, w0, w1, w2, w3);
    mpfr_swap(z0, w0), mpfr_swap(z1, w1), mpfr_swap(z2, w2), mpfr_swap(z3, w3);
    squares();
  }
};

}  // namespace pv
