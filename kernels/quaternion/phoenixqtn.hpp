// Phoenix map over quaternions: z ← z² + c + p·y, y ← z, y starting at 0;
// z² the quaternion square, p·y the Hamilton product with p on the left.
#pragma once

#include "frame/kernel_bases.hpp"

namespace pv {

struct PhoenixQtn : FourComponentPhoenixBound {
  void step() {
    // p·y, each component accumulated left to right.
    mpfr_mul(py0, p0, y0, R);  // ((p0·y0 − p1·y1) − p2·y2) − p3·y3
    sub_product(py0, t, p1, y1);
    sub_product(py0, t, p2, y2);
    sub_product(py0, t, p3, y3);
    mpfr_mul(py1, p0, y1, R);  // ((p0·y1 + p1·y0) + p2·y3) − p3·y2
    add_product(py1, t, p1, y0);
    add_product(py1, t, p2, y3);
    sub_product(py1, t, p3, y2);
    mpfr_mul(py2, p0, y2, R);  // ((p0·y2 − p1·y3) + p2·y0) + p3·y1
    sub_product(py2, t, p1, y3);
    add_product(py2, t, p2, y0);
    add_product(py2, t, p3, y1);
    mpfr_mul(py3, p0, y3, R);  // ((p0·y3 + p1·y2) − p2·y1) + p3·y0
    add_product(py3, t, p1, y2);
    sub_product(py3, t, p2, y1);
    add_product(py3, t, p3, y0);
    // z² + c + p·y, built in y.
    mpfr_sub(y0, sq0, sq1, R);  // new z0 = ((((sq0 − sq1) − sq2) − sq3) + c0) + py0
    mpfr_sub(y0, y0, sq2, R);
    mpfr_sub(y0, y0, sq3, R);
    mpfr_add(y0, y0, c0, R);
    mpfr_add(y0, y0, py0, R);
    twice_product(y1, z0, z1);  // new zk = (((z0·zk)·2) + ck) + pyk
    mpfr_add(y1, y1, c1, R);
    mpfr_add(y1, y1, py1, R);
    twice_product(y2, z0, z2);
    mpfr_add(y2, y2, c2, R);
    mpfr_add(y2, y2, py2, R);
    twice_product(y3, z0, z3);
    mpfr_add(y3, y3, c3, R);
    mpfr_add(y3, y3, py3, R);
    advance();
  }
};

}  // namespace pv
