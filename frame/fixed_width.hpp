// Fixed-width binary floating point of 65 to 4096 bits in two to sixty-four
// 64-bit limbs, inline, with MPFR's results to the last bit. Two to sixteen
// limbs have a type each (Number<N>, Arith<N>), with every loop unrolled;
// seventeen to sixty-four share one (Number<0>, Arith<0>) whose limb count
// is a run-time value (see there).
//
// A number has a sign, an exponent e and a significand of exactly p bits
// (the working precision): its value is 0.m × 2^e with the top bit of m set,
// as in MPFR, and the 64·N − p bits below the significand are zero. Zero has
// a zero significand and exponent 0, and keeps its sign.
//
// Every operation rounds to nearest, ties to even, at p bits, and follows
// MPFR's rules for signed zeros: an exact zero sum is +0 unless both addends
// are −0, a product's sign is the exclusive or of the factors' signs. What
// this arithmetic does not represent (a result whose exponent leaves MPFR's
// current range [emin, emax], or a NaN or infinite input) sets the sticky
// fault flag of the arithmetic and leaves some finite number in the result;
// the caller then redoes its whole computation in MPFR. MPFR decides overflow
// and underflow on the rounded result with unbounded exponent, which is the
// exponent checked here, so every result without a fault is MPFR's.
//
// How each operation rounds exactly: the exact result is formed in a window
// of N + 1 limbs (the N limbs of the significand and one guard limb below)
// together with a sticky bit that is set when nonzero bits lie below the
// window. Since p ≤ 64·N, the rounding bit lies in the window, so the window
// and the sticky bit decide the rounding as the exact value would.
#pragma once

#include <gmp.h>
#include <mpfr.h>

#include <cstdint>
#include <type_traits>
#if defined(__x86_64__)
#include <x86intrin.h>
#endif

// The operations are inlined into the kernels' steps; the rare cases (zero
// operands, exponent gaps of a limb or more, deep cancellation) are calls.
// Sanitizer builds leave the inlining to the compiler (PV_FW_FORCE_INLINE=0):
// forced into every step at fifteen limb counts, the instrumented code of a
// kernel takes minutes and gigabytes to compile, and checks nothing more.
#ifndef PV_FW_FORCE_INLINE
#define PV_FW_FORCE_INLINE 1
#endif
#if PV_FW_FORCE_INLINE
#define PV_FW_INLINE inline __attribute__((always_inline))
#else
#define PV_FW_INLINE inline
#endif
#define PV_FW_COLD __attribute__((noinline, cold))

namespace pv::fw {

using Limb = std::uint64_t;
__extension__ using Wide = unsigned __int128;

// The limb operations both arithmetics are built from.
struct LimbOps {
  static inline __attribute__((always_inline)) void mul_limbs(Limb a, Limb b, Limb& lo, Limb& hi) {
    const Wide t = Wide(a) * b;
    lo = Limb(t);
    hi = Limb(t >> 64);
  }
  // r ← a + b + c and a − b − c, returning the carry or borrow out.
  static inline __attribute__((always_inline)) unsigned char addc(unsigned char c, Limb a, Limb b,
                                                                  Limb& r) {
#if defined(__x86_64__)
    unsigned long long t;
    c = _addcarry_u64(c, a, b, &t);
    r = t;
    return c;
#else
    const Wide t = Wide(a) + b + c;
    r = Limb(t);
    return static_cast<unsigned char>(t >> 64);
#endif
  }
  static inline __attribute__((always_inline)) unsigned char subb(unsigned char c, Limb a, Limb b,
                                                                  Limb& r) {
#if defined(__x86_64__)
    unsigned long long t;
    c = _subborrow_u64(c, a, b, &t);
    r = t;
    return c;
#else
    const Wide t = Wide(a) - b - c;
    r = Limb(t);
    return static_cast<unsigned char>((t >> 64) & 1);
#endif
  }
  // The low limb of (hi, lo) / 2^s and the high limb of (hi, lo)·2^s, for
  // 0 ≤ s < 64: one double-width shift each on x86-64.
  static inline __attribute__((always_inline)) Limb shr2(Limb hi, Limb lo, unsigned s) {
#if defined(__x86_64__)
    __asm__("shrdq %%cl, %1, %0" : "+r"(lo) : "r"(hi), "c"(s) : "cc");
    return lo;
#else
    return (lo >> s) | ((hi << 1) << (63 - s));
#endif
  }
  static inline __attribute__((always_inline)) Limb shl2(Limb hi, Limb lo, unsigned s) {
#if defined(__x86_64__)
    __asm__("shldq %%cl, %1, %0" : "+r"(hi) : "r"(lo), "c"(s) : "cc");
    return hi;
#else
    return (hi << s) | ((lo >> 1) >> (63 - s));
#endif
  }
  // (c0, c1, c2) += x·y.
  static inline __attribute__((always_inline)) void accumulate(Limb& c0, Limb& c1, Limb& c2, Limb x,
                                                               Limb y) {
    Limb lo, hi;
    mul_limbs(x, y, lo, hi);
    unsigned char c = addc(0, c0, lo, c0);
    c = addc(c, c1, hi, c1);
    addc(c, c2, 0, c2);
  }
};

// The number of limbs for a precision: ceil(p / 64), from 2 for 65..128 bits
// to 64 for 4033..4096. Up to kMaxTypedLimbs each count has its own type;
// above, kRuntimeLimbs (0) stands for the one type of every larger count.
inline constexpr int kMinLimbs = 2, kMaxTypedLimbs = 16, kMaxLimbs = 64;
inline constexpr int kRuntimeLimbs = 0;
inline constexpr mpfr_prec_t kMinPrecision = 65;
inline constexpr mpfr_prec_t kMaxPrecision = 64 * kMaxLimbs;
constexpr int limbs_for(mpfr_prec_t p) { return static_cast<int>((p + 63) / 64); }

// f(std::integral_constant<int, N>) for the type's limb count N of a
// precision in [kMinPrecision, kMaxPrecision]: the count itself up to
// kMaxTypedLimbs, kRuntimeLimbs above. The one place a run-time precision
// becomes a type.
template <int N = kMinLimbs, class F>
decltype(auto) with_limbs(mpfr_prec_t p, F&& f) {
  if constexpr (N <= kMaxTypedLimbs) {
    if (limbs_for(p) != N) return with_limbs<N + 1>(p, static_cast<F&&>(f));
    return f(std::integral_constant<int, N>{});
  } else {
    return f(std::integral_constant<int, kRuntimeLimbs>{});
  }
}

template <int N>
struct Number {
  static_assert(N >= kMinLimbs && N <= kMaxTypedLimbs, "two to sixteen limbs");
  static constexpr int kLimbs = N;
  Limb m[N];       // significand, m[N - 1] most significant
  std::int64_t e;  // exponent; 0 for zero
  bool neg;

  bool zero() const { return m[N - 1] == 0; }
  // Bit for bit the same number, the sign of zero included.
  bool same(const Number& o) const {
    for (int i = 0; i < N; ++i) {
      if (m[i] != o.m[i]) return false;
    }
    return e == o.e && neg == o.neg;
  }
};

template <int N>
class Arith : LimbOps {
 public:
  using Num = Number<N>;
  // Up to kInlineLimbs limbs the operations are inlined into the kernels'
  // steps; with more, each is one out-of-line function per limb count, which
  // its call sites share: its cost dwarfs the call's, and the steps stay
  // small enough to build quickly and to sit in the instruction cache.
  static constexpr int kInlineLimbs = 8;
  // From kShortLimbs limbs on, products are first formed from their high
  // columns alone (high_product).
  static constexpr int kShortLimbs = 12;

  // The precision must lie in this limb count's range: 64·(N − 1) < p ≤ 64·N.
  explicit Arith(mpfr_prec_t precision)
      : sh_(static_cast<int>(64 * N - precision)),
        ulp_(Limb{1} << sh_),
        halfHigh_(sh_ == 0 ? 0 : (Limb{1} << (sh_ - 1)) - 1),
        halfLow_(sh_ == 0 ? (Limb{1} << 63) - 1 : ~Limb{0}),
        keep_(~(ulp_ - 1)),
        emin_(mpfr_get_emin()),
        span_(static_cast<std::uint64_t>(mpfr_get_emax()) - static_cast<std::uint64_t>(emin_)) {}

  mpfr_prec_t precision() const { return 64 * N - sh_; }
  bool fault() const { return fault_; }
  void clear_fault() { fault_ = false; }

