// The hardware arithmetics: IEEE binary64 (double) for 53 bits and the x87
// extended format (long double, 64-bit significand) for 64 bits, and the
// floating-point state they run in. On 64-bit ARM only double, in the state
// of frame/hardware_aarch64.hpp.
//
// Why they give MPFR's results: MPFR at precision p and the hardware format
// with a p-bit significand both round every add, subtract, multiply, divide
// and square root to nearest-even, so the results are the same as long as
// no result leaves the format's normal range. MPFR's exponent range is
// practically unbounded, so a result can differ only where the hardware
// overflows, or underflows inexactly (a tiny result that is exact is the
// same number in both); the processor flags both, and also every operation
// that makes a NaN from numbers. The call is therefore redone in MPFR when
// a flag is raised, when a string is not a plain decimal that converts to a
// normal number (or to zero from all-zero digits), and when the one
// magnitude not formed from basic operations (hypot, correctly rounded in
// frame/hypot.hpp or else computed in MPFR) overflows the format.
#pragma once

#include <mpfr.h>

#include <array>
#include <clocale>
#include <cstddef>
#include <cstdint>
#include <cmath>
#include <cstdlib>
#include <limits>
#include <utility>

#ifdef __APPLE__
#include <xlocale.h>
#endif

#include "frame/arithmetic.hpp"
#include "frame/hypot.hpp"
#if defined(__aarch64__)
#include "frame/hardware_aarch64.hpp"
#endif

// The hardware path at 53 and 64 bits; the build can turn it off.
#ifndef PV_HARDWARE_ARITHMETIC
#define PV_HARDWARE_ARITHMETIC 1
#endif

namespace pv {

#if defined(__x86_64__) && (defined(__GNUC__) || defined(__clang__))
inline constexpr bool kHardwareArithmetic = PV_HARDWARE_ARITHMETIC != 0;
#elif defined(__aarch64__) && (defined(__GNUC__) || defined(__clang__))
inline constexpr bool kHardwareArithmetic = PV_HARDWARE_ARITHMETIC != 0;
#else
inline constexpr bool kHardwareArithmetic = false;
#endif

// Whether long double is the x87 format with its 64-bit significand: on
// x86-64 only. On 64-bit ARM it is a software binary128, and 64-bit calls
// take no hardware path.
inline constexpr bool kHardwareLongDouble = std::numeric_limits<long double>::digits == 64;

// Whether a precision has a hardware format: 53 bits, and 64 where long
// double has 64 bits.
constexpr bool hardware_precision(std::int32_t bits) {
  return bits == 53 || (kHardwareLongDouble && bits == 64);
}

// The floating-point state of the calling thread, which belongs to its
// owner (the JVM): saved on construction and restored exactly on
// destruction. In between: round to nearest, every exception masked, no
// flush to zero and no exception flag set, in SSE and, for 64-bit calls
// (x87 = true), in the x87 unit with its precision control at 64 bits;
// 53-bit calls leave the x87 unit untouched. (64-bit ARM: its own FpState,
// frame/hardware_aarch64.hpp.)
#if !defined(__aarch64__)
class FpState {
 public:
  explicit FpState(bool x87) : x87_(x87) {
#if defined(__x86_64__)
    asm volatile("stmxcsr %0" : "=m"(mxcsr_) : : "memory");
    const unsigned int csr = 0x1f80;  // all masked, nearest, flags clear
    asm volatile("ldmxcsr %0" : : "m"(csr) : "memory");
    if (x87_) {
      asm volatile("fnstcw %0" : "=m"(control_) : : "memory");
      asm volatile("fnstsw %0" : "=m"(status_) : : "memory");
      // fnclex costs about 15 ns, so it runs only when there is a flag to clear.
      if ((status_ & kX87Flags) != 0) asm volatile("fnclex" : : : "memory");
      const unsigned short control = 0x037f;  // all masked, 64-bit precision, nearest
      asm volatile("fldcw %0" : : "m"(control) : "memory");
    }
#endif
  }
  ~FpState() {
#if defined(__x86_64__)
    if (x87_) restore_x87(control_, status_);
    asm volatile("ldmxcsr %0" : : "m"(mxcsr_) : "memory");
#endif
  }
  FpState(const FpState&) = delete;
  FpState& operator=(const FpState&) = delete;

  // Whether the processor, as it runs this code, flags an overflow in both
  // units and rounds x87 results to 64 bits. An emulator may do neither (a
  // memory checker's x87 computes in double and flags nothing); the
  // hardware path is then not taken. Probed once per process.
  static bool faithful() {
    static const bool yes = probe();
    return yes;
  }

