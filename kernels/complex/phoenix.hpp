// Phoenix map over the complex plane: z ← z² + c + p·y, y ← z, y starting at 0.
#pragma once

#include "frame/bounds.hpp"
#include "frame/frame.hpp"

namespace pv {

template <class A>
struct Phoenix {
  static constexpr const char* kParams[] = {"zRe", "zIm", "cRe", "cIm", "pRe", "pIm"};

  Num<A> zRe, zIm, cRe, cIm, pRe, pIm, yRe, yIm, sqRe, sqIm, n, B, u, v, t, one, two, four,
      pNorm, cNorm, a1, a2;

  template <class F> void numbers(F&& f) {
    f(zRe, zIm, cRe, cIm, pRe, pIm, yRe, yIm, sqRe, sqIm, n, B, u, v, t, one, two, four, pNorm,
      cNorm, a1, a2);
  }
  std::array<Constant<A>, 3> constants() { return {{{&one, 1}, {&two, 2}, {&four, 4}}}; }
  std::array<Num<A>*, 6> inputs() { return {&zRe, &zIm, &cRe, &cIm, &pRe, &pIm}; }
  std::array<Num<A>*, 4> state() { return {&zRe, &zIm, &yRe, &yIm}; }
  const Num<A>& escape_bound() const { return B; }
  const Num<A>& squared_norm() const { return n; }

  // y ← 0; Phoenix escape bound with each magnitude one correctly rounded hypot.
  void setup(A& a) {
    a.set(yRe, 0);
    a.set(yIm, 0);
    a.hypot(pNorm, pRe, pIm);
    a.hypot(cNorm, cRe, cIm);
    phoenix_bound(a, B, a1, a2, t, B, cNorm, pNorm, one, two, four);
    a.sqr(sqRe, zRe);
    a.sqr(sqIm, zIm);
  }

  auto escapes(A& a) {
    a.add(n, sqRe, sqIm);
    return exceeds(a, n, B);
  }

  // A NaN component of z enters re through its square, so every later norm
  // is NaN. p·y is taken first; y is then free to receive the new iterate, and one
  // exchange per component leaves the new iterate in z and the tested one in y.
  void step(A& a) {
    a.mul(u, pRe, yRe);               // u = Re(p·y) = (pRe·yRe) − (pIm·yIm)
    sub_product(a, u, t, pIm, yIm);
    a.mul(v, pRe, yIm);               // v = Im(p·y) = (pRe·yIm) + (pIm·yRe)
    add_product(a, v, t, pIm, yRe);
    a.sub(yRe, sqRe, sqIm);           // re = ((sqRe − sqIm) + cRe) + u
    a.add(yRe, yRe, cRe);
    a.add(yRe, yRe, u);
    twice_product(a, yIm, zRe, zIm);  // im = (((zRe·zIm)·2) + cIm) + v
    a.add(yIm, yIm, cIm);
    a.add(yIm, yIm, v);
    a.swap(zRe, yRe);
    a.swap(zIm, yIm);
    a.sqr(sqRe, zRe);
    a.sqr(sqIm, zIm);
  }
};

}  // namespace pv
