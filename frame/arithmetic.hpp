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
//   get_d_2exp(x, &e) → d     x rounded to nearest double as d·2^e with
//                             0.5 ≤ |d| < 1 (0 and e = 0 for zero; NaN or
//                             ±inf as they are, e = 0), for any exponent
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

#include <gmp.h>

#include <cstddef>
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

// MPFR's exponent range and flags are the thread's. A call saves them on
// entry and restores them on exit; in between it runs in MPFR's default
// range with its flags clear, whatever the thread had set.
class MpfrEnvironment {
 public:
  MpfrEnvironment() : emin_(mpfr_get_emin()), emax_(mpfr_get_emax()), flags_(mpfr_flags_save()) {
    use_range(MPFR_EMIN_DEFAULT, MPFR_EMAX_DEFAULT);
    mpfr_clear_flags();
  }
  ~MpfrEnvironment() {
    use_range(emin_, emax_);
    mpfr_flags_restore(flags_, MPFR_FLAGS_ALL);
  }
  MpfrEnvironment(const MpfrEnvironment&) = delete;
  MpfrEnvironment& operator=(const MpfrEnvironment&) = delete;

  // The widest range MPFR offers, with the flags clear.
  static void widen() {
    use_range(mpfr_get_emin_min(), mpfr_get_emax_max());
    mpfr_clear_flags();
  }

 private:
  static void use_range(mpfr_exp_t emin, mpfr_exp_t emax) {
    mpfr_set_emin(emin);
    mpfr_set_emax(emax);
  }
  mpfr_exp_t emin_, emax_;
  mpfr_flags_t flags_;
};

// MPFR takes the locale's decimal point as well as '.'; only '.' is one
// here. Any other decimal point is a character the C locale's grammar
// rejects, so a string holding it is refused as MPFR refuses it there.
inline bool holds_locale_decimal_point(const char* text) {
  const char point = *nl_langinfo(RADIXCHAR);
  return point != '.' && point != '\0' && std::strchr(text, point) != nullptr;
}

// The short plain decimals that make up most calls: [+-]digits[.digits], at
// most 19 digits in all, read as ±m/10^fraction with m < 10^19 exact.
struct ShortDecimal {
  bool negative = false;
  std::uint64_t m = 0;
  int fraction = 0;
};
inline bool scan_short_decimal(const char* text, ShortDecimal& d) {
  const char* p = text;
  d.negative = *p == '-';
  if (*p == '-' || *p == '+') ++p;
  std::uint64_t m = 0;
  int digits = 0, fraction = 0;
  for (; *p >= '0' && *p <= '9'; ++p, ++digits) m = m * 10 + static_cast<unsigned>(*p - '0');
  if (digits == 0) return false;
  if (*p == '.') {
    ++p;
    for (; *p >= '0' && *p <= '9'; ++p, ++digits, ++fraction) {
      m = m * 10 + static_cast<unsigned>(*p - '0');
    }
    if (fraction == 0) return false;
  }
  if (*p != '\0' || digits > 19) return false;
  d.m = m;
  d.fraction = fraction;
  return true;
}

