// LoopTetra2 map, a four-component quadratic map that is not the quaternion
// square: z ← (z0² − z2² + c0, 2·z0·z1 + c1, 2·z0·z2 − z1² − z3² + c2, 2·z0·z3 + c3).
#pragma once

#include "frame/kernel_bases.hpp"

namespace pv {

struct LoopTetra2Qtn : FourComponentQuadraticBound {
  void setup() { quadratic_setup(); }

  bool escapes() {
    squares();
    return norm_exceeds();
  }

  // Components 1 to 3 read only the old z0, themselves and the squares, so
  // they are replaced in place before z0.
  void step() {
    twice_product(z1, z0, z1);  // z1 = ((z0·z1)·2) + c1
    mpfr_add(z1, z1, c1, R);
    twice_product(z2, z0, z2);  // z2 = ((((z0·z2)·2) − sq1) − sq3) + c2
    mpfr_sub(z2, z2, sq1, R);
    mpfr_sub(z2, z2, sq3, R);
    mpfr_add(z2, z2, c2, R);
    twice_product(z3, z0, z3);  // z3 = ((z0·z3)·2) + c3
    mpfr_add(z3, z3, c3, R);
    mpfr_sub(z0, sq0, sq2, R);  // z0 = (sq0 − sq2) + c0
    mpfr_add(z0, z0, c0, R);
  }
};

}  // namespace pv
