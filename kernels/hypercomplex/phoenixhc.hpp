// Phoenix map over commutative hypercomplex numbers: z ← z² + c + p·y, y ← z,
// y starting at 0; p·y the hypercomplex product with p on the left.
#pragma once

#include "frame/kernel_bases.hpp"
#include "kernels/hypercomplex/square.hpp"

namespace pv {

struct PhoenixHC : FourComponentPhoenixBound {
  void step() {
    // p·y, each component accumulated left to right.
    mpfr_mul(py0, p0, y0, R);  // ((p0·y0 − p1·y1) − p2·y2) + p3·y3
    sub_product(py0, t, p1, y1);
    sub_product(py0, t, p2, y2);
    add_product(py0, t, p3, y3);
    mpfr_mul(py1, p0, y1, R);  // ((p0·y1 + p1·y0) − p2·y3) − p3·y2
    add_product(py1, t, p1, y0);
    sub_product(py1, t, p2, y3);
    sub_product(py1, t, p3, y2);
    mpfr_mul(py2, p0, y2, R);  // ((p0·y2 − p1·y3) + p2·y0) − p3·y1
    sub_product(py2, t, p1, y3);
    add_product(py2, t, p2, y0);
    sub_product(py2, t, p3, y1);
    mpfr_mul(py3, p0, y3, R);  // ((p0·y3 + p1·y2) + p2·y1) + p3·y0
    add_product(py3, t, p1, y2);
    add_product(py3, t, p2, y1);
    add_product(py3, t, p3, y0);
    // (z² + c) + p·y, built in y.
    hypercomplex_square_plus(*this, t, y0, y1, y2, y3);
    mpfr_add(y0, y0, py0, R);
    mpfr_add(y1, y1, py1, R);
    mpfr_add(y2, y2, py2, R);
    mpfr_add(y3, y3, py3, R);
    advance();
  }
};

}  // namespace pv
