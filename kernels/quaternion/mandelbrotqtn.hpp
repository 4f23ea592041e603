// Quadratic Mandelbrot map over quaternions: z ← z² + c, where
// z² = (z0² − z1² − z2² − z3², 2·z0·z1, 2·z0·z2, 2·z0·z3).
#pragma once

#include "frame/kernel_bases.hpp"

namespace pv {

template <class A>
struct MandelbrotQtn : FourComponentQuadraticBound<A> {
  using Base = FourComponentQuadraticBound<A>;
  using Base::z0, Base::z1, Base::z2, Base::z3, Base::c0, Base::c1, Base::c2, Base::c3,
      Base::sq0, Base::sq1, Base::sq2, Base::sq3;

  // The squares of each iterate are taken once, at the end of the step that
  // makes it, and serve both its test and its step.
  void setup(A& a) {
    this->quadratic_setup(a);
    this->squares(a);
  }
  auto escapes(A& a) { return this->norm_exceeds(a); }

  // The vector part reads the old z0, so it is updated first and in place;
  // the real part needs only the squares. Every square enters z0, so a NaN
  // component makes every later norm NaN.
  void step(A& a) {
    twice_product(a, z1, z0, z1);  // z1 = ((z0·z1)·2) + c1
    a.add(z1, z1, c1);
    twice_product(a, z2, z0, z2);  // z2 = ((z0·z2)·2) + c2
    a.add(z2, z2, c2);
    twice_product(a, z3, z0, z3);  // z3 = ((z0·z3)·2) + c3
    a.add(z3, z3, c3);
    a.sub(z0, sq0, sq1);           // z0 = (((sq0 − sq1) − sq2) − sq3) + c0
    a.sub(z0, z0, sq2);
    a.sub(z0, z0, sq3);
    a.add(z0, z0, c0);
    this->squares(a);
  }
};

}  // namespace pv
