// The commutative hypercomplex square plus c (i² = j² = −1, k² = +1,
// ij = k, ik = −j, jk = −i), shared by the two hypercomplex kernels:
//   z² = (z0² − z1² − z2² + z3², 2·z0·z1 − 2·z2·z3, 2·z0·z2 − 2·z1·z3, 2·z0·z3 + 2·z1·z2).
#pragma once

#include "frame/ops.hpp"

namespace pv {

// w ← z² + c from z and its squares; t holds the second cross product.
inline void hypercomplex_square_plus(mpfr_ptr w0, mpfr_ptr w1, mpfr_ptr w2, mpfr_ptr w3,
                                     mpfr_ptr t, mpfr_srcptr z0, mpfr_srcptr z1, mpfr_srcptr z2,
                                     mpfr_srcptr z3, mpfr_srcptr sq0, mpfr_srcptr sq1,
                                     mpfr_srcptr sq2, mpfr_srcptr sq3, mpfr_srcptr c0,
                                     mpfr_srcptr c1, mpfr_srcptr c2, mpfr_srcptr c3) {
  mpfr_sub(w0, sq0, sq1, R);  // w0 = (((sq0 − sq1) − sq2) + sq3) + c0
  mpfr_sub(w0, w0, sq2, R);
  mpfr_add(w0, w0, sq3, R);
  mpfr_add(w0, w0, c0, R);
  twice_product(w1, z0, z1);  // w1 = (((z0·z1)·2) − ((z2·z3)·2)) + c1
  twice_product(t, z2, z3);
  mpfr_sub(w1, w1, t, R);
  mpfr_add(w1, w1, c1, R);
  twice_product(w2, z0, z2);  // w2 = (((z0·z2)·2) − ((z1·z3)·2)) + c2
  twice_product(t, z1, z3);
  mpfr_sub(w2, w2, t, R);
  mpfr_add(w2, w2, c2, R);
  twice_product(w3, z0, z3);  // w3 = (((z0·z3)·2) + ((z1·z2)·2)) + c3
  twice_product(t, z1, z2);
  mpfr_add(w3, w3, t, R);
  mpfr_add(w3, w3, c3, R);
}

}  // namespace pv