  // x ← the MPFR number v, exactly; v must have this precision. NaN and
  // infinity fault.
  void from_mpfr(Num& x, mpfr_srcptr v) {
    x.neg = mpfr_signbit(v) != 0;
    x.e = 0;
    for (Limb& l : x.m) l = 0;
    if (mpfr_zero_p(v)) return;
    if (!mpfr_regular_p(v) || mpfr_get_prec(v) != precision()) {
      fault_ = true;
      return;
    }
    // MPFR keeps the significand in ceil(p/64) = N limbs, least significant
    // first, normalised and zero below bit p, as here.
    const auto* d = static_cast<const Limb*>(mpfr_custom_get_significand(v));
    for (int i = 0; i < N; ++i) x.m[i] = d[i];
    x.e = mpfr_get_exp(v);
  }

  // v ← x, exactly; v may have any precision of at least p bits.
  static void to_mpfr(mpfr_ptr v, const Num& x) {
    if (x.zero()) {
      mpfr_set_zero(v, x.neg ? -1 : 1);
      return;
    }
    mpz_t z;
    mpz_roinit_n(z, x.m, x.neg ? -N : N);
    mpfr_set_z_2exp(v, z, x.e - 64 * N, MPFR_RNDN);
  }

  PV_FW_INLINE void add(Num& r, const Num& a, const Num& b) { sum_at(r, a, b, b.neg); }
  PV_FW_INLINE void sub(Num& r, const Num& a, const Num& b) { sum_at(r, a, b, !b.neg); }
  PV_FW_INLINE void mul(Num& r, const Num& a, const Num& b) {
    if constexpr (N <= kInlineLimbs) {
      multiply(r, a, b);
    } else {
      multiply_call(r, a, b);
    }
  }
  PV_FW_INLINE void sqr(Num& r, const Num& a) {
    if constexpr (N <= kInlineLimbs) {
      square(r, a);
    } else {
      square_call(r, a);
    }
  }

 private:
  PV_FW_INLINE void sum_at(Num& r, const Num& a, const Num& b, bool bneg) {
    if constexpr (N <= kInlineLimbs) {
      sum(r, a, b, bneg);
    } else {
      sum_call(r, a, b, bneg);
    }
  }
  __attribute__((noinline)) void sum_call(Num& r, const Num& a, const Num& b, bool bneg) {
    sum(r, a, b, bneg);
  }
  __attribute__((noinline)) void multiply_call(Num& r, const Num& a, const Num& b) {
    if (__builtin_expect(a.m[N - 2] == 0 || b.m[N - 2] == 0, 0)) {
      if (by_short_operand(r, a, b)) return;
    }
    multiply(r, a, b);
  }
  // Short constants (the 3 of the cubic maps, small integers) fill only the
  // top limb; the exact product with one is N single-limb products. False
  // where neither operand is that short (or one is zero), r untouched.
  PV_FW_COLD bool by_short_operand(Num& r, const Num& a, const Num& b) {
    if (a.zero() || b.zero()) return false;
    const Num* x = &a;
    Limb s = b.m[N - 1];
    if (!only_top_limb(b)) {
      if (!only_top_limb(a)) return false;
      x = &b;
      s = a.m[N - 1];
    }
    Limb P[2 * N];
    for (int i = 0; i < N - 1; ++i) P[i] = 0;
    Limb carry = 0;
    for (int i = 0; i < N; ++i) {
      const Wide t = Wide(x->m[i]) * s + carry;
      P[N - 1 + i] = Limb(t);
      carry = Limb(t >> 64);
    }
    P[2 * N - 1] = carry;
    finish_product(r, P, a.e + b.e, a.neg != b.neg);
    return true;
  }
  static bool only_top_limb(const Num& x) {
    Limb low = 0;
    for (int i = 0; i < N - 1; ++i) low |= x.m[i];
    return low == 0;
  }
  __attribute__((noinline)) void square_call(Num& r, const Num& a) { square(r, a); }

  PV_FW_INLINE void multiply(Num& r, const Num& a, const Num& b) {
    const bool neg = a.neg != b.neg;
    if (__builtin_expect(a.zero() || b.zero(), 0)) {
      set_zero(r, neg);
      return;
    }
    Limb P[2 * N];
    if constexpr (N == 2) {
      Limb l00, h00, l01, h01, l10, h10, l11, h11;
      mul_limbs(a.m[0], b.m[0], l00, h00);
      mul_limbs(a.m[0], b.m[1], l01, h01);
      mul_limbs(a.m[1], b.m[0], l10, h10);
      mul_limbs(a.m[1], b.m[1], l11, h11);
      P[0] = l00;
      unsigned char c = addc(0, h00, l01, P[1]);
      c = addc(c, h01, l11, P[2]);
      P[3] = h11 + c;  // the product is below 2^256
      c = addc(0, P[1], l10, P[1]);
      c = addc(c, P[2], h10, P[2]);
      P[3] += c;
    } else if constexpr (N == 3) {
      schoolbook(P, a.m, b.m);
    } else if constexpr (N <= kInlineLimbs) {
      columns(P, a.m, b.m);
    } else {
      if constexpr (N >= kShortLimbs) {
        if (__builtin_expect(high_product(r, a, b, neg), 1)) return;
      }
      product_call(P, a.m, b.m);
    }
    finish_product(r, P, a.e + b.e, neg);
  }

  // r ← a·b from the high columns of the product alone, where they decide
  // the rounding; false, with r and the fault flag untouched, where not.
  // T, the sum of the columns k ≥ N − 2, falls short of the exact product
  // P = T + L by the sum L of the lower columns. Column k sums at most k + 1
  // products below 2^128, so L < Σ_{k<N−2} (k + 1)·2^(64(k+2)) <
  // 2N·2^(64(N−1)) = δ. Rounding to nearest is monotone: RN(T) ≤ RN(P) ≤
  // RN(T + δ), so where the two ends agree (sign, exponent and every bit),
  // RN(P) is that number. The ends differ only when T lies within δ below a
  // rounding boundary (a multiple of half a unit in the last place, at least
  // 2^(64N − 1)): for products of random bits fewer than one in 2^57. T + δ
  // fits in 2N limbs: P ≤ (2^(64N) − 1)² and δ < 2^(64N).
  PV_FW_INLINE bool high_product(Num& r, const Num& a, const Num& b, bool neg) {
    Limb T[2 * N], U[2 * N];
    columns<N - 2>(T, a.m, b.m);
#pragma GCC unroll 40
    for (int i = 0; i < 2 * N; ++i) U[i] = T[i];
    unsigned char c = addc(0, U[N - 1], 2 * N, U[N - 1]);
#pragma GCC unroll 40
    for (int i = N; i < 2 * N; ++i) c = addc(c, U[i], 0, U[i]);
    const bool faulted = fault_;
    Num low, high;
    finish_product(high, U, a.e + b.e, neg);
    fault_ = faulted;  // the fault, if any, is decided on RN(P) itself
    finish_product(low, T, a.e + b.e, neg);
    if (__builtin_expect(low.same(high), 1)) {
      r = low;
      return true;
    }
    fault_ = faulted;
    return false;
  }

  PV_FW_INLINE void square(Num& r, const Num& a) {
    if (__builtin_expect(a.zero(), 0)) {
      set_zero(r, false);
      return;
    }
    Limb P[2 * N];
    if constexpr (N == 2) {
      // a² = a1²·2^128 + 2·a0·a1·2^64 + a0².
      Limb l00, h00, l01, h01, l11, h11;
      mul_limbs(a.m[0], a.m[0], l00, h00);
      mul_limbs(a.m[0], a.m[1], l01, h01);
      mul_limbs(a.m[1], a.m[1], l11, h11);
      P[0] = l00;
      unsigned char c = addc(0, l01, l01, l01);
      c = addc(c, h01, h01, h01);
      const Limb top = c;
      c = addc(0, h00, l01, P[1]);
      c = addc(c, l11, h01, P[2]);
      P[3] = h11 + top + c;
    } else if constexpr (N == 3) {
      // Cross products once, doubled, then the squares on the diagonal.
      Limb C[2 * N] = {};
      for (int i = 0; i < N; ++i) {
        Limb carry = 0;
        for (int j = i + 1; j < N; ++j) {
          const Wide t = Wide(a.m[i]) * a.m[j] + C[i + j] + carry;
          C[i + j] = Limb(t);
          carry = Limb(t >> 64);
        }
        C[i + N] = carry;
      }
      double_add_diagonal(P, C, a.m);
    } else {
      square_columns(P, a.m);
    }
    finish_product(r, P, 2 * a.e, false);
  }

 public:

  PV_FW_INLINE void twice(Num& r, const Num& a) { scale(r, a, 1); }
  PV_FW_INLINE void half(Num& r, const Num& a) { scale(r, a, -1); }

  // a > b; +0 and −0 are equal.
  PV_FW_INLINE static bool greater(const Num& a, const Num& b) {
    const bool az = a.zero(), bz = b.zero();
    if (az || bz) {
      if (az && bz) return false;
      return az ? b.neg : !a.neg;
    }
    if (a.neg != b.neg) return b.neg;
    return a.neg ? magnitude_greater(b, a) : magnitude_greater(a, b);
  }