  // Whether invalid operation, division by zero, overflow or underflow has
  // been flagged in SSE, and in the x87 unit too when x87 is set, since the
  // flags were last cleared.
  static bool raised(bool x87) {
#if defined(__x86_64__)
    unsigned short status = 0;
    unsigned int csr;
    if (x87) asm volatile("fnstsw %0" : "=m"(status) : : "memory");
    asm volatile("stmxcsr %0" : "=m"(csr) : : "memory");
    return ((status | csr) & kFaults) != 0;
#else
    return true;
#endif
  }

  // Whether invalid operation, division by zero, overflow or underflow has
  // been flagged in the x87 unit since its flags were last cleared.
  static bool raised_x87() {
#if defined(__x86_64__)
    unsigned short status;
    asm volatile("fnstsw %0" : "=m"(status) : : "memory");
    return (status & kFaults) != 0;
#else
    return true;
#endif
  }

  // Clears the exception flags of SSE, and of the x87 unit when x87 is set.
  static void clear(bool x87) {
#if defined(__x86_64__)
    unsigned int csr;
    asm volatile("stmxcsr %0" : "=m"(csr) : : "memory");
    csr &= ~0x3fu;
    asm volatile("ldmxcsr %0" : : "m"(csr) : "memory");
    if (x87) asm volatile("fnclex" : : : "memory");
#else
    (void)x87;
#endif
  }

 private:
  // The x87 layout fnstenv stores and fldenv loads in 64-bit mode.
  struct X87Environment {
    unsigned short control, unused0, status, unused1, tag, unused2;
    unsigned int pointers[4];
  };
  static_assert(sizeof(X87Environment) == 28);

  static constexpr unsigned kFaults = 0x1d;      // IE, ZE, OE, UE (both units)
  static constexpr unsigned kTop = 0x3800;       // x87 status: register stack top
  static constexpr unsigned kC3 = 0x4000, kC2 = 0x0400, kC1 = 0x0200, kC0 = 0x0100;  // x87 status
  static constexpr unsigned kX87Flags = 0x80ff;  // x87 status: B, ES, SF and the flags

  // Gives the x87 unit the saved control and status words. When the saved
  // status has no flag, clearing the flags and setting the condition codes
  // C0-C3 by one of the sequences below does it (about 20 ns); the result
  // is read back and compared, so exactness is checked, not assumed.
  // Otherwise (a flag, or codes no sequence sets), the status word can only
  // be loaded with a whole environment (about 50 ns): the current one, given
  // the saved words but keeping the current register stack top, which the
  // compiler's code around this may have moved.
  static void restore_x87(unsigned short control, unsigned short status) {
#if defined(__x86_64__)
    if ((status & kX87Flags) == 0) {
      asm volatile("fnclex\n\tfldcw %0" : : "m"(control) : "memory");
      set_condition_codes(status);
      unsigned short now;
      asm volatile("fnstsw %0" : "=m"(now) : : "memory");
      if (((now ^ status) & ~kTop) == 0) return;
    }
    X87Environment env;
    asm volatile("fnstenv %0" : "=m"(env) : : "memory");
    env.control = control;
    env.status = static_cast<unsigned short>((status & ~kTop) | (env.status & kTop));
    asm volatile("fldenv %0" : : "m"(env) : "memory");
#else
    (void)control, (void)status;
#endif
  }

