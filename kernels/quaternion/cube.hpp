// The quaternion cube plus c, shared by the two cubic quaternion kernels,
// which differ only in their escape bound:
//   z³ = (z0·(z0² − 3|v|²), (3·z0² − |v|²)·v), v = (z1, z2, z3).
#pragma once

#include "frame/kernel_bases.hpp"

namespace pv {

template <class A>
struct QuaternionCube : FourComponentQuadraticBound<A> {
  using Base = FourComponentQuadraticBound<A>;
  using Base::z0, Base::z1, Base::z2, Base::z3, Base::c0, Base::c1, Base::c2, Base::c3,
      Base::sq0, Base::sq1, Base::sq2, Base::sq3, Base::tmp;
  Num<A> vSq, realFactor, vecFactor, three;

  template <class F> void numbers(F&& f) {
    this->numbers_with(f, vSq, realFactor, vecFactor, three);
  }
  std::array<Constant<A>, 4> constants() {
    return {{{&this->one, 1}, {&this->two, 2}, {&three, 3}, {&this->four, 4}}};
  }

  auto escapes(A& a) {
    this->squares(a);
    return this->norm_exceeds(a);
  }

  // Both factors come from the squares of the pass, so every component can
  // then be replaced in place. Multiplying by 3 rounds. A NaN z0 enters z0
  // as a factor, a NaN z1..z3 through vSq and realFactor: every later norm
  // is NaN.
  void step(A& a) {
    a.add(vSq, sq1, sq2);                // vSq = (sq1 + sq2) + sq3
    a.add(vSq, vSq, sq3);
    a.mul(tmp, three, vSq);              // realFactor = sq0 − 3·vSq
    a.sub(realFactor, sq0, tmp);
    a.mul(vecFactor, three, sq0);        // vecFactor = 3·sq0 − vSq
    a.sub(vecFactor, vecFactor, vSq);
    a.mul(z0, z0, realFactor);           // z0 = (z0·realFactor) + c0
    a.add(z0, z0, c0);
    a.mul(z1, z1, vecFactor);            // zk = (zk·vecFactor) + ck
    a.add(z1, z1, c1);
    a.mul(z2, z2, vecFactor);
    a.add(z2, z2, c2);
    a.mul(z3, z3, vecFactor);
    a.add(z3, z3, c3);
  }
};

}  // namespace pv
