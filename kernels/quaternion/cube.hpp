// The quaternion cube plus c, shared by the two cubic quaternion kernels,
// which differ only in their escape bound:
//   z³ = (z0·(z0² − 3|v|²), (3·z0² − |v|²)·v), v = (z1, z2, z3).
#pragma once

#include "frame/kernel_bases.hpp"

namespace pv {

struct QuaternionCube : FourComponentQuadraticBound {
  mpfr_t vSq, realFactor, vecFactor, three;

  template <class F> void numbers(F&& f) { numbers_with(f, vSq, realFactor, vecFactor, three); }
  std::array<Constant, 4> constants() {
    return {{{one, 1}, {two, 2}, {three, 3}, {four, 4}}};
  }

  bool escapes() {
    squares();
    return norm_exceeds();
  }

  // Both factors come from the squares of the pass, so every component can
  // then be replaced in place. Multiplying by 3 rounds.
  void step() {
    mpfr_add(vSq, sq1, sq2, R);                // vSq = (sq1 + sq2) + sq3
    mpfr_add(vSq, vSq, sq3, R);
    mpfr_mul(tmp, three, vSq, R);              // realFactor = sq0 − 3·vSq
    mpfr_sub(realFactor, sq0, tmp, R);
    mpfr_mul(vecFactor, three, sq0, R);        // vecFactor = 3·sq0 − vSq
    mpfr_sub(vecFactor, vecFactor, vSq, R);
    mpfr_mul(z0, z0, realFactor, R);           // z0 = (z0·realFactor) + c0
    mpfr_add(z0, z0, c0, R);
    mpfr_mul(z1, z1, vecFactor, R);            // zk = (zk·vecFactor) + ck
    mpfr_add(z1, z1, c1, R);
    mpfr_mul(z2, z2, vecFactor, R);
    mpfr_add(z2, z2, c2, R);
    mpfr_mul(z3, z3, vecFactor, R);
    mpfr_add(z3, z3, c3, R);
  }
};

}  // namespace pv
