// The commutative hypercomplex square plus c (i² = j² = −1, k² = +1,
// ij = k, ik = −j, jk = −i), shared by the two hypercomplex kernels:
//   z² = (z0² − z1² − z2² + z3², 2·z0·z1 − 2·z2·z3, 2·z0·z2 − 2·z1·z3, 2·z0·z3 + 2·z1·z2).
#pragma once

#include "frame/ops.hpp"

namespace pv {

// w ← z² + c from the kernel's z, its squares sq and c; t holds the second
// cross product. w must not alias z. Every square enters w0, so a NaN
// component of z makes every later norm NaN.
template <class A, class K>
inline void hypercomplex_square_plus(A& a, K& k, Ref<A> t, Ref<A> w0, Ref<A> w1, Ref<A> w2,
                                     Ref<A> w3) {
  a.sub(w0, k.sq0, k.sq1);              // w0 = (((sq0 − sq1) − sq2) + sq3) + c0
  a.sub(w0, w0, k.sq2);
  a.add(w0, w0, k.sq3);
  a.add(w0, w0, k.c0);
  twice_product(a, w1, k.z0, k.z1);     // w1 = (((z0·z1)·2) − ((z2·z3)·2)) + c1
  twice_product(a, t, k.z2, k.z3);
  a.sub(w1, w1, t);
  a.add(w1, w1, k.c1);
  twice_product(a, w2, k.z0, k.z2);     // w2 = (((z0·z2)·2) − ((z1·z3)·2)) + c2
  twice_product(a, t, k.z1, k.z3);
  a.sub(w2, w2, t);
  a.add(w2, w2, k.c2);
  twice_product(a, w3, k.z0, k.z3);     // w3 = (((z0·z3)·2) + ((z1·z2)·2)) + c3
  twice_product(a, t, k.z1, k.z2);
  a.add(w3, w3, t);
  a.add(w3, w3, k.c3);
}

}  // namespace pv