 private:
  int sh_;    // unused bits at the bottom of m[0]: 64·N − p
  Limb ulp_;  // 2^sh_, the last significand bit of m[0]
  // half − 1, half being the rounding bit below the last kept one, in m[0]
  // (high) and the guard limb (low).
  Limb halfHigh_, halfLow_;
  Limb keep_;  // the significand bits of m[0]
  std::int64_t emin_;
  std::uint64_t span_;  // emax − emin
  bool fault_ = false;

  static void set_zero(Num& r, bool neg) {
    for (Limb& l : r.m) l = 0;
    r.e = 0;
    r.neg = neg;
  }

  // r.e must lie in [emin, emax]; one unsigned comparison tests both ends.
  // Outside, the fault is set and the exponent clamped to the nearer end, so
  // that the numbers of a faulted call, computed on until the frame discards
  // them, stay normalised and their exponents never overflow.
  PV_FW_INLINE void check(Num& r) {
    if (__builtin_expect(
            static_cast<std::uint64_t>(r.e) - static_cast<std::uint64_t>(emin_) > span_, 0)) {
      out_of_range(r);
    }
  }
  PV_FW_COLD void out_of_range(Num& r) {
    fault_ = true;
    r.e = r.e < emin_ ? emin_ : static_cast<std::int64_t>(emin_ + span_);
  }

  PV_FW_INLINE void scale(Num& r, const Num& a, int by) {
    r = a;
    if (a.zero()) return;
    r.e = a.e + by;
    check(r);
  }

  // |a| > |b| for nonzero a and b, as compare_magnitude(a, b) > 0, in
  // branches the compiler lays out without materialising the sign.
  static PV_FW_INLINE bool magnitude_greater(const Num& a, const Num& b) {
    if (a.e != b.e) return a.e > b.e;
    for (int i = N - 1; i >= 0; --i) {
      if (a.m[i] != b.m[i]) return a.m[i] > b.m[i];
    }
    return false;
  }
  // −1, 0, 1 as |a| is below, equal to or above |b|; both nonzero.
  static int compare_magnitude(const Num& a, const Num& b) {
    if (a.e != b.e) return a.e < b.e ? -1 : 1;
    for (int i = N - 1; i >= 0; --i) {
      if (a.m[i] != b.m[i]) return a.m[i] < b.m[i] ? -1 : 1;
    }
    return 0;
  }


  static PV_FW_INLINE void schoolbook(Limb (&P)[2 * N], const Limb (&a)[N], const Limb (&b)[N]) {
    for (Limb& l : P) l = 0;
#pragma GCC unroll 4
    for (int i = 0; i < N; ++i) {
      Limb carry = 0;
#pragma GCC unroll 4
      for (int j = 0; j < N; ++j) {
        const Wide t = Wide(a[i]) * b[j] + P[i + j] + carry;
        P[i + j] = Limb(t);
        carry = Limb(t >> 64);
      }
      P[i + N] = carry;
    }
  }

  // Out of line on its own, the column product takes fewer instructions
  // than inlined into the out-of-line multiply.
  __attribute__((noinline)) static void product_call(Limb (&P)[2 * N], const Limb (&a)[N],
                                                     const Limb (&b)[N]) {
    columns(P, a, b);
  }
  // P ← the exact 2N-limb product a·b, for four limbs and more, column by
  // column: limb k of the product is the sum of the partial
  // products a[i]·b[k − i] and the carry of the columns below, accumulated
  // in three limbs (c0, c1, c2). The column sum is below N·2^128 plus a
  // carry below N·2^64 + 2^64, far below 2^192 for N ≤ 16.
  // With From > 0, only the columns from From on: P ← their sum, the limbs
  // below From zero.
  template <int From = 0>
  static PV_FW_INLINE void columns(Limb (&P)[2 * N], const Limb (&a)[N], const Limb (&b)[N]) {
    Limb c0 = 0, c1 = 0, c2 = 0;
#pragma GCC unroll 40
    for (int k = 0; k < From; ++k) P[k] = 0;
#pragma GCC unroll 40
    for (int k = From; k < 2 * N - 1; ++k) {
      const int lo = k < N ? 0 : k - N + 1, hi = k < N ? k : N - 1;
#pragma GCC unroll 16
      for (int i = lo; i <= hi; ++i) accumulate(c0, c1, c2, a[i], b[k - i]);
      P[k] = c0;
      c0 = c1;
      c1 = c2;
      c2 = 0;
    }
    P[2 * N - 1] = c0;
  }
  // P ← a², for four limbs and more: the cross products a[i]·a[j], i < j,
  // once, in columns as in columns(), the sum doubled, then the squares on
  // the diagonal added. Each column of cross products sums to less than
  // (N/2)·2^128, within the three accumulator limbs.
  static PV_FW_INLINE void square_columns(Limb (&P)[2 * N], const Limb (&a)[N]) {
    Limb c0 = 0, c1 = 0, c2 = 0;
    P[0] = 0;
#pragma GCC unroll 40
    for (int k = 1; k < 2 * N - 2; ++k) {
      const int lo = k < N ? 0 : k - N + 1;
#pragma GCC unroll 16
      for (int i = lo; 2 * i < k; ++i) accumulate(c0, c1, c2, a[i], a[k - i]);
      P[k] = c0;
      c0 = c1;
      c1 = c2;
      c2 = 0;
    }
    P[2 * N - 2] = c0;
    P[2 * N - 1] = c1;  // 0: the cross products sum to less than 2^(64·(2N − 1))
    double_add_diagonal(P, P, a);
  }
  // P ← 2·C + Σ a[i]²·2^(128·i): the square from its cross products C
  // (C may be P itself). The result is below 2^(128·N), so no carry leaves it.
  static PV_FW_INLINE void double_add_diagonal(Limb (&P)[2 * N], Limb (&C)[2 * N],
                                               const Limb (&a)[N]) {
    unsigned char c = 0;
#pragma GCC unroll 40
    for (int i = 0; i < 2 * N; ++i) c = addc(c, C[i], C[i], C[i]);
    c = 0;
#pragma GCC unroll 40
    for (int i = 0; i < N; ++i) {
      Limb lo, hi;
      mul_limbs(a[i], a[i], lo, hi);
      c = addc(c, C[2 * i], lo, P[2 * i]);
      c = addc(c, C[2 * i + 1], hi, P[2 * i + 1]);
    }
  }

  // The exact product of two normalised significands lies in [1/4, 1): one
  // left shift at most normalises it, made by adding the limbs to themselves
  // under a mask. The top N limbs are then the significand, the next one the
  // guard limb, and the rest folds into the guard limb's lowest bit.
  PV_FW_INLINE void finish_product(Num& r, Limb (&P)[2 * N], std::int64_t e, bool neg) {
    const Limb shift = (P[2 * N - 1] >> 63) - 1;  // all ones when the top bit is clear
    unsigned char c = 0;
#pragma GCC unroll 40
    for (int i = N - 2; i < 2 * N; ++i) c = addc(c, P[i], P[i] & shift, P[i]);
    Limb below = P[N - 2];
#pragma GCC unroll 40
    for (int i = 0; i < N - 2; ++i) below |= P[i];
    Limb W[N + 1];
    W[0] = P[N - 1] | (below != 0);
#pragma GCC unroll 40
    for (int i = 1; i <= N; ++i) W[i] = P[N - 1 + i];
    round(r, W, e + static_cast<std::int64_t>(shift), neg);
  }

  // r ← the window W rounded to nearest, ties to even, at p bits. W[N..1]
  // hold the significand candidate, top bit set, and W[0] the guard limb;
  // nonzero bits below the window have been folded into W[0]'s lowest bit,
  // which lies below the rounding bit at every precision, so it stands for
  // the sticky bit. Adding half − 1, plus 1 when the last kept bit is odd,
  // to the bits below the last kept one carries into it exactly when the
  // rounding goes up: beyond half, or at half with an odd last bit.
  PV_FW_INLINE void round(Num& r, Limb (&W)[N + 1], std::int64_t e, bool neg) {
    const unsigned char odd = (W[1] & ulp_) != 0;
    unsigned char c = addc(odd, W[0], halfLow_, W[0]);
    c = addc(c, W[1], halfHigh_, W[1]);
    // From four limbs on the carry goes on through the upper limbs in a
    // branch: it leaves W[1] only when all of W[1]'s bits from the rounding
    // bit up are ones, which is rare; the result is the same either way.
    if (N < 4 || __builtin_expect(c, 0)) {
#pragma GCC unroll 40
      for (int i = 2; i <= N; ++i) c = addc(c, W[i], 0, W[i]);
      if (__builtin_expect(c, 0)) {  // all ones rounded up to the next power of two
        W[N] = Limb{1} << 63;
        ++e;
      }
    }
    r.m[0] = W[1] & keep_;
#pragma GCC unroll 40
    for (int i = 1; i < N; ++i) r.m[i] = W[i + 1];
    r.e = e;
    r.neg = neg;
    check(r);
  }

