// LoopTetra2 map, a four-component quadratic map that is not the quaternion
// square: z ← (z0² − z2² + c0, 2·z0·z1 + c1, 2·z0·z2 − z1² − z3² + c2, 2·z0·z3 + c3).
#pragma once

#include "frame/bounds.hpp"
#include "frame/frame.hpp"

namespace pv {

struct LoopTetra2Qtn {
  static constexpr const char* kParams[] = {"z0", "z1", "z2", "z3", "c0", "c1", "c2", "c3"};

  mpfr_t z0, z1, z2, z3, c0, c1, c2, c3, sq0, sq1, sq2, sq3, normSq, bound, tmp, one, two, four,
      cNorm, cNormSq;

  template <class F> void numbers(F&& f) {
    f(z0, z1, z2, z3, c0, c1, c2, c3, sq0, sq1, sq2, sq3, normSq, bound, tmp, one, two, four,
      cNorm, cNormSq);
  }
  std::array<Constant, 3> constants() { return {{{one, 1}, {two, 2}, {four, 4}}}; }
  std::array<mpfr_ptr, 8> inputs() { return {z0, z1, z2, z3, c0, c1, c2, c3}; }
  std::array<mpfr_ptr, 4> state() { return {z0, z1, z2, z3}; }

  void setup() {
    sum_of_squares(cNormSq, tmp, c0, c1, c2, c3);
    mpfr_sqrt(cNorm, cNormSq, R);
    quadratic_bound(bound, tmp, cNorm, one, four, over(two));
  }

  bool escapes() {
    squares4(sq0, sq1, sq2, sq3, z0, z1, z2, z3);
    norm4(normSq, sq0, sq1, sq2, sq3);
    return exceeds(normSq, bound);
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
