// LoopTetra2 map, a four-component quadratic map that is not the quaternion
// square: z ← (z0² − z2² + c0, 2·z0·z1 + c1, 2·z0·z2 − z1² − z3² + c2, 2·z0·z3 + c3).
#pragma once

#include "frame/kernel_bases.hpp"

namespace pv {

template <class A>
struct LoopTetra2Qtn : FourComponentQuadraticBound<A> {
  using Base = FourComponentQuadraticBound<A>;
  using Base::z0, Base::z1, Base::z2, Base::z3, Base::c0, Base::c1, Base::c2, Base::c3,
      Base::sq0, Base::sq1, Base::sq2, Base::sq3;

  void setup(A& a) { this->quadratic_setup(a); }

  auto escapes(A& a) {
    this->squares(a);
    return this->norm_exceeds(a);
  }

  // Components 1 to 3 read only the old z0, themselves and the squares, so
  // they are replaced in place before z0. A NaN z0 or z2 enters z0 through
  // its square, a NaN z1 or z3 enters z2 through its square: every later
  // norm is NaN.
  void step(A& a) {
    twice_product(a, z1, z0, z1);  // z1 = ((z0·z1)·2) + c1
    a.add(z1, z1, c1);
    twice_product(a, z2, z0, z2);  // z2 = ((((z0·z2)·2) − sq1) − sq3) + c2
    a.sub(z2, z2, sq1);
    a.sub(z2, z2, sq3);
    a.add(z2, z2, c2);
    twice_product(a, z3, z0, z3);  // z3 = ((z0·z3)·2) + c3
    a.add(z3, z3, c3);
    a.sub(z0, sq0, sq2);           // z0 = (sq0 − sq2) + c0
    a.add(z0, z0, c0);
  }
};

}  // namespace pv
