// Quadratic Mandelbrot map over commutative hypercomplex numbers: z ← z² + c.
#pragma once

#include "frame/kernel_bases.hpp"
#include "kernels/hypercomplex/square.hpp"

namespace pv {

template <class A>
struct MandelbrotHC : FourComponentQuadraticBound<A> {
  using Base = FourComponentQuadraticBound<A>;
  using Base::z0, Base::z1, Base::z2, Base::z3;
  Num<A> w0, w1, w2, w3;

  template <class F> void numbers(F&& f) { this->numbers_with(f, w0, w1, w2, w3); }

  void setup(A& a) {
    this->quadratic_setup(a);
    this->squares(a);
  }
  auto escapes(A& a) { return this->norm_exceeds(a); }

  // Every new component reads the old ones, so they are built apart from z.
  void step(A& a) {
    hypercomplex_square_plus(a, *this, this->tmp, w0, w1, w2, w3);
    a.swap(z0, w0), a.swap(z1, w1), a.swap(z2, w2), a.swap(z3, w3);
    this->squares(a);
  }
};

}  // namespace pv