  // r ← a + b with b's sign taken as bneg. Inline: nonzero operands whose
  // exponents differ by less than 64, where the smaller one shifted into the
  // window loses no bits, and whose difference keeps a nonzero top limb;
  // everything else goes to sum_general.
  PV_FW_INLINE void sum(Num& r, const Num& a, const Num& b, bool bneg) {
    const bool swap = a.e < b.e;
    const Num& x = swap ? b : a;
    const Num& y = swap ? a : b;
    bool neg = swap ? bneg : a.neg;
    const std::uint64_t d = static_cast<std::uint64_t>(x.e) - static_cast<std::uint64_t>(y.e);
    if (__builtin_expect(((a.m[N - 1] & b.m[N - 1]) >> 63) == 0 || d >= 64, 0)) {
      sum_general(r, a, b, bneg);
      return;
    }
    const bool subtract = a.neg != bneg;
    // Y ← y / 2^d in the window.
    const unsigned s = static_cast<unsigned>(d);
    Limb Y[N + 1];
    Y[0] = shr2(y.m[0], 0, s);
#pragma GCC unroll 40
    for (int i = 1; i < N; ++i) Y[i] = shr2(y.m[i], y.m[i - 1], s);
    Y[N] = y.m[N - 1] >> s;
    Limb W[N + 1];
    std::int64_t e = x.e;
    if (!subtract) {
      W[0] = Y[0];
      unsigned char c = 0;
#pragma GCC unroll 40
      for (int i = 1; i <= N; ++i) c = addc(c, x.m[i - 1], Y[i], W[i]);
      if (c) {
        // One bit more: shift right. The bit shifted out of W[0] is 0, since
        // for d < 64 y's last bit lands at least one bit above W[0]'s lowest.
        W[0] = (W[0] >> 1) | (W[1] << 63);
#pragma GCC unroll 40
        for (int i = 1; i < N; ++i) W[i] = (W[i] >> 1) | (W[i + 1] << 63);
        W[N] = (W[N] >> 1) | (Limb{1} << 63);
        ++e;
      }
      round(r, W, e, neg);
      return;
    }
    if (s == 0) {
      // Equal exponents, no guard bits: the larger magnitude first.
      const Num* hi = &x;
      const Num* lo = &y;
      for (int i = N - 1; i >= 0; --i) {
        if (x.m[i] != y.m[i]) {
          if (x.m[i] < y.m[i]) {
            hi = &y, lo = &x;
            neg = !neg;
          }
          break;
        }
      }
      W[0] = 0;
      unsigned char c = 0;
#pragma GCC unroll 40
      for (int i = 1; i <= N; ++i) c = subb(c, hi->m[i - 1], lo->m[i - 1], W[i]);
    } else {
      unsigned char c = subb(0, 0, Y[0], W[0]);
#pragma GCC unroll 40
      for (int i = 1; i <= N; ++i) c = subb(c, x.m[i - 1], Y[i], W[i]);
    }
    if (__builtin_expect(W[N] == 0, 0)) {
      // A limb or more cancelled (only for d ≤ 1), or all: r is not written
      // yet, so the general path can start over.
      sum_general(r, a, b, bneg);
      return;
    }
    const unsigned z = static_cast<unsigned>(__builtin_clzll(W[N]));
#pragma GCC unroll 40
    for (int i = N; i > 0; --i) W[i] = shl2(W[i], W[i - 1], z);
    W[0] <<= z;
    round(r, W, e - z, neg);
  }

  // Y ← X / 2^d in N + 1 limbs, X = (m, 0 in the guard limb); true when
  // nonzero bits fall below the window.
  static bool shift_right(Limb (&Y)[N + 1], const Limb (&m)[N], std::uint64_t d) {
    Limb X[N + 1];
    X[0] = 0;
    for (int i = 0; i < N; ++i) X[i + 1] = m[i];
    const std::uint64_t q = d / 64;
    const unsigned s = static_cast<unsigned>(d % 64);
    if (q > static_cast<std::uint64_t>(N)) {
      for (Limb& l : Y) l = 0;
      return true;
    }
    Limb lost = 0;
    for (std::uint64_t i = 0; i < q; ++i) lost |= X[i];
    if (s != 0) lost |= X[q] << (64 - s);
    for (int i = 0; i <= N; ++i) {
      const std::uint64_t k = i + q;
      Limb v = 0;
      if (k <= static_cast<std::uint64_t>(N)) {
        v = X[k] >> s;
        if (s != 0 && k + 1 <= static_cast<std::uint64_t>(N)) v |= X[k + 1] << (64 - s);
      }
      Y[i] = v;
    }
    return lost != 0;
  }

  // r ← a + b with b's sign taken as bneg, for any operands.
  PV_FW_COLD void sum_general(Num& r, const Num& a, const Num& b, bool bneg) {
    if (b.zero()) {
      if (a.zero()) {
        set_zero(r, a.neg && bneg);
      } else {
        r = a;
      }
      return;
    }
    if (a.zero()) {
      r = b;
      r.neg = bneg;
      return;
    }
    // x: the operand of larger exponent; xneg: the sign of the result.
    const Num* x = &a;
    const Num* y = &b;
    bool xneg = a.neg, yneg = bneg;
    if (a.e < b.e) {
      x = &b, y = &a;
      xneg = bneg, yneg = a.neg;
    }
    const std::uint64_t d = static_cast<std::uint64_t>(x->e) - static_cast<std::uint64_t>(y->e);
    const bool subtract = xneg != yneg;
    Limb W[N + 1], Y[N + 1];
    if (subtract && d == 0) {
      // Equal exponents: the larger magnitude goes first; equal ones cancel
      // exactly to +0.
      const int c = compare_magnitude(*x, *y);
      if (c == 0) {
        set_zero(r, false);
        return;
      }
      if (c < 0) {
        const Num* t = x;
        x = y, y = t;
        xneg = !xneg;
      }
    }
    W[0] = 0;
    for (int i = 0; i < N; ++i) W[i + 1] = x->m[i];
    const bool sticky = shift_right(Y, y->m, d);
    std::int64_t e = x->e;
    if (!subtract) {
      unsigned char carry = 0;
      for (int i = 0; i <= N; ++i) carry = addc(carry, W[i], Y[i], W[i]);
      W[0] |= sticky;
      if (carry) {
        W[0] = (W[0] >> 1) | (W[0] & 1) | (W[1] << 63);
        for (int i = 1; i < N; ++i) W[i] = (W[i] >> 1) | (W[i + 1] << 63);
        W[N] = (W[N] >> 1) | (Limb{1} << 63);
        ++e;
      }
    } else {
      // |x| > |y|. Bits of y below the window make the exact difference a
      // fraction of a unit below W − Y: take one more unit off and keep the
      // sticky bit. That only happens for d > 64, where the difference loses
      // at most its top bit, so the bit the normalising shift brings in from
      // below lies far under the rounding bit and only the sticky bit counts.
      unsigned char borrow = sticky;
      for (int i = 0; i <= N; ++i) borrow = subb(borrow, W[i], Y[i], W[i]);
      normalise(W, e);
      W[0] |= sticky;
    }
    round(r, W, e, xneg);
  }

  // Shifts the nonzero window left until its top bit is set.
  PV_FW_COLD static void normalise(Limb (&W)[N + 1], std::int64_t& e) {
    int top = N;
    while (W[top] == 0) --top;
    const int z = __builtin_clzll(W[top]);
    const int q = N - top;
    if (q == 0 && z == 0) return;
    for (int i = N; i >= 0; --i) {
      const int k = i - q;
      Limb v = 0;
      if (k >= 0) {
        v = W[k] << z;
        if (z != 0 && k >= 1) v |= W[k - 1] >> (64 - z);
      }
      W[i] = v;
    }
    e -= 64 * q + z;
  }
};

// Seventeen to sixty-four limbs in one type. A product of N limbs costs
// ~N² limb products, far more than the loops' bookkeeping, so the limb count
// n is a run-time value here: one instance of each kernel for every count,
// where one per count would multiply the build by four for no measurable
// gain. The significand sits at the top of room for kMaxLimbs limbs,
// m[kMaxLimbs − n..kMaxLimbs − 1], and the limbs below it are zero: a number
// is zero when its top limb is, compares bit for bit over the whole array,
// and converts to MPFR as 0.m × 2^e with all 64·kMaxLimbs bits, whatever n.
// Numbers start as +0; the arithmetic writes only the n limbs of a result,
// so the zeros below stay, as long as one arithmetic's numbers are not mixed
// with another's of different limb count.
template <>
struct Number<kRuntimeLimbs> {
  static constexpr int kLimbs = kMaxLimbs;
  Limb m[kLimbs] = {};
  std::int64_t e = 0;
  bool neg = false;

