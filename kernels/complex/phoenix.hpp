// Phoenix map over the complex plane: z ← z² + c + p·y, y ← z, y starting at 0.
#pragma once

#include "frame/bounds.hpp"
#include "frame/frame.hpp"

namespace pv {

struct Phoenix {
  static constexpr const char* kParams[] = {"zRe", "zIm", "cRe", "cIm", "pRe", "pIm"};

  mpfr_t zRe, zIm, cRe, cIm, pRe, pIm, yRe, yIm, sqRe, sqIm, n, B, u, v, t, one, two, four,
      pNorm, cNorm, a, a2;

  template <class F> void numbers(F&& f) {
    f(zRe, zIm, cRe, cIm, pRe, pIm, yRe, yIm, sqRe, sqIm, n, B, u, v, t, one, two, four, pNorm,
      cNorm, a, a2);
  }
  std::array<Constant, 3> constants() { return {{{one, 1}, {two, 2}, {four, 4}}}; }
  std::array<mpfr_ptr, 6> inputs() { return {zRe, zIm, cRe, cIm, pRe, pIm}; }
  std::array<mpfr_ptr, 4> state() { return {zRe, zIm, yRe, yIm}; }

  // y ← 0; Phoenix escape bound with each magnitude one correctly rounded hypot.
  void setup() {
    mpfr_set_si(yRe, 0, R);
    mpfr_set_si(yIm, 0, R);
    mpfr_hypot(pNorm, pRe, pIm, R);
    mpfr_hypot(cNorm, cRe, cIm, R);
    phoenix_bound(B, a, a2, t, B, cNorm, pNorm, one, two, four);
    mpfr_sqr(sqRe, zRe, R);
    mpfr_sqr(sqIm, zIm, R);
  }

  bool escapes() {
    mpfr_add(n, sqRe, sqIm, R);
    return exceeds(n, B);
  }

  // p·y is taken first; y is then free to receive the new iterate, and one
  // exchange per component leaves the new iterate in z and the tested one in y.
  void step() {
    mpfr_mul(u, pRe, yRe, R);      // u = Re(p·y) = (pRe·yRe) − (pIm·yIm)
    sub_product(u, t, pIm, yIm);
    mpfr_mul(v, pRe, yIm, R);      // v = Im(p·y) = (pRe·yIm) + (pIm·yRe)
    add_product(v, t, pIm, yRe);
    mpfr_sub(yRe, sqRe, sqIm, R);  // re = ((sqRe − sqIm) + cRe) + u
    mpfr_add(yRe, yRe, cRe, R);
    mpfr_add(yRe, yRe, u, R);
    twice_product(yIm, zRe, zIm);  // im = (((zRe·zIm)·2) + cIm) + v
    mpfr_add(yIm, yIm, cIm, R);
    mpfr_add(yIm, yIm, v, R);
    mpfr_swap(zRe, yRe);
    mpfr_swap(zIm, yIm);
    mpfr_sqr(sqRe, zRe, R);
    mpfr_sqr(sqIm, zIm, R);
  }
};

}  // namespace pv