// x ← the decimal text rounded to nearest, for the short plain decimals;
// false, with x untouched, for any other text. The value is
// ±m/10^f = ±(m/5^f)·2^−f with f ≤ 19:
// m is exact in a 64-bit number, one division by 5^f < 2^64 rounds the
// quotient to nearest at x's precision, and the scaling by 2^−f is exact and
// commutes with that rounding. The result is the correctly rounded value, as
// mpfr_set_str gives it, signed zeros included, at a fraction of its cost.
static_assert(GMP_NUMB_BITS == 64 && sizeof(unsigned long) == 8, "one 64-bit limb holds M");
inline bool parse_short_decimal(mpfr_ptr x, const char* text) {
  ShortDecimal d;
  if (!scan_short_decimal(text, d)) return false;
  const std::uint64_t m = d.m;
  const int fraction = d.fraction;
  const bool negative = d.negative;
  if (fraction == 0) {
    mpfr_set_ui(x, m, MPFR_RNDN);
  } else {
    std::uint64_t five = 1;
    for (int i = 0; i < fraction; ++i) five *= 5;
    mp_limb_t limb;
    mpfr_t exact;
    mpfr_custom_init(&limb, 64);
    mpfr_custom_init_set(exact, MPFR_ZERO_KIND, 0, 64, &limb);
    mpfr_set_ui(exact, m, MPFR_RNDN);
    mpfr_div_ui(x, exact, five, MPFR_RNDN);
    mpfr_div_2ui(x, x, static_cast<unsigned long>(fraction), MPFR_RNDN);
  }
  if (negative) mpfr_neg(x, x, MPFR_RNDN);
  return true;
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
  ~Mpfr() { release(); }
  Mpfr(const Mpfr&) = delete;
  Mpfr& operator=(const Mpfr&) = delete;

  // All numbers of a call have one precision, so their significands share
  // one block (MPFR's custom interface): inside this object up to
  // kInlineBytes, else one allocation through GMP's allocator, which ends
  // the process when memory runs out, as mpfr_inits2 does. The numbers start
  // as NaN, as mpfr_inits2 leaves them. Where the limbs lie changes no
  // result; MPFR moves a significand only when a precision changes, which
  // no call does, and mpfr_swap exchanges pointers within the block. One
  // block instead of a malloc and a free per number is most of a call's
  // fixed cost at small precisions.
  template <class... X> void init(X&... x) {
    release();
    const std::size_t size = mpfr_custom_get_size(precision_);
    const std::size_t bytes = size * sizeof...(X);
    block_ = bytes <= kInlineBytes ? inline_ : allocate(bytes);
    bytes_ = bytes;
    char* next = reinterpret_cast<char*>(block_);
    const auto one = [&](mpfr_ptr n) {
      mpfr_custom_init(next, precision_);
      mpfr_custom_init_set(n, MPFR_NAN_KIND, 0, precision_, next);
      next += size;
    };
    (one(x), ...);
  }
  template <class... X> void clear(X&...) { release(); }

  static bool parse(mpfr_ptr x, const char* text) {
    if (parse_short_decimal(x, text)) return true;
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
  static double get_d_2exp(mpfr_srcptr a, long* e) {
    *e = 0;
    const double d = mpfr_get_d_2exp(e, a, R);
    if (!mpfr_regular_p(a)) *e = 0;
    return d;
  }
  // Exact. Between numbers of one precision (all numbers of a call) this is
  // MPFR's representation taken over as mpfr_set leaves it: the sign, the
  // exponent field (which also encodes zero, infinity and NaN) and, for a
  // regular number, the significand, whose bits below the precision are 0.
  static void copy(mpfr_ptr x, mpfr_srcptr a) {
    if (mpfr_get_prec(x) != mpfr_get_prec(a)) {
      mpfr_set(x, a, R);
      return;
    }
    x->_mpfr_sign = a->_mpfr_sign;
    x->_mpfr_exp = a->_mpfr_exp;
    if (mpfr_regular_p(a)) {
      for (mpfr_prec_t i = 0, n = limbs(a); i < n; ++i) x->_mpfr_d[i] = a->_mpfr_d[i];
    }
  }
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
  static bool is_number(mpfr_srcptr a) { return mpfr_zero_p(a) || mpfr_regular_p(a); }
  // Equality on MPFR's representation, inline, for numbers of one precision
  // (all numbers of a call; the state and its checkpoint). It is canonical:
  // the exponent field tells zero, infinity and NaN apart from regular
  // numbers, and a regular significand has its top bit set and its bits
  // below the precision 0, so two numbers are equal exactly when their signs,
  // exponent fields and (if regular) limbs are. NaN equals nothing, and the
  // sign of zero counts. may_equal compares signs, exponents and the leading
  // limb, which settles almost every pass of the cycle check.
  static bool may_equal(mpfr_srcptr a, mpfr_srcptr b) {
    if (mpfr_get_exp(a) != mpfr_get_exp(b) || mpfr_signbit(a) != mpfr_signbit(b)) return false;
    return !mpfr_regular_p(a) || mpfr_get_prec(a) != mpfr_get_prec(b) ||
           a->_mpfr_d[limbs(a) - 1] == b->_mpfr_d[limbs(a) - 1];
  }
  static bool equal(mpfr_srcptr a, mpfr_srcptr b) {
    if (mpfr_get_prec(a) != mpfr_get_prec(b)) return mpfr_equal_p(a, b);
    if (mpfr_nan_p(a)) return false;
    if (!mpfr_regular_p(a)) return true;
    for (mpfr_prec_t i = limbs(a) - 1; i-- > 0;) {
      if (a->_mpfr_d[i] != b->_mpfr_d[i]) return false;
    }
    return true;
  }

  static constexpr bool fault() { return false; }

 private:
  static constexpr std::size_t kInlineBytes = 2048;

  static mp_limb_t* allocate(std::size_t bytes) {
    void* (*alloc)(std::size_t);
    mp_get_memory_functions(&alloc, nullptr, nullptr);
    return static_cast<mp_limb_t*>(alloc(bytes));
  }
  void release() {
    if (block_ != nullptr && block_ != inline_) {
      void (*free)(void*, std::size_t);
      mp_get_memory_functions(nullptr, nullptr, &free);
      free(block_, bytes_);
    }
    block_ = nullptr;
  }

  static mpfr_prec_t limbs(mpfr_srcptr a) {
    return (mpfr_get_prec(a) + GMP_NUMB_BITS - 1) / GMP_NUMB_BITS;
  }
  mpfr_prec_t precision_;
  mp_limb_t* block_ = nullptr;
  std::size_t bytes_ = 0;
  mp_limb_t inline_[kInlineBytes / sizeof(mp_limb_t)];
};

}  // namespace pv