  bool zero() const { return m[kLimbs - 1] == 0; }
  bool same(const Number& o) const {
    for (int i = kLimbs - 1; i >= 0; --i) {
      if (m[i] != o.m[i]) return false;
    }
    return e == o.e && neg == o.neg;
  }
};

// The arithmetic of Number<0> for n = 17..64 limbs: the same representation,
// rounding and faults as Arith<N>, and the same window arguments (see the
// file's head and Arith<N>), in loops bounded by n. Every operation is out
// of line; a kernel's step is a sequence of calls.
//
// Products are first formed short, from the columns that decide the
// rounding but for a bound (short_product), and in full only where they do
// not: up to kUnrolledLimbs from the high columns unrolled per count; above,
// split into a full product of the top limbs by GMP's mpn functions
// (mpn_mul_n and mpn_sqr, Karatsuba and above), which beat any loop bounded
// at run time (at 17 limbs mpn_mul_n takes 1,850 instructions, the high
// columns in such a loop 2,270), and two short products of the rest, which
// are again the unrolled high columns (of 9 to 20 limbs).
template <>
class Arith<kRuntimeLimbs> : LimbOps {
 public:
  using Num = Number<kRuntimeLimbs>;
  static constexpr int kRoom = kMaxLimbs;
  // Up to kUnrolledLimbs the short product is the high columns, unrolled for
  // each count (high_columns): at 17 limbs 1,380 instructions for a whole
  // multiplication against 2,180 with GMP's full product, 1,050 against
  // 1,470 for a square. Only the product is a template per count, and only
  // up to 20 limbs: unrolled further it doubles the compile time of a kernel
  // (32 limbs: 46 s instead of 22 s), and unrolled partly (by four) it costs
  // twice the instructions of the full unrolling. Above, from these counts
  // on, the split short products (short_product, short_square).
  // Sanitizer builds (PV_FW_FORCE_INLINE=0) leave the unrolled products out
  // and take the full ones, or split ones whose short parts are rows: the
  // same results, and instrumented, the unrolled columns would add a seventh
  // to the build's time.
  static constexpr int kUnrolledLimbs = PV_FW_FORCE_INLINE ? 20 : kMaxTypedLimbs;
  static constexpr int kShortMulLimbs = 21, kShortSqrLimbs = 21;

  explicit Arith(mpfr_prec_t precision)
      : n_(limbs_for(precision)),
        sh_(static_cast<int>(64 * n_ - precision)),
        ulp_(Limb{1} << sh_),
        halfHigh_(sh_ == 0 ? 0 : (Limb{1} << (sh_ - 1)) - 1),
        halfLow_(sh_ == 0 ? (Limb{1} << 63) - 1 : ~Limb{0}),
        keep_(~(ulp_ - 1)),
        emin_(mpfr_get_emin()),
        span_(static_cast<std::uint64_t>(mpfr_get_emax()) - static_cast<std::uint64_t>(emin_)) {}

  int limbs() const { return n_; }
  mpfr_prec_t precision() const { return 64 * n_ - sh_; }
  bool fault() const { return fault_; }
  void clear_fault() { fault_ = false; }

  void from_mpfr(Num& x, mpfr_srcptr v) {
    x.neg = mpfr_signbit(v) != 0;
    x.e = 0;
    for (Limb& l : x.m) l = 0;
    if (mpfr_zero_p(v)) return;
    if (!mpfr_regular_p(v) || mpfr_get_prec(v) != precision()) {
      fault_ = true;
      return;
    }
    const auto* d = static_cast<const Limb*>(mpfr_custom_get_significand(v));
    for (int i = 0; i < n_; ++i) x.m[kRoom - n_ + i] = d[i];
    x.e = mpfr_get_exp(v);
  }
  static void to_mpfr(mpfr_ptr v, const Num& x) {
    if (x.zero()) {
      mpfr_set_zero(v, x.neg ? -1 : 1);
      return;
    }
    mpz_t z;
    mpz_roinit_n(z, x.m, x.neg ? -kRoom : kRoom);
    mpfr_set_z_2exp(v, z, x.e - 64 * kRoom, MPFR_RNDN);
  }

  __attribute__((noinline)) void add(Num& r, const Num& a, const Num& b) { sum(r, a, b, b.neg); }
  __attribute__((noinline)) void sub(Num& r, const Num& a, const Num& b) { sum(r, a, b, !b.neg); }
  __attribute__((noinline)) void mul(Num& r, const Num& a, const Num& b) {
    const bool neg = a.neg != b.neg;
    if (__builtin_expect(a.zero() || b.zero(), 0)) {
      set_zero(r, neg);
      return;
    }
    const Limb* x = top(a);
    const Limb* y = top(b);
    Limb P[2 * kRoom];
    if (__builtin_expect(x[n_ - 2] == 0 || y[n_ - 2] == 0, 0)) {
      if (by_short_operand(P, x, y)) {
        // Exact, and zero below limb n − 1: the window is all there is.
        const bool shift = (P[2 * n_ - 1] >> 63) == 0;
        window_into(r, P, shift);
        round_into(r, shift ? P[n_ - 1] << 1 : P[n_ - 1], a.e + b.e - shift, neg);
        return;
      }
    }
    if (kUnrolledLimbs > kMaxTypedLimbs && n_ <= kUnrolledLimbs) {
      unrolled<false>(P, x, y, n_);
      if (__builtin_expect(decided(r, P, a.e + b.e, neg), 1)) return;
    } else if (n_ >= kShortMulLimbs) {
      short_product(P, x, y, n_);
      if (__builtin_expect(decided(r, P, a.e + b.e, neg), 1)) return;
    }
    mpn_mul_n(P, x, y, n_);
    finish_product(r, P, a.e + b.e, neg);
  }
  __attribute__((noinline)) void sqr(Num& r, const Num& a) {
    if (__builtin_expect(a.zero(), 0)) {
      set_zero(r, false);
      return;
    }
    const Limb* x = top(a);
    Limb P[2 * kRoom];
    if (kUnrolledLimbs > kMaxTypedLimbs && n_ <= kUnrolledLimbs) {
      unrolled<true>(P, x, x, n_);
      if (__builtin_expect(decided(r, P, 2 * a.e, false), 1)) return;
    } else if (n_ >= kShortSqrLimbs) {
      short_square(P, x, n_);
      if (__builtin_expect(decided(r, P, 2 * a.e, false), 1)) return;
    }
    mpn_sqr(P, x, n_);
    finish_product(r, P, 2 * a.e, false);
  }
  void twice(Num& r, const Num& a) { scale(r, a, 1); }
  void half(Num& r, const Num& a) { scale(r, a, -1); }

  static bool greater(const Num& a, const Num& b) {
    const bool az = a.zero(), bz = b.zero();
    if (az || bz) {
      if (az && bz) return false;
      return az ? b.neg : !a.neg;
    }
    if (a.neg != b.neg) return b.neg;
    return a.neg ? compare_magnitude(b, a) > 0 : compare_magnitude(a, b) > 0;
  }

