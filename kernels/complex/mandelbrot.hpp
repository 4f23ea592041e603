// Quadratic Mandelbrot map over the complex plane: z ← z² + c.
#pragma once

#include "frame/bounds.hpp"
#include "frame/frame.hpp"

namespace pv {

struct Mandelbrot {
  static constexpr const char* kParams[] = {"zRe", "zIm", "cRe", "cIm"};

  mpfr_t zRe, zIm, cRe, cIm, sqRe, sqIm, t, half, one, four, B, wRe, n;

  template <class F> void numbers(F&& f) {
    f(zRe, zIm, cRe, cIm, sqRe, sqIm, t, half, one, four, B, wRe, n);
  }
  std::array<Constant, 3> constants() { return {{{half, 0.5}, {one, 1}, {four, 4}}}; }
  std::array<mpfr_ptr, 4> inputs() { return {zRe, zIm, cRe, cIm}; }
  std::array<mpfr_ptr, 2> state() { return {zRe, zIm}; }

  // Quadratic escape bound, built in B from |c| = sqrt(cRe² + cIm²).
  void setup() {
    sum_of_squares(B, t, cRe, cIm);
    mpfr_sqrt(B, B, R);
    quadratic_bound(B, t, B, one, four, times(half));
  }

  bool escapes() {
    mpfr_sqr(sqRe, zRe, R);
    mpfr_sqr(sqIm, zIm, R);
    mpfr_add(n, sqRe, sqIm, R);
    return exceeds(n, B);
  }

  void step() {
    mpfr_sub(wRe, sqRe, sqIm, R);   // re = (sqRe − sqIm) + cRe
    mpfr_add(wRe, wRe, cRe, R);
    mpfr_mul(zIm, zRe, zIm, R);     // im = ((zRe·zIm)·2) + cIm
    mpfr_mul_2ui(zIm, zIm, 1, R);
    mpfr_add(zIm, zIm, cIm, R);
    mpfr_swap(zRe, wRe);
  }
};

}  // namespace pv
