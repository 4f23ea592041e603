// Escape bounds shared by the kernels. Every line is one operation rounded
// to nearest; the order and grouping are part of the result.
#pragma once

#include "frame/ops.hpp"

namespace pv {

// How a kernel halves: by its constant 0.5 or by its constant 2. Both are
// exact, so the choice never changes a value.
template <class A>
struct Halving {
  CRef<A> constant;
  bool multiply;  // true: x·0.5, false: x/2
};
template <class A>
inline Halving<A> times(CRef<A> half) { return {half, true}; }
template <class A>
inline Halving<A> over(CRef<A> two) { return {two, false}; }

template <class A>
inline void halve(A& a, Ref<A> x, Halving<A> h) {
  if (h.multiply) {
    a.mul(x, x, h.constant);
  } else {
    a.div(x, x, h.constant);
  }
}

// s ← c0² + c1²; t holds the second square.
template <class A>
inline void sum_of_squares(A& a, Ref<A> s, Ref<A> t, CRef<A> c0, CRef<A> c1) {
  a.sqr(s, c0);
  a.sqr(t, c1);
  a.add(s, s, t);
}

// s ← ((c0² + c1²) + c2²) + c3²; t holds each further square.
template <class A>
inline void sum_of_squares(A& a, Ref<A> s, Ref<A> t, CRef<A> c0, CRef<A> c1,
                           CRef<A> c2, CRef<A> c3) {
  sum_of_squares(a, s, t, c0, c1);
  a.sqr(t, c2);
  a.add(s, s, t);
  a.sqr(t, c3);
  a.add(s, s, t);
}

// B ← ((1 + sqrt(1 + 4|c|)) / 2)², with t as scratch.
template <class A>
inline void quadratic_bound(A& a, Ref<A> B, Ref<A> t, CRef<A> cNorm, CRef<A> one,
                            CRef<A> four, Halving<A> h) {
  a.mul(t, four, cNorm);
  a.add(t, one, t);
  a.sqrt(t, t);
  a.add(t, one, t);
  halve(a, t, h);
  a.sqr(B, t);
}

// B ← (((1 + |p|)² + 2|c|) + (1 + |p|)·sqrt((1 + |p|)² + 4|c|)) / 2.
// a1 (1 + |p|), a2 and t are scratch; 2|c| is formed in u, which may be B itself.
template <class A>
inline void phoenix_bound(A& a, Ref<A> B, Ref<A> a1, Ref<A> a2, Ref<A> t, Ref<A> u,
                          CRef<A> cNorm, CRef<A> pNorm, CRef<A> one,
                          CRef<A> two, CRef<A> four) {
  a.add(a1, pNorm, one);
  a.sqr(a2, a1);
  a.mul(t, four, cNorm);
  a.add(t, a2, t);
  a.sqrt(t, t);
  a.mul(t, a1, t);
  a.mul(u, two, cNorm);
  a.add(B, a2, u);
  a.add(B, B, t);
  a.div(B, B, two);
}

}  // namespace pv
