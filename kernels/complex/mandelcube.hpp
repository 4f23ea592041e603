// Cubic Mandelbrot map over the complex plane, with the quadratic escape
// bound: z ← z³ + c.
#pragma once

#include "frame/kernel_bases.hpp"

namespace pv {

template <class A>
struct MandelCube : ComplexQuadraticBound<A> {
  using Base = ComplexQuadraticBound<A>;
  using Base::zRe, Base::zIm, Base::cRe, Base::cIm, Base::sqRe, Base::sqIm, Base::t;
  Num<A> three;

  template <class F> void numbers(F&& f) { this->numbers_with(f, three); }
  std::array<Constant<A>, 4> constants() {
    return {{{&this->half, 0.5}, {&this->one, 1}, {&three, 3}, {&this->four, 4}}};
  }

  // The complex cube in factored form on the squares of the pass; 3 rounds.
  // A NaN zRe enters re as a factor, a NaN zIm through sqIm: every later
  // norm is NaN.
  void step(A& a) {
    a.mul(t, three, sqIm);  // re = cRe + (zRe·(sqRe − (3·sqIm)))
    a.sub(t, sqRe, t);
    a.mul(t, zRe, t);
    a.add(zRe, cRe, t);
    a.mul(t, three, sqRe);  // im = cIm + (zIm·((3·sqRe) − sqIm))
    a.sub(t, t, sqIm);
    a.mul(t, zIm, t);
    a.add(zIm, cIm, t);
  }
};

}  // namespace pv
