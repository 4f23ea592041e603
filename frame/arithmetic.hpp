// The arithmetic a kernel is written over. Every kernel's numbers, setup,
// pass and step are templates over one arithmetic type A and call only the
// operations below, so each formula is written once and runs in MPFR or in
// any other arithmetic that rounds the same way.
//
// An arithmetic A is a small object made once per call from the working
// precision (A a(precisionBits)); it is the context of every operation and
// may carry state such as the precision or a fault flag. It supplies:
//
//   Num                       one number (MPFR: mpfr_t)
//   kExact                    true for the MPFR arithmetic itself: it never
//                             declines a call, and a string it cannot take is
//                             an error; any other arithmetic may decline, and
//                             the frame then redoes the call from the start
//                             in MPFR
//   init(x...), clear(x...)   lifetime of all of a call's numbers, each once,
//                             in one list and one order
//   parse(x, text) → bool     x ← the decimal text rounded to nearest; false
//                             when the arithmetic does not take the text
//   set(x, v)                 x ← v, a constant: 0, 0.5 or a small integer
//   set_d(x, d), get_d(x)     from and to double, rounded to nearest
//   copy(x, a), swap(x, y)    exact
//   add, sub, mul, div(x, a, b), sqr(x, a), sqrt(x, a), hypot(x, a, b),
//   twice(x, a)               x ← a·2, exact
//                             each one operation rounded to nearest at the
//                             working precision; x may alias an operand
//   greater(a, b) → bool      a > b; false when either is NaN
//   is_number(a) → bool       neither NaN nor infinite
//   may_equal(a, b) → bool    a cheap necessary condition for equality
//   equal(a, b) → bool        given may_equal(a, b): bit for bit equality
//                             (NaN equals nothing, the sign of zero counts)
//   fault() → bool            sticky: some operation since A was made left
//                             the range where it rounds as MPFR does; the
//                             frame then discards the call's result and
//                             redoes it in MPFR
//
//   Ref, CRef                 how operations take results and operands (MPFR:
//                             mpfr_ptr and mpfr_srcptr; a Num converts to both)
#pragma once

#include <langinfo.h>
#include <mpfr.h>

#include <cstdint>
#include <cstring>

namespace pv {

template <class A>
using Num = typename A::Num;
template <class A>
using Ref = typename A::Ref;
template <class A>
using CRef = typename A::CRef;

inline constexpr mpfr_rnd_t R = MPFR_RNDN;

// MPFR takes the locale's decimal point as well as '.'; only '.' is one
// here. Any other decimal point is a character the C locale's grammar
// rejects, so a string holding it is refused as MPFR refuses it there.
inline bool holds_locale_decimal_point(const char* text) {
  const char point = *nl_langinfo(RADIXCHAR);
  return point != '.' && point != '\0' && std::strchr(text, point) != nullptr;
}

// The MPFR arithmetic: each operation is the one MPFR call it names,
// rounding to nearest.
class Mpfr {
 public:
  using Num = mpfr_t;
  using Ref = mpfr_ptr;
  using CRef = mpfr_srcptr;
  static constexpr bool kExact = true;

  explicit Mpfr(mpfr_prec_t precision) : precision_(precision) {}

  template <class... X> void init(X&... x) const {
    mpfr_inits2(precision_, static_cast<mpfr_ptr>(x)..., static_cast<mpfr_ptr>(nullptr));
  }
  template <class... X> static void clear(X&... x) {
    mpfr_clears(static_cast<mpfr_ptr>(x)..., static_cast<mpfr_ptr>(nullptr));
  }

  static bool parse(mpfr_ptr x, const char* text) {
    return mpfr_set_str(x, text, 10, R) == 0 && !holds_locale_decimal_point(text);
  }
  static void set(mpfr_ptr x, double v) {
    if (v == 0.5) {
      mpfr_set_d(x, 0.5, R);
    } else {
      mpfr_set_si(x, static_cast<long>(v), R);
    }
  }
  static void set_d(mpfr_ptr x, double d) { mpfr_set_d(x, d, R); }
  static double get_d(mpfr_srcptr a) { return mpfr_get_d(a, R); }
  static void copy(mpfr_ptr x, mpfr_srcptr a) { mpfr_set(x, a, R); }
  static void swap(mpfr_ptr x, mpfr_ptr y) { mpfr_swap(x, y); }

  static void add(mpfr_ptr x, mpfr_srcptr a, mpfr_srcptr b) { mpfr_add(x, a, b, R); }
  static void sub(mpfr_ptr x, mpfr_srcptr a, mpfr_srcptr b) { mpfr_sub(x, a, b, R); }
  static void mul(mpfr_ptr x, mpfr_srcptr a, mpfr_srcptr b) { mpfr_mul(x, a, b, R); }
  static void div(mpfr_ptr x, mpfr_srcptr a, mpfr_srcptr b) { mpfr_div(x, a, b, R); }
  static void sqr(mpfr_ptr x, mpfr_srcptr a) { mpfr_sqr(x, a, R); }
  static void sqrt(mpfr_ptr x, mpfr_srcptr a) { mpfr_sqrt(x, a, R); }
  static void hypot(mpfr_ptr x, mpfr_srcptr a, mpfr_srcptr b) { mpfr_hypot(x, a, b, R); }
  static void twice(mpfr_ptr x, mpfr_srcptr a) { mpfr_mul_2ui(x, a, 1, R); }

  // mpfr_cmp answers the same as mpfr_greater_p here and is cheaper.
  static bool greater(mpfr_srcptr a, mpfr_srcptr b) { return mpfr_cmp(a, b) > 0; }
  static bool is_number(mpfr_srcptr a) { return mpfr_number_p(a); }
  // Signs and exponents, compared inline; settles almost every pass of the
  // cycle check without a call.
  static bool may_equal(mpfr_srcptr a, mpfr_srcptr b) {
    if (mpfr_signbit(a) != mpfr_signbit(b)) return false;
    return !mpfr_regular_p(a) || !mpfr_regular_p(b) || mpfr_get_exp(a) == mpfr_get_exp(b);
  }
  // may_equal has settled the signs, so signed zeros are told apart.
  static bool equal(mpfr_srcptr a, mpfr_srcptr b) { return mpfr_equal_p(a, b); }

  static constexpr bool fault() { return false; }

 private:
  mpfr_prec_t precision_;
};

}  // namespace pv