  // P[0, 2n) ← the columns from n − 2 up of a·b (of a² with Square, b = a),
  // the columns below zero, for n from 17 to kUnrolledLimbs: a set of limb
  // products as short_product's, with its bound. Column by column in three
  // accumulator limbs, as Arith<N>::columns: a column sums at most n
  // products below 2^128 and a carry below 2^129, far below 2^192. A square
  // sums the cross products a[i]·a[j], i < j, of each column once (below
  // (n/2)·2^128), doubles the whole, and adds the squares a[i]² from column
  // 2i ≥ n − 3 on; the doubled sum is below 2^(128n − 1)·2, so nothing
  // leaves the 2n limbs.
  template <bool Square, int N = kMaxTypedLimbs + 1>
  static void unrolled(Limb* P, const Limb* a, const Limb* b, int n) {
    if constexpr (N <= kUnrolledLimbs) {
      if constexpr (N < kUnrolledLimbs) {
        if (n != N) return unrolled<Square, N + 1>(P, a, b, n);
      }
      high_columns<Square, N>(P, a, b);
    }
  }
  // Out of line: each count is compiled once, not again in every caller
  // (the product, the square and the split products), which would add a
  // tenth to a kernel's compile time; the call costs nothing beside the
  // columns, and at 19 and 20 limbs the product inlined takes a third more.
  template <bool Square, int N>
  __attribute__((noinline)) static void high_columns(Limb* P, const Limb* a, const Limb* b) {
    Limb c0 = 0, c1 = 0, c2 = 0;
#pragma GCC unroll 40
    for (int k = 0; k < N - 2; ++k) P[k] = 0;
#pragma GCC unroll 40
    for (int k = N - 2; k < 2 * N - 1; ++k) {
      const int lo = k < N ? 0 : k - N + 1, hi = k < N ? k : N - 1;
      if constexpr (Square) {
#pragma GCC unroll 20
        for (int i = lo; 2 * i < k; ++i) accumulate(c0, c1, c2, a[i], a[k - i]);
      } else {
#pragma GCC unroll 20
        for (int i = lo; i <= hi; ++i) accumulate(c0, c1, c2, a[i], b[k - i]);
      }
      P[k] = c0;
      c0 = c1;
      c1 = c2;
      c2 = 0;
    }
    P[2 * N - 1] = c0;
    if constexpr (Square) {
      unsigned char c = 0;
#pragma GCC unroll 40
      for (int i = N - 2; i < 2 * N; ++i) c = addc(c, P[i], P[i], P[i]);
      constexpr int i0 = (N - 2) / 2;
      c = 0;
      // Column n − 3 is zero and stays so after doubling: the squares from
      // i0 on land in zeros or the doubled sum.
#pragma GCC unroll 40
      for (int i = i0; i < N; ++i) {
        Limb l, h;
        mul_limbs(a[i], a[i], l, h);
        c = addc(c, P[2 * i], l, P[2 * i]);
        c = addc(c, P[2 * i + 1], h, P[2 * i + 1]);
      }
    }
  }

  // P[0, 2n) ← T, the sum of a set of the limb products a[i]·b[j]·2^(64(i+j))
  // of a·b that holds every one with i + j ≥ n − 2 (a column at least n − 2);
  // a and b of n limbs. So T ≤ P = a·b, and P − T is at most the sum of all
  // the products of columns k < n − 2: column k holds k + 1 products below
  // 2^(128 + 64k), so P − T < Σ_{k<n−2} (k + 1)·2^(64(k+2)) < 2n·2^(64(n−1))
  // = δ, as in Arith<N>::high_product.
  //
  // Split a = a1·2^(64l) + a0 and b alike, a1 and b1 of k = n − l limbs,
  // 2l ≤ n − 2. The product of the top halves a1·b1 is exact (mpn_mul_n,
  // Karatsuba and above): it holds every product with both indices ≥ l. Of
  // the products with i < l ≤ j, those with i + j ≥ n − 2 have j ≥ n − 2 −
  // i ≥ k − 1: either j ≥ k, the short product, by recursion, of the top l
  // limbs of b and the l limbs of a0 (its columns from l − 2 on are the
  // columns from n − 2 on here), or j = k − 1 and i = l − 1, one limb
  // product. The same with a and b exchanged. The products with both
  // indices < l lie in columns ≤ 2l − 2 < n − 2 and are left out.
  static void short_product(Limb* P, const Limb* a, const Limb* b, int n) {
    if (leaf_product(P, a, b, n)) return;
    const int l = split(n, false);
    if (l == 0) {
      // High columns by rows: row i adds a[i]·b[j] for j ≥ n − 2 − i; its
      // last limb is untouched by the rows before.
      for (int i = 0; i < 2 * n; ++i) P[i] = 0;
      for (int i = 0; i < n; ++i) {
        const int j0 = i >= n - 2 ? 0 : n - 2 - i;
        P[i + n] = mpn_addmul_1(P + i + j0, b + j0, n - j0, a[i]);
      }
      return;
    }
    const int k = n - l;
    for (int i = 0; i < 2 * l; ++i) P[i] = 0;
    mpn_mul_n(P + 2 * l, a + l, b + l, k);
    // S(l) is a leaf or rows (every split l is below kShortMulLimbs): zero
    // below its column l − 2, which lands on column n − 2 here.
    Limb S[2 * kRoom];
    short_product(S, b + k, a, l);
    add_at(P, n, S + l - 2, n - 2, l + 2);
    short_product(S, a + k, b, l);
    add_at(P, n, S + l - 2, n - 2, l + 2);
    add_limb_product(P, n, a[l - 1], b[k - 1], n - 2);
    add_limb_product(P, n, b[l - 1], a[k - 1], n - 2);
  }
  // The same for a²: a1² exact (mpn_sqr), twice the short product of a's
  // top l limbs and a0, and twice the one limb product a[l − 1]·a[k − 1].
  // The products a[i]·a[j] and a[j]·a[i] are both counted, so the set and
  // the bound are those of short_product. Without a split, the cross
  // products a[i]·a[j], i < j, of the high columns by rows, doubled, and the
  // squares a[i]² of columns 2i ≥ n − 3.
  static void short_square(Limb* P, const Limb* a, int n) {
    const int l = split(n, true);
    if (l == 0) {
      for (int i = 0; i < 2 * n; ++i) P[i] = 0;
      for (int i = 0; i < n - 1; ++i) {
        const int j0 = i + 1 > n - 2 - i ? i + 1 : n - 2 - i;
        P[i + n] = mpn_addmul_1(P + i + j0, a + j0, n - j0, a[i]);
      }
      mpn_lshift(P, P, 2 * n, 1);  // below 2^(128n − 1): nothing shifts out
      const int i0 = (n - 3 + 1) / 2;
      Limb D[2 * kRoom];
      for (int i = i0; i < n; ++i) mul_limbs(a[i], a[i], D[2 * (i - i0)], D[2 * (i - i0) + 1]);
      mpn_add_n(P + 2 * i0, P + 2 * i0, D, 2 * (n - i0));
      return;
    }
    const int k = n - l;
    for (int i = 0; i < 2 * l; ++i) P[i] = 0;
    mpn_sqr(P + 2 * l, a + l, k);
    Limb S[2 * kRoom + 1];
    short_product(S, a + k, a, l);
    Limb lo, hi;
    mul_limbs(a[l - 1], a[k - 1], lo, hi);
    // S·2^(64k) + lo·2^(64(n−2)) + hi·2^(64(n−1)), doubled, into P.
    S[2 * l] = mpn_add_1(S + n - 2 - k, S + n - 2 - k, 2 * l - (n - 2 - k), lo);
    S[2 * l] += mpn_add_1(S + n - 1 - k, S + n - 1 - k, 2 * l - (n - 1 - k), hi);
    // S is zero below its column l − 2 (as in short_product), column n − 2
    // here: only the limbs from there on are doubled and added.
    S[2 * l] = (S[2 * l] << 1) | (S[2 * l - 1] >> 63);
    shift_left(S + l - 2, S + l - 2, l + 2, 1, 0);
    add_at(P, n, S + l - 2, n - 2, l + 3);
  }

 private:
  int n_;
  int sh_;
  Limb ulp_;
  Limb halfHigh_, halfLow_;
  Limb keep_;
  std::int64_t emin_;
  std::uint64_t span_;
  bool fault_ = false;

  // The split of an n-limb short product into a full one of k = n − l limbs
  // and two short ones of l (short_product, short_square), 2l ≤ n − 2: from
  // kShortMulLimbs and kShortSqrLimbs on, the l of fewest instructions per
  // product and square for each n, every l from 6 to min(26, (n − 2)/2)
  // measured. Short products of kLeafLimbs to kUnrolledLimbs are the high
  // columns unrolled (leaf_product), and the fastest splits take the largest
  // such l that leaves the full product of the top limbs its Karatsuba
  // sizes: about (n − 3)/2 up to 43 limbs, 19 or 20 above (larger leaves,
  // unrolled no further, cost more). 0: no split, rows.
  static int split(int n, bool square) {
    static constexpr signed char kMul[kMaxLimbs + 1 - kShortMulLimbs] = {
        9,  10, 10, 10, 11, 12, 12, 12, 13, 14, 14, 14, 15, 16, 16, 16, 17, 18, 18, 18, 19, 20,
        20, 16, 17, 18, 19, 20, 19, 20, 19, 20, 19, 20, 19, 20, 19, 20, 19, 20, 20, 20, 19, 20};
    static constexpr signed char kSqr[kMaxLimbs + 1 - kShortSqrLimbs] = {
        9,  10, 10, 11, 10, 11, 12, 13, 12, 14, 14, 15, 14, 16, 16, 17, 16, 17, 18, 19, 18, 19,
        20, 20, 20, 20, 20, 20, 20, 20, 20, 20, 20, 20, 20, 20, 19, 20, 20, 20, 20, 20, 20, 20};
    if (square) return n < kShortSqrLimbs ? 0 : kSqr[n - kShortSqrLimbs];
    return n < kShortMulLimbs ? 0 : kMul[n - kShortMulLimbs];
  }
  // P[0, 2n) ← the high columns of a·b, as unrolled<false>, for n from
  // kLeafLimbs to kUnrolledLimbs (none in sanitizer builds); false for other
  // n, P untouched.
  static constexpr int kLeafLimbs = PV_FW_FORCE_INLINE ? 9 : kUnrolledLimbs + 1;
  template <int N = kLeafLimbs>
  static bool leaf_product(Limb* P, const Limb* a, const Limb* b, int n) {
    if constexpr (N > kUnrolledLimbs) {
      return false;
    } else {
      if (n != N) return leaf_product<N + 1>(P, a, b, n);
      high_columns<false, N>(P, a, b);
      return true;
    }
  }

