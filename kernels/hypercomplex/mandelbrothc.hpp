// Quadratic Mandelbrot map over commutative hypercomplex numbers: z ← z² + c.
#pragma once

#include "frame/bounds.hpp"
#include "frame/frame.hpp"
#include "kernels/hypercomplex/square.hpp"

namespace pv {

struct MandelbrotHC {
  static constexpr const char* kParams[] = {"z0", "z1", "z2", "z3", "c0", "c1", "c2", "c3"};

  mpfr_t z0, z1, z2, z3, c0, c1, c2, c3, sq0, sq1, sq2, sq3, n, B, w0, w1, w2, w3, t, one, two,
      four, cNorm, cNormSq;

  template <class F> void numbers(F&& f) {
    f(z0, z1, z2, z3, c0, c1, c2, c3, sq0, sq1, sq2, sq3, n, B, w0, w1, w2, w3, t, one, two,
      four, cNorm, cNormSq);
  }
  std::array<Constant, 3> constants() { return {{{one, 1}, {two, 2}, {four, 4}}}; }
  std::array<mpfr_ptr, 8> inputs() { return {z0, z1, z2, z3, c0, c1, c2, c3}; }
  std::array<mpfr_ptr, 4> state() { return {z0, z1, z2, z3}; }

  void setup() {
    sum_of_squares(cNormSq, t, c0, c1, c2, c3);
    mpfr_sqrt(cNorm, cNormSq, R);
    quadratic_bound(B, t, cNorm, one, four, over(two));
    squares4(sq0, sq1, sq2, sq3, z0, z1, z2, z3);
  }

  bool escapes() {
    norm4(n, sq0, sq1, sq2, sq3);
    return exceeds(n, B);
  }

  void step() {
    hypercomplex_square_plus(*this, w0, w1, w2, w3);
    mpfr_swap(z0, w0), mpfr_swap(z1, w1), mpfr_swap(z2, w2), mpfr_swap(z3, w3);
    squares4(sq0, sq1, sq2, sq3, z0, z1, z2, z3);
  }
};

}  // namespace pv
