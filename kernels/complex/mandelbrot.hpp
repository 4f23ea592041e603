// Quadratic Mandelbrot map over the complex plane: z ← z² + c.
#pragma once

#include "frame/kernel_bases.hpp"

namespace pv {

template <class A>
struct Mandelbrot : ComplexQuadraticBound<A> {
  using Base = ComplexQuadraticBound<A>;
  using Base::zRe, Base::zIm, Base::cRe, Base::cIm, Base::sqRe, Base::sqIm;
  Num<A> wRe;

  template <class F> void numbers(F&& f) { this->numbers_with(f, wRe); }
  std::array<Constant<A>, 3> constants() {
    return {{{&this->half, 0.5}, {&this->one, 1}, {&this->four, 4}}};
  }

  // A NaN component enters re through its square, so every later norm is NaN.
  void step(A& a) {
    a.sub(wRe, sqRe, sqIm);          // re = (sqRe − sqIm) + cRe
    a.add(wRe, wRe, cRe);
    twice_product(a, zIm, zRe, zIm);  // im = ((zRe·zIm)·2) + cIm
    a.add(zIm, zIm, cIm);
    a.swap(zRe, wRe);
  }
};

}  // namespace pv
