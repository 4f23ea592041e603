// Phoenix map over commutative hypercomplex numbers: z ← z² + c + p·y, y ← z,
// y starting at 0; p·y the hypercomplex product with p on the left.
#pragma once

#include "frame/bounds.hpp"
#include "frame/frame.hpp"
#include "kernels/hypercomplex/square.hpp"

namespace pv {

struct PhoenixHC {
  static constexpr const char* kParams[] = {"z0", "z1", "z2", "z3", "c0", "c1",
                                            "c2", "c3", "p0", "p1", "p2", "p3"};

  mpfr_t z0, z1, z2, z3, c0, c1, c2, c3, p0, p1, p2, p3, sq0, sq1, sq2, sq3, n, B, y0, y1, y2,
      y3, py0, py1, py2, py3, t, u, one, two, four, pNorm, pNormSq, cNorm, cNormSq, a, a2;

  template <class F> void numbers(F&& f) {
    f(z0, z1, z2, z3, c0, c1, c2, c3, p0, p1, p2, p3, sq0, sq1, sq2, sq3, n, B, y0, y1, y2, y3,
      py0, py1, py2, py3, t, u, one, two, four, pNorm, pNormSq, cNorm, cNormSq, a, a2);
  }
  std::array<Constant, 3> constants() { return {{{one, 1}, {two, 2}, {four, 4}}}; }
  std::array<mpfr_ptr, 12> inputs() { return {z0, z1, z2, z3, c0, c1, c2, c3, p0, p1, p2, p3}; }
  std::array<mpfr_ptr, 8> state() { return {z0, z1, z2, z3, y0, y1, y2, y3}; }

  void setup() {
    for (mpfr_ptr y : {y0, y1, y2, y3}) mpfr_set_si(y, 0, R);
    sum_of_squares(pNormSq, t, p0, p1, p2, p3);
    mpfr_sqrt(pNorm, pNormSq, R);
    sum_of_squares(cNormSq, t, c0, c1, c2, c3);
    mpfr_sqrt(cNorm, cNormSq, R);
    phoenix_bound(B, a, a2, t, u, cNorm, pNorm, one, two, four);
    squares4(sq0, sq1, sq2, sq3, z0, z1, z2, z3);
  }

  bool escapes() {
    norm4(n, sq0, sq1, sq2, sq3);
    return exceeds(n, B);
  }

  // p·y is taken first; y is then free to receive the new iterate, and one
  // exchange per component leaves the new iterate in z and the tested one in y.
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
    // (z² + c) + p·y, built in y, which p·y no longer needs.
    hypercomplex_square_plus(*this, y0, y1, y2, y3);
    mpfr_add(y0, y0, py0, R);
    mpfr_add(y1, y1, py1, R);
    mpfr_add(y2, y2, py2, R);
    mpfr_add(y3, y3, py3, R);
    // z ← the new iterate, y ← the tested one.
    mpfr_swap(z0, y0), mpfr_swap(z1, y1), mpfr_swap(z2, y2), mpfr_swap(z3, y3);
    squares4(sq0, sq1, sq2, sq3, z0, z1, z2, z3);
  }
};

}  // namespace pv
