// The numbers, the escape bound and the pass that several kernels share. A
// kernel derives from one of these and adds its own numbers and its step.
// |c| and |p| are in sum-of-squares form throughout.
#pragma once

#include <array>

#include "frame/bounds.hpp"
#include "frame/frame.hpp"

namespace pv {

// Complex maps with the quadratic escape bound ((1 + sqrt(1 + 4|c|)) / 2)².
template <class A>
struct ComplexQuadraticBound {
  static constexpr const char* kParams[] = {"zRe", "zIm", "cRe", "cIm"};

  Num<A> zRe, zIm, cRe, cIm, sqRe, sqIm, n, B, t, half, one, four;

  // The shared numbers followed by the kernel's own.
  template <class F, class... Own> void numbers_with(F&& f, Own&... own) {
    f(zRe, zIm, cRe, cIm, sqRe, sqIm, n, B, t, half, one, four, own...);
  }
  std::array<Num<A>*, 4> inputs() { return {&zRe, &zIm, &cRe, &cIm}; }
  std::array<Num<A>*, 2> state() { return {&zRe, &zIm}; }
  const Num<A>& escape_bound() const { return B; }
  const Num<A>& squared_norm() const { return n; }

  // B ← the quadratic escape bound, built in B from |c| = sqrt(cRe² + cIm²).
  void setup(A& a) {
    sum_of_squares(a, B, t, cRe, cIm);
    a.sqrt(B, B);
    quadratic_bound(a, B, t, B, one, four, times<A>(half));
  }

  // The pass: both squares, the squared norm, the strict test.
  auto escapes(A& a) {
    a.sqr(sqRe, zRe);
    a.sqr(sqIm, zIm);
    a.add(n, sqRe, sqIm);
    return exceeds(a, n, B);
  }
};

// Four-component maps with the quadratic escape bound.
template <class A>
struct FourComponentQuadraticBound {
  static constexpr const char* kParams[] = {"z0", "z1", "z2", "z3", "c0", "c1", "c2", "c3"};

  Num<A> z0, z1, z2, z3, c0, c1, c2, c3, sq0, sq1, sq2, sq3, normSq, bound, tmp, one, two, four,
      cNorm, cNormSq;

  template <class F, class... Own> void numbers_with(F&& f, Own&... own) {
    f(z0, z1, z2, z3, c0, c1, c2, c3, sq0, sq1, sq2, sq3, normSq, bound, tmp, one, two, four,
      cNorm, cNormSq, own...);
  }
  template <class F> void numbers(F&& f) { numbers_with(f); }
  std::array<Constant<A>, 3> constants() { return {{{&one, 1}, {&two, 2}, {&four, 4}}}; }
  std::array<Num<A>*, 8> inputs() { return {&z0, &z1, &z2, &z3, &c0, &c1, &c2, &c3}; }
  std::array<Num<A>*, 4> state() { return {&z0, &z1, &z2, &z3}; }
  const Num<A>& escape_bound() const { return bound; }
  const Num<A>& squared_norm() const { return normSq; }

  // bound ← the quadratic escape bound of |c| = sqrt(((c0² + c1²) + c2²) + c3²).
  void quadratic_setup(A& a) {
    sum_of_squares(a, cNormSq, tmp, c0, c1, c2, c3);
    a.sqrt(cNorm, cNormSq);
    quadratic_bound(a, bound, tmp, cNorm, one, four, over<A>(two));
  }

  void squares(A& a) { squares4(a, sq0, sq1, sq2, sq3, z0, z1, z2, z3); }

  // The test of a pass on squares already taken.
  auto norm_exceeds(A& a) {
    norm4(a, normSq, sq0, sq1, sq2, sq3);
    return exceeds(a, normSq, bound);
  }
};

// Four-component Phoenix maps: z ← z² + c + p·y with y, the previous iterate,
// starting at 0, and the Phoenix escape bound. The squares of each iterate are
// taken once, at the end of the step that makes it.
template <class A>
struct FourComponentPhoenixBound {
  static constexpr const char* kParams[] = {"z0", "z1", "z2", "z3", "c0", "c1",
                                            "c2", "c3", "p0", "p1", "p2", "p3"};

  Num<A> z0, z1, z2, z3, c0, c1, c2, c3, p0, p1, p2, p3, y0, y1, y2, y3, sq0, sq1, sq2, sq3, n,
      B, py0, py1, py2, py3, t, one, two, four, pNorm, cNorm, a1, a2;

  template <class F> void numbers(F&& f) {
    f(z0, z1, z2, z3, c0, c1, c2, c3, p0, p1, p2, p3, y0, y1, y2, y3, sq0, sq1, sq2, sq3, n, B,
      py0, py1, py2, py3, t, one, two, four, pNorm, cNorm, a1, a2);
  }
  std::array<Constant<A>, 3> constants() { return {{{&one, 1}, {&two, 2}, {&four, 4}}}; }
  std::array<Num<A>*, 12> inputs() {
    return {&z0, &z1, &z2, &z3, &c0, &c1, &c2, &c3, &p0, &p1, &p2, &p3};
  }
  std::array<Num<A>*, 8> state() { return {&z0, &z1, &z2, &z3, &y0, &y1, &y2, &y3}; }
  const Num<A>& escape_bound() const { return B; }
  const Num<A>& squared_norm() const { return n; }

  void setup(A& a) {
    for (Num<A>* y : {&y0, &y1, &y2, &y3}) a.set(*y, 0);
    sum_of_squares(a, pNorm, t, p0, p1, p2, p3);
    a.sqrt(pNorm, pNorm);
    sum_of_squares(a, cNorm, t, c0, c1, c2, c3);
    a.sqrt(cNorm, cNorm);
    phoenix_bound(a, B, a1, a2, t, B, cNorm, pNorm, one, two, four);
    squares(a);
  }

  auto escapes(A& a) {
    norm4(a, n, sq0, sq1, sq2, sq3);
    return exceeds(a, n, B);
  }

  void squares(A& a) { squares4(a, sq0, sq1, sq2, sq3, z0, z1, z2, z3); }

  // After the new iterate has been built in y (which p·y no longer needs),
  // one exchange per component leaves it in z and the tested iterate in y.
  void advance(A& a) {
    a.swap(z0, y0), a.swap(z1, y1), a.swap(z2, y2), a.swap(z3, y3);
    squares(a);
  }
};

}  // namespace pv