  // Sets the condition codes C3, C2, C0 to those of status, and C1 to 0,
  // with the last instruction that writes them defined to do so and no
  // exception raised; leaves them as they are when C1 is set or C3 C2 C0 is
  // 1 1 0 (no popping instruction leaves C1 set without raising a flag, and
  // only a denormal is examined as 1 1 0, which the comparison that pops it
  // flags). Every sequence pushes at most two values and pops them again:
  // the clobbered st(6) and st(7) are the free slots the compiler keeps for
  // them. fucompp compares st(0) with st(1) (greater 000, less 001, equal
  // 100, unordered 111; quiet NaNs raise nothing) and sets C1 to 0; fxam
  // sets the class of st(0) (normal 010, infinite 011) and fucomip pops it
  // leaving C3 C2 C0 unaffected, C1 0; fprem of 6 by 1 sets C0, C3, C1 to
  // the quotient's bits 2, 1, 0 and C2 to 0 (complete): 101, then C1 0 again.
  // Clang has no clobber that reserves free slots at the bottom of the
  // register stack, so its builds set nothing here and take the whole
  // environment whenever the codes differ.
  static void set_condition_codes(unsigned short status) {
#if defined(__x86_64__) && !defined(__clang__)
    static constexpr long double kZero = 0, kOne = 1, kSix = 6,
                                 kInfinity = std::numeric_limits<long double>::infinity(),
                                 kQuietNaN = std::numeric_limits<long double>::quiet_NaN();
    const auto compare = [](const long double& top, const long double& next) {
      asm volatile("fldt %1\n\tfldt %0\n\tfucompp"
                   : : "m"(top), "m"(next) : "memory", "st(6)", "st(7)");
    };
    const auto examine = [](const long double& top) {
      asm volatile("fldt %0\n\tfxam\n\tfucomip %%st(0), %%st"
                   : : "m"(top) : "memory", "cc", "st(7)");
    };
    if ((status & kC1) != 0) return;
    switch ((status & kC3) >> 12 | (status & kC2) >> 9 | (status & kC0) >> 8) {  // C3 C2 C0
      case 0b000: compare(kOne, kZero); break;
      case 0b001: compare(kZero, kOne); break;
      case 0b100: compare(kZero, kZero); break;
      case 0b111: compare(kQuietNaN, kZero); break;
      case 0b110: break;
      case 0b010: examine(kOne); break;
      case 0b011: examine(kInfinity); break;
      case 0b101:
        asm volatile("fldt %1\n\tfldt %0\n\tfprem\n\tfucomip %%st(1), %%st\n\tfucomip %%st(0), %%st"
                     : : "m"(kSix), "m"(kOne) : "memory", "cc", "st(6)", "st(7)");
        break;
    }
#else
    (void)status;
#endif
  }

  __attribute__((noinline)) static bool probe() {
    const FpState state(true);
    volatile double big = std::numeric_limits<double>::max(), sink = 0;
    sink = big * 2;
    const bool sse = raised(false);
    clear(true);
    volatile long double bigx = std::numeric_limits<long double>::max(), one = 1,
                         ulp = std::numeric_limits<long double>::epsilon(), sinkx = 0;
    sinkx = bigx * 2;
    const bool x87 = raised(true);
    clear(true);
    sinkx = one + ulp;
    const bool wide = sinkx != one;
    (void)sink;
    return sse && x87 && wide;
  }

  bool x87_;
  unsigned short control_ = 0, status_ = 0;
  unsigned int mxcsr_ = 0;
};

// Double code outside the hardware path (the exact cubic escape bound) runs
// in this SSE state, the one the bound is defined in: round to nearest,
// every exception masked, no flush to zero, no flag. The caller's MXCSR,
// flags included, is restored exactly afterwards, so the flags the code
// raises are dropped; that code is the same double code on every path, so
// its flags say nothing about a value leaving a format. The C math library's
// double functions it calls compute in SSE only and read nothing of the x87
// unit.
class NearestDoubles {
 public:
  NearestDoubles() {
#if defined(__x86_64__)
    asm volatile("stmxcsr %0" : "=m"(mxcsr_) : : "memory");
    const unsigned int csr = 0x1f80;
    asm volatile("ldmxcsr %0" : : "m"(csr) : "memory");
#endif
  }
  ~NearestDoubles() {
#if defined(__x86_64__)
    asm volatile("ldmxcsr %0" : : "m"(mxcsr_) : "memory");
#endif
  }
  NearestDoubles(const NearestDoubles&) = delete;
  NearestDoubles& operator=(const NearestDoubles&) = delete;

 private:
  unsigned int mxcsr_ = 0;
};

#endif  // !defined(__aarch64__)

// The x87 rounding control set to nearest for the C library's decimal
// conversion to double, which rounds in the mode fegetround reports, read on
// x86-64 from the x87 control word, not from the MXCSR (53-bit calls leave
// the x87 unit as the caller set it). The caller's word is loaded back
// afterwards; nothing else of the x87 unit is touched, since the conversion
// computes in integers and in SSE. (64-bit ARM: glibc reads the rounding
// mode from FPCR, which FpState has set to nearest around every 53-bit
// call; nothing to do here.)
class NearestConversion {
 public:
  NearestConversion() {
#if defined(__x86_64__)
    asm volatile("fnstcw %0" : "=m"(control_) : : "memory");
    if ((control_ & kRounding) != 0) {
      const unsigned short nearest = control_ & ~kRounding;
      asm volatile("fldcw %0" : : "m"(nearest) : "memory");
    }
#endif
  }
  ~NearestConversion() {
#if defined(__x86_64__)
    if ((control_ & kRounding) != 0) asm volatile("fldcw %0" : : "m"(control_) : "memory");
#endif
  }
  NearestConversion(const NearestConversion&) = delete;
  NearestConversion& operator=(const NearestConversion&) = delete;

