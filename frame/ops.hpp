// Operations the kernels share: the rounding mode, the squared norm, the
// escape test and product accumulation. Each call is the MPFR operations it
// names, in the order written.
#pragma once

#include <mpfr.h>

namespace pv {

inline constexpr mpfr_rnd_t R = MPFR_RNDN;

// The escape test: strictly greater, false when either side is NaN.
// mpfr_cmp answers the same as mpfr_greater_p here and is cheaper.
inline bool exceeds(mpfr_srcptr n, mpfr_srcptr B) { return mpfr_cmp(n, B) > 0; }

// n ← ((sq0 + sq1) + sq2) + sq3.
inline void norm4(mpfr_ptr n, mpfr_srcptr sq0, mpfr_srcptr sq1, mpfr_srcptr sq2,
                  mpfr_srcptr sq3) {
  mpfr_add(n, sq0, sq1, R);
  mpfr_add(n, n, sq2, R);
  mpfr_add(n, n, sq3, R);
}

// acc ← acc + a·b and acc ← acc − a·b, the product rounded into t first.
inline void add_product(mpfr_ptr acc, mpfr_ptr t, mpfr_srcptr a, mpfr_srcptr b) {
  mpfr_mul(t, a, b, R);
  mpfr_add(acc, acc, t, R);
}
inline void sub_product(mpfr_ptr acc, mpfr_ptr t, mpfr_srcptr a, mpfr_srcptr b) {
  mpfr_mul(t, a, b, R);
  mpfr_sub(acc, acc, t, R);
}

// x ← (a·b)·2, the doubling exact.
inline void twice_product(mpfr_ptr x, mpfr_srcptr a, mpfr_srcptr b) {
  mpfr_mul(x, a, b, R);
  mpfr_mul_2ui(x, x, 1, R);
}

// sq0..sq3 ← z0², z1², z2², z3².
inline void squares4(mpfr_ptr sq0, mpfr_ptr sq1, mpfr_ptr sq2, mpfr_ptr sq3, mpfr_srcptr z0,
                     mpfr_srcptr z1, mpfr_srcptr z2, mpfr_srcptr z3) {
  mpfr_sqr(sq0, z0, R);
  mpfr_sqr(sq1, z1, R);
  mpfr_sqr(sq2, z2, R);
  mpfr_sqr(sq3, z3, R);
}

}  // namespace pv
