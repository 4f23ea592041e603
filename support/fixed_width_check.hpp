// One operation of the fixed-width arithmetic against MPFR, for the tests and
// the differential fuzz target.
#pragma once

#include <mpfr.h>

#include <cstdint>
#include <string>

#include "frame/fixed_width.hpp"

namespace pv::fw {

enum class Op { kAdd, kSub, kMul, kSqr, kTwice, kHalf, kGreater };
inline constexpr Op kOps[] = {Op::kAdd, Op::kSub, Op::kMul, Op::kSqr,
                              Op::kTwice, Op::kHalf, Op::kGreater};

inline const char* op_name(Op op) {
  switch (op) {
    case Op::kAdd: return "add";
    case Op::kSub: return "sub";
    case Op::kMul: return "mul";
    case Op::kSqr: return "sqr";
    case Op::kTwice: return "twice";
    case Op::kHalf: return "half";
    case Op::kGreater: return "greater";
  }
  return "?";
}

// MPFR's result of op: in r, or for kGreater as 0 or 1 in the return value;
// the flags tell overflow and underflow.
inline int mpfr_op(Op op, mpfr_ptr r, mpfr_srcptr a, mpfr_srcptr b) {
  switch (op) {
    case Op::kAdd: mpfr_add(r, a, b, MPFR_RNDN); break;
    case Op::kSub: mpfr_sub(r, a, b, MPFR_RNDN); break;
    case Op::kMul: mpfr_mul(r, a, b, MPFR_RNDN); break;
    case Op::kSqr: mpfr_sqr(r, a, MPFR_RNDN); break;
    case Op::kTwice: mpfr_mul_2ui(r, a, 1, MPFR_RNDN); break;
    case Op::kHalf: mpfr_div_2ui(r, a, 1, MPFR_RNDN); break;
    case Op::kGreater: return mpfr_greater_p(a, b);
  }
  return 0;
}

template <int N>
int fixed_op(Arith<N>& f, Op op, Number<N>& r, const Number<N>& a, const Number<N>& b) {
  switch (op) {
    case Op::kAdd: f.add(r, a, b); break;
    case Op::kSub: f.sub(r, a, b); break;
    case Op::kMul: f.mul(r, a, b); break;
    case Op::kSqr: f.sqr(r, a); break;
    case Op::kTwice: f.twice(r, a); break;
    case Op::kHalf: f.half(r, a); break;
    case Op::kGreater: return Arith<N>::greater(a, b);
  }
  return 0;
}

inline std::string show(mpfr_srcptr x) {
  char* s = nullptr;
  mpfr_asprintf(&s, "%Ra", x);
  std::string out = s ? s : "?";
  mpfr_free_str(s);
  return out;
}

// Runs op on the regular or zero p-bit numbers a and b both ways; empty when
// they agree: the same number bit for bit (the sign of zero included), or a
// fault exactly where MPFR overflows or underflows. The result is also
// checked with the output aliasing the first operand.
template <int N>
std::string check_op(Op op, mpfr_srcptr a, mpfr_srcptr b) {
  const mpfr_prec_t p = mpfr_get_prec(a);
  Arith<N> f(p);
  Number<N> x, y, r;
  f.from_mpfr(x, a);
  f.from_mpfr(y, b);
  if (f.fault()) return "conversion of a finite number faulted";

  mpfr_t want, got;
  mpfr_init2(want, p);
  mpfr_init2(got, p);
  mpfr_clear_flags();
  const int mpfrAnswer = mpfr_op(op, want, a, b);
  const bool outOfRange = mpfr_overflow_p() || mpfr_underflow_p();
  const int fixedAnswer = fixed_op(f, op, r, x, y);
  Number<N> inPlace = x;
  Arith<N> g(p);
  fixed_op(g, op, inPlace, inPlace, y);

  std::string why;
  if (op == Op::kGreater) {
    if (mpfrAnswer != fixedAnswer) why = "comparison differs";
  } else if (f.fault() != outOfRange) {
    why = outOfRange ? "no fault where MPFR leaves the exponent range" : "fault on an in-range result";
  } else if (!outOfRange) {
    Number<N> expected;
    Arith<N> conv(p);
    conv.from_mpfr(expected, want);
    Arith<N>::to_mpfr(got, r);
    if (!r.same(expected) || !inPlace.same(expected) || !mpfr_equal_p(got, want) ||
        mpfr_signbit(got) != mpfr_signbit(want)) {
      why = "result differs: fixed " + show(got) + (inPlace.same(r) ? "" : " (in place differs)");
    }
  }
  if (!why.empty()) {
    why = std::string(op_name(op)) + " at " + std::to_string(p) + " bits of " + show(a) + " and " +
          show(b) + ": " + why + ", MPFR " + show(want);
  }
  mpfr_clears(want, got, static_cast<mpfr_ptr>(nullptr));
  return why;
}

inline std::string check(Op op, mpfr_srcptr a, mpfr_srcptr b) {
  return with_limbs(mpfr_get_prec(a), [&](auto n) { return check_op<decltype(n)::value>(op, a, b); });
}

}  // namespace pv::fw