  Limb* top(Num& x) const { return x.m + kRoom - n_; }
  const Limb* top(const Num& x) const { return x.m + kRoom - n_; }

  // P[at, 2n) += S[0, len); the sum stays below 2^(128n), so no carry leaves.
  // The carry stops at the first limb it does not overflow.
  static void add_at(Limb* P, int n, const Limb* S, int at, int len) {
    Limb c = mpn_add_n(P + at, P + at, S, len);
    for (int i = at + len; c != 0 && i < 2 * n; ++i) c = ++P[i] == 0;
  }
  static void add_limb_product(Limb* P, int n, Limb x, Limb y, int at) {
    Limb lo, hi;
    mul_limbs(x, y, lo, hi);
    unsigned char c = addc(0, P[at], lo, P[at]);
    c = addc(c, P[at + 1], hi, P[at + 1]);
    for (int i = at + 2; c != 0 && i < 2 * n; ++i) c = ++P[i] == 0;
  }

  void set_zero(Num& r, bool neg) const {
    Limb* m = top(r);
    for (int i = 0; i < n_; ++i) m[i] = 0;
    r.e = 0;
    r.neg = neg;
  }
  void copy(Num& r, const Num& a) const {
    if (&r == &a) return;
    const Limb* x = top(a);
    Limb* m = top(r);
    for (int i = 0; i < n_; ++i) m[i] = x[i];
    r.e = a.e;
    r.neg = a.neg;
  }

  // The exponent e checked against [emin, emax], clamped on a fault.
  std::int64_t checked(std::int64_t e) {
    if (__builtin_expect(static_cast<std::uint64_t>(e) - static_cast<std::uint64_t>(emin_) > span_, 0)) {
      fault_ = true;
      return e < emin_ ? emin_ : static_cast<std::int64_t>(emin_ + span_);
    }
    return e;
  }

  void scale(Num& r, const Num& a, int by) {
    copy(r, a);
    if (a.zero()) return;
    r.e = checked(a.e + by);
  }

  static int compare_magnitude(const Num& a, const Num& b) {
    if (a.e != b.e) return a.e < b.e ? -1 : 1;
    for (int i = kRoom - 1; i >= 0; --i) {
      if (a.m[i] != b.m[i]) return a.m[i] < b.m[i] ? -1 : 1;
    }
    return 0;
  }


  // Short constants fill only the top limb: the exact product is n limb
  // products, P[n − 1, 2n); the limbs below would be zero and are not
  // written. False where neither operand is that short.
  bool by_short_operand(Limb* P, const Limb* a, const Limb* b) const {
    const Limb* x = a;
    Limb s = b[n_ - 1];
    if (!only_top_limb(b)) {
      if (!only_top_limb(a)) return false;
      x = b;
      s = a[n_ - 1];
    }
    P[2 * n_ - 1] = mpn_mul_1(P + n_ - 1, x, n_, s);
    return true;
  }
  bool only_top_limb(const Limb* x) const {
    Limb low = 0;
    for (int i = 0; i < n_ - 1; ++i) low |= x[i];
    return low == 0;
  }

  // r ← RN(P) from a short product T in P, where T decides it; false, with
  // r and the fault flag untouched, where not. T ≤ P < T + δ, δ =
  // 2n·2^(64(n−1)) (short_product). RN is constant between consecutive
  // rounding boundaries, the multiples of H, half a unit in the last place
  // (ties and representable numbers alike, powers of two among them). So
  // RN(P) = RN(T) where T lies strictly above a multiple of H by R, with
  // R + δ < H: then P lies strictly between the same two multiples. In the
  // window of T (as in finish_product: the limbs from n − 1 up, shifted left by
  // s ∈ {0, 1} to normalise), δ·2^s ≤ 4n ≤ 256 units of the guard limb g,
  // and R is the bits of the window below the rounding bit plus a fraction
  // of a unit from the limbs below g: g & halfLow_ in g (all of it, or all
  // but the rounding bit when the last kept bit is the lowest of the limb
  // above) and, above it, the bits of that limb under the rounding bit. So
  // 1 ≤ g & halfLow_ ≤ halfLow_ − 512 gives R > 0 and R + δ < H, whatever
  // the limbs below g hold: they are not read. Nor do they change RN(T): with
  // bits set below the rounding bit, T rounds up exactly when the rounding
  // bit is set, sticky bit or not. It fails for about 2^-54 of random
  // products; the full product then decides.
  bool decided(Num& r, const Limb* T, std::int64_t e, bool neg) {
    const int n = n_;
    const bool shift = (T[2 * n - 1] >> 63) == 0;
    const Limb g = shift ? (T[n - 1] << 1) | (T[n - 2] >> 63) : T[n - 1];
    const Limb below = g & halfLow_;
    if (__builtin_expect(below == 0 || below > halfLow_ - 512, 0)) return false;
    window_into(r, T, shift);
    round_into(r, g, e - shift, neg);
    return true;
  }

  // The window of the 2n-limb product P, as in Arith<N>::finish_product:
  // one left shift at most normalises P; the top n limbs are then the
  // significand candidate, the next the guard limb, and the rest folds into
  // the guard limb's lowest bit. guard() gives the guard limb alone.
  Limb guard(const Limb* P) const {
    const int n = n_;
    const bool shift = (P[2 * n - 1] >> 63) == 0;
    Limb below = shift ? P[n - 2] << 1 : P[n - 2];
    for (int i = 0; i < n - 2; ++i) below |= P[i];
    const Limb g = shift ? (P[n - 1] << 1) | (P[n - 2] >> 63) : P[n - 1];
    return g | (below != 0);
  }
  void finish_product(Num& r, const Limb* P, std::int64_t e, bool neg) {
    const Limb g = guard(P);
    const bool shift = (P[2 * n_ - 1] >> 63) == 0;
    window_into(r, P, shift);
    round_into(r, g, e - shift, neg);
  }
  // r's limbs ← the significand candidate of P: its top n limbs, shifted
  // left by one bit with shift.
  void window_into(Num& r, const Limb* P, bool shift) const {
    const int n = n_;
    Limb* m = top(r);
    if (shift) {
      shift_left(m, P + n, n, 1, P[n - 1]);
    } else {
      for (int i = 0; i < n; ++i) m[i] = P[n + i];
    }
  }

  // r ← the window (g, r's n limbs) rounded at p bits, as Arith<N>::round,
  // in place: r's limbs hold the significand candidate, top bit set, g the
  // guard limb with the sticky bit in its lowest.
  void round_into(Num& r, Limb g, std::int64_t e, bool neg) {
    const int n = n_;
    Limb* m = top(r);
    const unsigned char odd = (m[0] & ulp_) != 0;
    unsigned char c = addc(odd, g, halfLow_, g);
    c = addc(c, m[0], halfHigh_, m[0]);
    m[0] &= keep_;
    if (__builtin_expect(c, 0)) {
      if (mpn_add_1(m + 1, m + 1, n - 1, 1)) {  // all ones: the next power of two
        m[n - 1] = Limb{1} << 63;
        ++e;
      }
    }
    r.e = checked(e);
    r.neg = neg;
  }
  // The same from a window W[0, n] held apart.
  void round_into(Num& r, const Limb* W, std::int64_t e, bool neg) {
    Limb* m = top(r);
    for (int i = 0; i < n_; ++i) m[i] = W[i + 1];
    round_into(r, W[0], e, neg);
  }

