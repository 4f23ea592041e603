// Quadratic Mandelbrot map over quaternions: z ← z² + c, where
// z² = (z0² − z1² − z2² − z3², 2·z0·z1, 2·z0·z2, 2·z0·z3).
#pragma once

#include "frame/kernel_bases.hpp"

namespace pv {

struct MandelbrotQtn : FourComponentQuadraticBound {
  // The squares of each iterate are taken once, at the end of the step that
  // makes it, and serve both its test and its step.
  void setup() {
    quadratic_setup();
    squares();
  }
  bool escapes() { return norm_exceeds(); }

  // The vector part reads the old z0, so it is updated first and in place;
  // the real part needs only the squares.
  void step() {
    twice_product(z1, z0, z1);  // z1 = ((z0·z1)·2) + c1
    mpfr_add(z1, z1, c1, R);
    twice_product(z2, z0, z2);  // z2 = ((z0·z2)·2) + c2
    mpfr_add(z2, z2, c2, R);
    twice_product(z3, z0, z3);  // z3 = ((z0·z3)·2) + c3
    mpfr_add(z3, z3, c3, R);
    mpfr_sub(z0, sq0, sq1, R);  // z0 = (((sq0 − sq1) − sq2) − sq3) + c0
    mpfr_sub(z0, z0, sq2, R);
    mpfr_sub(z0, z0, sq3, R);
    mpfr_add(z0, z0, c0, R);
    squares();
  }
};

}  // namespace pv
