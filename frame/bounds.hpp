// Escape bounds shared by the kernels. Every line is one MPFR operation
// rounded to nearest; the order and grouping are part of the result.
#pragma once

#include "frame/ops.hpp"

namespace pv {

// How a kernel halves: by its constant 0.5 or by its constant 2. Both are
// exact, so the choice never changes a value.
struct Halving {
  mpfr_srcptr constant;
  bool multiply;  // true: x·0.5, false: x/2
};
inline Halving times(mpfr_srcptr half) { return {half, true}; }
inline Halving over(mpfr_srcptr two) { return {two, false}; }

inline void halve(mpfr_ptr x, Halving h) {
  if (h.multiply) {
    mpfr_mul(x, x, h.constant, R);
  } else {
    mpfr_div(x, x, h.constant, R);
  }
}

// s ← c0² + c1²; t holds the second square.
inline void sum_of_squares(mpfr_ptr s, mpfr_ptr t, mpfr_srcptr c0, mpfr_srcptr c1) {
  mpfr_sqr(s, c0, R);
  mpfr_sqr(t, c1, R);
  mpfr_add(s, s, t, R);
}

// s ← ((c0² + c1²) + c2²) + c3²; t holds each further square.
inline void sum_of_squares(mpfr_ptr s, mpfr_ptr t, mpfr_srcptr c0, mpfr_srcptr c1,
                           mpfr_srcptr c2, mpfr_srcptr c3) {
  sum_of_squares(s, t, c0, c1);
  mpfr_sqr(t, c2, R);
  mpfr_add(s, s, t, R);
  mpfr_sqr(t, c3, R);
  mpfr_add(s, s, t, R);
}

// B ← ((1 + sqrt(1 + 4|c|)) / 2)², with t as scratch.
inline void quadratic_bound(mpfr_ptr B, mpfr_ptr t, mpfr_srcptr cNorm, mpfr_srcptr one,
                            mpfr_srcptr four, Halving h) {
  mpfr_mul(t, four, cNorm, R);
  mpfr_add(t, one, t, R);
  mpfr_sqrt(t, t, R);
  mpfr_add(t, one, t, R);
  halve(t, h);
  mpfr_sqr(B, t, R);
}

// B ← (((1 + |p|)² + 2|c|) + (1 + |p|)·sqrt((1 + |p|)² + 4|c|)) / 2.
// a, a2 and t are scratch; 2|c| is formed in u, which may be B itself.
inline void phoenix_bound(mpfr_ptr B, mpfr_ptr a, mpfr_ptr a2, mpfr_ptr t, mpfr_ptr u,
                          mpfr_srcptr cNorm, mpfr_srcptr pNorm, mpfr_srcptr one,
                          mpfr_srcptr two, mpfr_srcptr four) {
  mpfr_add(a, pNorm, one, R);
  mpfr_sqr(a2, a, R);
  mpfr_mul(t, four, cNorm, R);
  mpfr_add(t, a2, t, R);
  mpfr_sqrt(t, t, R);
  mpfr_mul(t, a, t, R);
  mpfr_mul(u, two, cNorm, R);
  mpfr_add(B, a2, u, R);
  mpfr_add(B, B, t, R);
  mpfr_div(B, B, two, R);
}

}  // namespace pv
