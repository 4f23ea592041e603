// Phoenix map over quaternions: z ← z² + c + p·y, y ← z, y starting at 0;
// z² the quaternion square, p·y the Hamilton product with p on the left.
#pragma once

#include "frame/kernel_bases.hpp"

namespace pv {

template <class A>
struct PhoenixQtn : FourComponentPhoenixBound<A> {
  using Base = FourComponentPhoenixBound<A>;
  using Base::z0, Base::z1, Base::z2, Base::z3, Base::c0, Base::c1, Base::c2, Base::c3,
      Base::p0, Base::p1, Base::p2, Base::p3, Base::y0, Base::y1, Base::y2, Base::y3,
      Base::sq0, Base::sq1, Base::sq2, Base::sq3, Base::py0, Base::py1, Base::py2, Base::py3,
      Base::t;

  void step(A& a) {
    // p·y, each component accumulated left to right.
    a.mul(py0, p0, y0);  // ((p0·y0 − p1·y1) − p2·y2) − p3·y3
    sub_product(a, py0, t, p1, y1);
    sub_product(a, py0, t, p2, y2);
    sub_product(a, py0, t, p3, y3);
    a.mul(py1, p0, y1);  // ((p0·y1 + p1·y0) + p2·y3) − p3·y2
    add_product(a, py1, t, p1, y0);
    add_product(a, py1, t, p2, y3);
    sub_product(a, py1, t, p3, y2);
    a.mul(py2, p0, y2);  // ((p0·y2 − p1·y3) + p2·y0) + p3·y1
    sub_product(a, py2, t, p1, y3);
    add_product(a, py2, t, p2, y0);
    add_product(a, py2, t, p3, y1);
    a.mul(py3, p0, y3);  // ((p0·y3 + p1·y2) − p2·y1) + p3·y0
    add_product(a, py3, t, p1, y2);
    sub_product(a, py3, t, p2, y1);
    add_product(a, py3, t, p3, y0);
    // z² + c + p·y, built in y. Every square enters the new z0, so a NaN
    // component of z makes every later norm NaN.
    a.sub(y0, sq0, sq1);  // new z0 = ((((sq0 − sq1) − sq2) − sq3) + c0) + py0
    a.sub(y0, y0, sq2);
    a.sub(y0, y0, sq3);
    a.add(y0, y0, c0);
    a.add(y0, y0, py0);
    twice_product(a, y1, z0, z1);  // new zk = (((z0·zk)·2) + ck) + pyk
    a.add(y1, y1, c1);
    a.add(y1, y1, py1);
    twice_product(a, y2, z0, z2);
    a.add(y2, y2, c2);
    a.add(y2, y2, py2);
    twice_product(a, y3, z0, z3);
    a.add(y3, y3, c3);
    a.add(y3, y3, py3);
    this->advance(a);
  }
};

}  // namespace pv