 private:
  static constexpr unsigned short kRounding = 0x0c00;  // x87 control: rounding control
  unsigned short control_ = 0;
};

// Whether text is a plain decimal: [+-]digits[.digits][(e|E)[+-]digits], the
// digits before or after the point possibly empty but not both. Sets zero
// when every digit of the significand is 0.
inline bool plain_decimal(const char* text, bool& zero) {
  const auto digit = [](char c) { return c >= '0' && c <= '9'; };
  const char* s = text;
  if (*s == '+' || *s == '-') ++s;
  int digits = 0;
  zero = true;
  for (; digit(*s); ++s, ++digits) zero = zero && *s == '0';
  if (*s == '.') {
    for (++s; digit(*s); ++s, ++digits) zero = zero && *s == '0';
  }
  if (digits == 0) return false;
  if (*s == 'e' || *s == 'E') {
    ++s;
    if (*s == '+' || *s == '-') ++s;
    if (!digit(*s)) return false;
    while (digit(*s)) ++s;
  }
  return *s == '\0';
}

// The locale-independent "C" locale for the hardware's decimal conversion,
// made once and never changed.
inline locale_t c_locale() {
  static const locale_t c = newlocale(LC_ALL_MASK, "C", static_cast<locale_t>(nullptr));
  return c;
}

// The arithmetic of one hardware format T; used only inside an FpState.
template <class T>
class Hardware {
  static_assert(std::numeric_limits<T>::digits == 53 || std::numeric_limits<T>::digits == 64);

 public:
  using Num = T;
  using Ref = T&;
  using CRef = T;
  static constexpr bool kExact = false;
  static constexpr int kBits = std::numeric_limits<T>::digits;

  explicit Hardware(mpfr_prec_t) {}

  template <class... X> static void init(X&...) {}
  template <class... X> static void clear(X&...) {}

  // glibc's conversion is correctly rounded in the current rounding mode,
  // which is made to nearest for it (NearestConversion at 53 bits, FpState's
  // x87 control at 64). The smallest normal number itself is refused:
  // a decimal just below it rounds up to it here but to a smaller number
  // in MPFR.
  __attribute__((always_inline)) static bool parse(T& x, const char* text) {
    // A short plain decimal ±m/10^f (f ≤ 19): m and 10^f = 5^f·2^f are exact
    // in T (m < 2^53, 5^19 < 2^53 for double; m < 10^19 < 2^64 for long
    // double), so one division rounds to nearest as MPFR does; the quotient
    // is zero or at least 10^-19, a normal number. An integer (f = 0) is m
    // itself: the division by 10^0 = 1 is exact, and skipping it saves an
    // x87 division.
    if (ShortDecimal d; scan_short_decimal(text, d) && (kBits == 64 || d.m < (1ull << 53))) {
      const T m = static_cast<T>(d.m);
      const T v = d.fraction == 0 ? m : m / kPowersOfTen[d.fraction];
      x = d.negative ? -v : v;
      return true;
    }
    return parse_other(x, text);
  }
  // The other plain decimals, by the C library.
  __attribute__((noinline)) static bool parse_other(T& x, const char* text) {
    bool zero = false;
    if (!plain_decimal(text, zero) || c_locale() == static_cast<locale_t>(nullptr)) return false;
    char* end = nullptr;
    if constexpr (kBits == 53) {
      const NearestConversion nearest;
      x = strtod_l(text, &end, c_locale());
    } else {
      x = strtold_l(text, &end, c_locale());
    }
    if (*end != '\0') return false;
    if (x == 0) return zero;
    return std::isfinite(x) && std::fabs(x) > std::numeric_limits<T>::min();
  }
  static void set(T& x, double v) { x = static_cast<T>(v); }
  static constexpr auto kPowersOfTen = [] {
    std::array<T, 20> p{};
    p[0] = 1;
    for (std::size_t i = 1; i < p.size(); ++i) p[i] = p[i - 1] * 10;  // exact
    return p;
  }();
  static void set_d(T& x, double d) { x = d; }
  static double get_d(T a) { return static_cast<double>(a); }
  // frexp is exact; the 64-bit significand is then rounded to 53 bits in
  // the state's rounding, to nearest, as MPFR rounds it, and a significand
  // that rounds up to 1 becomes 0.5 with the exponent one higher.
  static double get_d_2exp(T a, long* e) {
    *e = 0;
    if (!std::isfinite(a) || a == 0) return static_cast<double>(a);
    int k = 0;
    double d = static_cast<double>(std::frexp(a, &k));
    if (d == 1 || d == -1) {
      d /= 2;
      ++k;
    }
    *e = k;
    return d;
  }
  static void copy(T& x, T a) { x = a; }
  static void swap(T& x, T& y) { std::swap(x, y); }

