// Operations the kernels share: the squared norm, the escape test and
// product accumulation. Each is the arithmetic's operations it names, in the
// order written.
#pragma once

#include "frame/arithmetic.hpp"

namespace pv {

// The escape test: strictly greater, false when either side is NaN; a bool,
// or one truth value per lane for an arithmetic of several lanes.
template <class A>
inline auto exceeds(A& a, CRef<A> n, CRef<A> B) {
  return a.greater(n, B);
}

// n ← ((sq0 + sq1) + sq2) + sq3.
template <class A>
inline void norm4(A& a, Ref<A> n, CRef<A> sq0, CRef<A> sq1, CRef<A> sq2,
                  CRef<A> sq3) {
  a.add(n, sq0, sq1);
  a.add(n, n, sq2);
  a.add(n, n, sq3);
}

// acc ← acc + x·y and acc ← acc − x·y, the product rounded into t first.
template <class A>
inline void add_product(A& a, Ref<A> acc, Ref<A> t, CRef<A> x, CRef<A> y) {
  a.mul(t, x, y);
  a.add(acc, acc, t);
}
template <class A>
inline void sub_product(A& a, Ref<A> acc, Ref<A> t, CRef<A> x, CRef<A> y) {
  a.mul(t, x, y);
  a.sub(acc, acc, t);
}

// w ← (x·y)·2, the doubling exact.
template <class A>
inline void twice_product(A& a, Ref<A> w, CRef<A> x, CRef<A> y) {
  a.mul(w, x, y);
  a.twice(w, w);
}

// sq0..sq3 ← z0², z1², z2², z3².
template <class A>
inline void squares4(A& a, Ref<A> sq0, Ref<A> sq1, Ref<A> sq2, Ref<A> sq3, CRef<A> z0,
                     CRef<A> z1, CRef<A> z2, CRef<A> z3) {
  a.sqr(sq0, z0);
  a.sqr(sq1, z1);
  a.sqr(sq2, z2);
  a.sqr(sq3, z3);
}

}  // namespace pv
