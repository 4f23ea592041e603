// The numbers, the escape bound and the pass that several kernels share. A
// kernel derives from one of these and adds its own numbers and its step.
// |c| and |p| are in sum-of-squares form throughout.
#pragma once

#include <array>

#include "frame/bounds.hpp"
#include "frame/frame.hpp"

namespace pv {

// Complex maps with the quadratic escape bound ((1 + sqrt(1 + 4|c|)) / 2)².
struct ComplexQuadraticBound {
  static constexpr const char* kParams[] = {"zRe", "zIm", "cRe", "cIm"};

  mpfr_t zRe, zIm, cRe, cIm, sqRe, sqIm, n, B, t, half, one, four;

  // The shared numbers followed by the kernel's own.
  template <class F, class... Own> void numbers_with(F&& f, Own&... own) {
    f(zRe, zIm, cRe, cIm, sqRe, sqIm, n, B, t, half, one, four, own...);
  }
  std::array<mpfr_ptr, 4> inputs() { return {zRe, zIm, cRe, cIm}; }
  std::array<mpfr_ptr, 2> state() { return {zRe, zIm}; }

  // B ← the quadratic escape bound, built in B from |c| = sqrt(cRe² + cIm²).
  void setup() {
    sum_of_squares(B, t, cRe, cIm);
    mpfr_sqrt(B, B, R);
    quadratic_bound(B, t, B, one, four, times(half));
  }

  // The pass: both squares, the squared norm, the strict test.
  bool escapes() {
    mpfr_sqr(sqRe, zRe, R);
    mpfr_sqr(sqIm, zIm, R);
    mpfr_add(n, sqRe, sqIm, R);
    return exceeds(n, B);
  }
};

// Four-component maps with the quadratic escape bound.
struct FourComponentQuadraticBound {
  static constexpr const char* kParams[] = {"z0", "z1", "z2", "z3", "c0", "c1", "c2", "c3"};

  mpfr_t z0, z1, z2, z3, c0, c1, c2, c3, sq0, sq1, sq2, sq3, normSq, bound, tmp, one, two, four,
      cNorm, cNormSq;

  template <class F, class... Own> void numbers_with(F&& f, Own&... own) {
    f(z0, z1, z2, z3, c0, c1, c2, c3, sq0, sq1, sq2, sq3, normSq, bound, tmp, one, two, four,
      cNorm, cNormSq, own...);
  }
  template <class F> void numbers(F&& f) { numbers_with(f); }
  std::array<Constant, 3> constants() { return {{{one, 1}, {two, 2}, {four, 4}}}; }
  std::array<mpfr_ptr, 8> inputs() { return {z0, z1, z2, z3, c0, c1, c2, c3}; }
  std::array<mpfr_ptr, 4> state() { return {z0, z1, z2, z3}; }

  // bound ← the quadratic escape bound of |c| = sqrt(((c0² + c1²) + c2²) + c3²).
  void quadratic_setup() {
    sum_of_squares(cNormSq, tmp, c0, c1, c2, c3);
    mpfr_sqrt(cNorm, cNormSq, R);
    quadratic_bound(bound, tmp, cNorm, one, four, over(two));
  }

  void squares() { squares4(sq0, sq1, sq2, sq3, z0, z1, z2, z3); }

  // The test of a pass on squares already taken.
  bool norm_exceeds() {
    norm4(normSq, sq0, sq1, sq2, sq3);
    return exceeds(normSq, bound);
  }
};

// Four-component Phoenix maps: z ← z² + c + p·y with y, the previous iterate,
// starting at 0, and the Phoenix escape bound. The squares of each iterate are
// taken once, at the end of the step that makes it.
struct FourComponentPhoenixBound {
  static constexpr const char* kParams[] = {"z0", "z1", "z2", "z3", "c0", "c1",
                                            "c2", "c3", "p0", "p1", "p2", "p3"};

  mpfr_t z0, z1, z2, z3, c0, c1, c2, c3, p0, p1, p2, p3, y0, y1, y2, y3, sq0, sq1, sq2, sq3, n,
      B, py0, py1, py2, py3, t, one, two, four, pNorm, cNorm, a, a2;

  template <class F> void numbers(F&& f) {
    f(z0, z1, z2, z3, c0, c1, c2, c3, p0, p1, p2, p3, y0, y1, y2, y3, sq0, sq1, sq2, sq3, n, B,
      py0, py1, py2, py3, t, one, two, four, pNorm, cNorm, a, a2);
  }
  std::array<Constant, 3> constants() { return {{{one, 1}, {two, 2}, {four, 4}}}; }
  std::array<mpfr_ptr, 12> inputs() { return {z0, z1, z2, z3, c0, c1, c2, c3, p0, p1, p2, p3}; }
  std::array<mpfr_ptr, 8> state() { return {z0, z1, z2, z3, y0, y1, y2, y3}; }

  void setup() {
    for (mpfr_ptr y : {y0, y1, y2, y3}) mpfr_set_si(y, 0, R);
    sum_of_squares(pNorm, t, p0, p1, p2, p3);
    mpfr_sqrt(pNorm, pNorm, R);
    sum_of_squares(cNorm, t, c0, c1, c2, c3);
    mpfr_sqrt(cNorm, cNorm, R);
    phoenix_bound(B, a, a2, t, B, cNorm, pNorm, one, two, four);
    squares();
  }

  bool escapes() {
    norm4(n, sq0, sq1, sq2, sq3);
    return exceeds(n, B);
  }

  void squares() { squares4(sq0, sq1, sq2, sq3, z0, z1, z2, z3); }

  // After the new iterate has been built in y (which p·y no longer needs),
  // one exchange per component leaves it in z and the tested iterate in y.
  void advance() {
    mpfr_swap(z0, y0), mpfr_swap(z1, y1), mpfr_swap(z2, y2), mpfr_swap(z3, y3);
    squares();
  }
};

}  // namespace pv