  static void add(T& x, T a, T b) { x = a + b; }
  static void sub(T& x, T a, T b) { x = a - b; }
  static void mul(T& x, T a, T b) { x = a * b; }
  static void div(T& x, T a, T b) { x = a / b; }
  static void sqr(T& x, T a) { x = a * a; }
  static void sqrt(T& x, T a) { x = std::sqrt(a); }
  static void twice(T& x, T a) { x = a * 2; }
  // hypot is not one basic operation in hardware: correctly_rounded_hypot
  // gives MPFR's result or declines (x within its error bound of a rounding
  // boundary), and then MPFR computes it, at the format's precision on stack
  // limbs: exact conversions both ways while the result is finite. An
  // infinite result is a fault. hypot is never below the larger operand, so
  // it cannot underflow; the flags MPFR's own double arithmetic raises on the
  // way (tiny operands) are cleared when none was raised before.
  void hypot(T& x, T a, T b) {
    if (!correctly_rounded_hypot(x, a, b)) mpfr_hypot_in_format(x, a, b);
    if (!std::isfinite(x)) hypotOverflow_ = true;
  }
  static void mpfr_hypot_in_format(T& x, T a, T b) {
    const MpfrEnvironment environment;
    const bool before = FpState::raised(kBits == 64);
    mp_limb_t limbs[3][(kBits + GMP_NUMB_BITS - 1) / GMP_NUMB_BITS];
    mpfr_t m[3];
    for (int i = 0; i < 3; ++i) {
      mpfr_custom_init(limbs[i], kBits);
      mpfr_custom_init_set(m[i], MPFR_ZERO_KIND, 0, kBits, limbs[i]);
    }
    if constexpr (kBits == 53) {
      mpfr_set_d(m[0], a, MPFR_RNDN);
      mpfr_set_d(m[1], b, MPFR_RNDN);
      mpfr_hypot(m[2], m[0], m[1], MPFR_RNDN);
      x = mpfr_get_d(m[2], MPFR_RNDN);
    } else {
      mpfr_set_ld(m[0], a, MPFR_RNDN);
      mpfr_set_ld(m[1], b, MPFR_RNDN);
      mpfr_hypot(m[2], m[0], m[1], MPFR_RNDN);
      x = mpfr_get_ld(m[2], MPFR_RNDN);
    }
    if (!before) FpState::clear(kBits == 64);
  }

  static bool greater(T a, T b) { return a > b; }
  // In long double, x − x: +0 for every finite x, NaN for ±inf and NaN. It
  // stays in registers, where comparing with the largest finite number
  // would load an 80-bit constant on every pass. For an infinity it raises
  // invalid, which changes nothing: an infinity here comes only from an
  // overflow, already flagged, or from hypot, which faults.
  static bool is_number(T a) {
    if constexpr (kBits == 64) {
      return a - a == 0;
    } else {
      return std::isfinite(a);
    }
  }
  // Equal values, then equal signs: bit for bit, since neither format has
  // two encodings of one value other than ±0, and NaN equals nothing.
  static bool may_equal(T a, T b) { return a == b; }
  static bool equal(T a, T b) { return std::signbit(a) == std::signbit(b); }

  // At 53 bits every number is in SSE. At 64 bits every number is in the
  // x87 unit, and the only SSE arithmetic is double code that runs the same
  // on both paths (the exact cubic bound) or inside MPFR's hypot, whose result
  // is checked: only the x87 flags can show a value that left the format.
  bool fault() const {
#if defined(__aarch64__)
    return hypotOverflow_ || FpState::raised(false);  // double only: no x87
#else
    return hypotOverflow_ || (kBits == 64 ? FpState::raised_x87() : FpState::raised(false));
#endif
  }

 private:
  bool hypotOverflow_ = false;
};

}  // namespace pv