  // As Arith<N>'s: the carry chains of x86-64.
  // m ← the top n limbs of (W, low)·2^z: W shifted left by 0 < z < 64, the
  // top bits of low shifted in; W's top z bits are zero. m may be W. Four
  // limbs a turn, one double shift each: about four instructions a limb
  // where GMP's generic loops take seven.
  static void shift_left(Limb* m, const Limb* W, int n, unsigned z, Limb low) {
    Limb hi = W[n - 1];
    int i = n - 1;
    for (; i >= 4; i -= 4) {
      const Limb u = W[i - 1], v = W[i - 2], w = W[i - 3], x = W[i - 4];
      m[i] = shl2(hi, u, z);
      m[i - 1] = shl2(u, v, z);
      m[i - 2] = shl2(v, w, z);
      m[i - 3] = shl2(w, x, z);
      hi = x;
    }
    for (; i >= 1; --i) {
      const Limb u = W[i - 1];
      m[i] = shl2(hi, u, z);
      hi = u;
    }
    m[0] = shl2(hi, low, z);
  }
  // m ← W / 2^s for 0 < s < 64, returning the bits shifted out at the top of
  // a limb, as mpn_rshift; m may be W.
  static Limb shift_right(Limb* m, const Limb* W, int n, unsigned s) {
    const Limb out = W[0] << (64 - s);
    Limb lo = W[0];
    int i = 0;
    for (; i + 4 < n; i += 4) {
      const Limb u = W[i + 1], v = W[i + 2], w = W[i + 3], x = W[i + 4];
      m[i] = shr2(u, lo, s);
      m[i + 1] = shr2(v, u, s);
      m[i + 2] = shr2(w, v, s);
      m[i + 3] = shr2(x, w, s);
      lo = x;
    }
    for (; i + 1 < n; ++i) {
      const Limb u = W[i + 1];
      m[i] = shr2(u, lo, s);
      lo = u;
    }
    m[n - 1] = lo >> s;
    return out;
  }

  // r ← a + b with b's sign taken as bneg: nonzero operands whose exponents
  // differ by less than 64 and whose difference keeps a nonzero top limb
  // here, in a shift, an addition or subtraction and a normalising shift
  // over the limbs, as Arith<N>::sum (whose comments hold the arguments);
  // everything else in sum_general.
  void sum(Num& r, const Num& a, const Num& b, bool bneg) {
    const int n = n_;
    const bool swap = a.e < b.e;
    const Num& x = swap ? b : a;
    const Num& y = swap ? a : b;
    bool neg = swap ? bneg : a.neg;
    const std::uint64_t d = static_cast<std::uint64_t>(x.e) - static_cast<std::uint64_t>(y.e);
    if (__builtin_expect(((a.m[kRoom - 1] & b.m[kRoom - 1]) >> 63) == 0 || d >= 64, 0)) {
      sum_general(r, a, b, bneg);
      return;
    }
    const unsigned s = static_cast<unsigned>(d);
    const Limb* xm = top(x);
    const Limb* ym = top(y);
    Limb W[kRoom + 1];
    std::int64_t e = x.e;
    if (a.neg == bneg) {
      // Into r's limbs directly (mpn_add_n allows r to be x or y), the guard
      // limb apart.
      Limb* m = top(r);
      Limb g = 0;
      Limb c;
      if (s == 0) {
        c = mpn_add_n(m, xm, ym, n);
      } else {
        g = shift_right(W, ym, n, s);
        c = mpn_add_n(m, xm, W, n);
      }
      if (c) {
        // One bit more: shift right. The bit shifted out of g is 0, since
        // for d < 64 y's last bit lands at least one bit above g's lowest.
        g = (g >> 1) | (m[0] << 63);
        shift_right(m, m, n, 1);
        m[n - 1] |= Limb{1} << 63;
        ++e;
      }
      round_into(r, g, e, neg);
      return;
    }
    // The difference's n limbs in W (mpn_sub_n), its guard limb in g: r is
    // written only once the difference keeps a nonzero top limb.
    Limb g = 0;
    if (s == 0) {
      const Limb* hi = xm;
      const Limb* lo = ym;
      for (int i = n - 1; i >= 0; --i) {
        if (xm[i] != ym[i]) {
          if (xm[i] < ym[i]) {
            hi = ym, lo = xm;
            neg = !neg;
          }
          break;
        }
      }
      mpn_sub_n(W, hi, lo, n);  // zero for equal magnitudes, to sum_general
    } else {
      // y / 2^s in W, the bits shifted out at the top of the guard limb:
      // (x, 0) − (W, out) = (x − W − [out ≠ 0], −out). W + 1 does not carry
      // out, since W's top bit is clear.
      const Limb out = shift_right(W, ym, n, s);
      if (out != 0) {
        g = Limb{0} - out;
        mpn_add_1(W, W, n, 1);
      }
      mpn_sub_n(W, xm, W, n);
    }
    if (__builtin_expect(W[n - 1] == 0, 0)) {
      sum_general(r, a, b, bneg);
      return;
    }
    const unsigned z = static_cast<unsigned>(__builtin_clzll(W[n - 1]));
    Limb* m = top(r);
    if (z != 0) {
      shift_left(m, W, n, z, g);
      g <<= z;
    } else {
      for (int i = 0; i < n; ++i) m[i] = W[i];
    }
    round_into(r, g, e - z, neg);
  }

  // r ← a + b with b's sign taken as bneg, for any operands: the window of
  // n + 1 limbs and the sticky bit, as Arith<N>::sum_general.
  __attribute__((noinline, cold)) void sum_general(Num& r, const Num& a, const Num& b, bool bneg) {
    const int n = n_;
    if (b.zero()) {
      if (a.zero()) {
        set_zero(r, a.neg && bneg);
      } else {
        copy(r, a);
      }
      return;
    }
    if (a.zero()) {
      copy(r, b);
      r.neg = bneg;
      return;
    }
    const Num* x = &a;
    const Num* y = &b;
    bool xneg = a.neg, yneg = bneg;
    if (a.e < b.e) {
      x = &b, y = &a;
      xneg = bneg, yneg = a.neg;
    }
    const std::uint64_t d = static_cast<std::uint64_t>(x->e) - static_cast<std::uint64_t>(y->e);
    const bool subtract = xneg != yneg;
    if (subtract && d == 0) {
      const int c = compare_magnitude(*x, *y);
      if (c == 0) {
        set_zero(r, false);
        return;
      }
      if (c < 0) {
        const Num* t = x;
        x = y, y = t;
        xneg = !xneg;
      }
    }
    Limb W[kRoom + 1], Y[kRoom + 1];
    W[0] = 0;
    const Limb* xm = top(*x);
    for (int i = 0; i < n; ++i) W[i + 1] = xm[i];
    const bool sticky = shift_right(Y, top(*y), d);
    std::int64_t e = x->e;
    if (!subtract) {
      const Limb carry = mpn_add_n(W, W, Y, n + 1);
      W[0] |= sticky;
      if (carry) {
        // One bit more: the bit shifted out of W[0] joins the sticky bit.
        const Limb out = W[0] & 1;
        mpn_rshift(W, W, n + 1, 1);
        W[0] |= out;
        W[n] |= Limb{1} << 63;
        ++e;
      }
    } else {
      // |x| > |y|; with bits of y below the window, one more unit off and the
      // sticky bit kept (d > 64 then, see Arith<N>::sum_general).
      mpn_sub_n(W, W, Y, n + 1);
      if (sticky) mpn_sub_1(W, W, n + 1, 1);
      normalise(W, e);
      W[0] |= sticky;
    }
    round_into(r, W, e, xneg);
  }

  // Y ← (m, 0) / 2^d in n + 1 limbs; true when nonzero bits fall below.
  bool shift_right(Limb* Y, const Limb* m, std::uint64_t d) const {
    const int n = n_;
    const std::uint64_t q = d / 64;
    const unsigned s = static_cast<unsigned>(d % 64);
    if (q > static_cast<std::uint64_t>(n)) {
      for (int i = 0; i <= n; ++i) Y[i] = 0;
      return true;
    }
    Limb X[kRoom + 1];
    X[0] = 0;
    for (int i = 0; i < n; ++i) X[i + 1] = m[i];
    Limb lost = 0;
    for (std::uint64_t i = 0; i < q; ++i) lost |= X[i];
    const int len = n + 1 - static_cast<int>(q);
    if (s != 0) {
      lost |= X[q] << (64 - s);
      mpn_rshift(Y, X + q, len, s);
    } else {
      for (int i = 0; i < len; ++i) Y[i] = X[q + i];
    }
    for (int i = len; i <= n; ++i) Y[i] = 0;
    return lost != 0;
  }

  // Shifts the nonzero window left until its top bit is set.
  void normalise(Limb* W, std::int64_t& e) const {
    const int n = n_;
    int topl = n;
    while (W[topl] == 0) --topl;
    const int z = __builtin_clzll(W[topl]);
    const int q = n - topl;
    if (q == 0 && z == 0) return;
    for (int i = n; i >= 0; --i) {
      const int k = i - q;
      Limb v = 0;
      if (k >= 0) {
        v = W[k] << z;
        if (z != 0 && k >= 1) v |= W[k - 1] >> (64 - z);
      }
      W[i] = v;
    }
    e -= 64 * q + z;
  }
};

}  // namespace pv::fw

#undef PV_FW_INLINE
#undef PV_FW_COLD
