// The fixed-width arithmetic (frame/fixed_width.hpp) as an arithmetic of the
// kernels (frame/arithmetic.hpp), for precisions of 65 to 4096 bits.
//
// The pass and step operations (add, sub, mul, sqr, twice, the comparison and
// the exchange) are the inline fixed-width ones. Everything a call does once
// (parsing, constants, the square roots, quotients and hypotenuses of the
// escape bounds, conversion to and from double) goes through MPFR on scratch
// numbers of the working precision, with exact conversions on both sides, so
// it gives MPFR's value by construction. A NaN or infinite value anywhere,
// or an exponent outside MPFR's range, faults, and the frame redoes the call
// in MPFR.
#pragma once

#include <mpfr.h>

#include <cstdint>
#include <cstring>
#include <utility>

#include "frame/arithmetic.hpp"
#include "frame/fixed_width.hpp"

// The fixed-width path for precisions of 65 to 4096 bits; the build can turn
// it off.
#ifndef PV_FIXED_WIDTH
#define PV_FIXED_WIDTH 1
#endif

namespace pv {

inline constexpr bool kFixedWidth = PV_FIXED_WIDTH != 0;

template <int N>
class FixedWidth {
 public:
  using Num = fw::Number<N>;
  using Ref = Num&;
  using CRef = const Num&;
  static constexpr bool kExact = false;

  // True for the precisions this arithmetic takes with N limbs (N = 0: with
  // any count past the typed ones).
  static constexpr bool takes(mpfr_prec_t precision) {
    if constexpr (N == fw::kRuntimeLimbs) {
      return precision > 64 * fw::kMaxTypedLimbs && precision <= fw::kMaxPrecision;
    } else {
      return precision > 64 * (N - 1) && precision <= 64 * N && precision >= fw::kMinPrecision;
    }
  }

  // The scratch numbers share one block, as every call's numbers do in MPFR.
  explicit FixedWidth(mpfr_prec_t precision) : f_(precision), scratch_(precision) {
    scratch_.init(x_, y_, r_);
  }
  ~FixedWidth() { scratch_.clear(x_, y_, r_); }
  FixedWidth(const FixedWidth&) = delete;
  FixedWidth& operator=(const FixedWidth&) = delete;

  template <class... X> inline __attribute__((always_inline)) static void init(X&... x) {
    (set_zero(x), ...);
  }
  template <class... X> static void clear(X&...) {}

  bool parse(Num& x, const char* text) {
    if (!Mpfr::parse(r_, text)) return false;
    f_.from_mpfr(x, r_);
    return true;
  }
  void set(Num& x, double v) {
    Mpfr::set(r_, v);
    f_.from_mpfr(x, r_);
  }
  void set_d(Num& x, double d) {
    Mpfr::set_d(r_, d);
    f_.from_mpfr(x, r_);
  }
  // a rounded to nearest double, ties to even, as MPFR rounds it: the top
  // 53 bits of the significand, rounded by the bit below them and whether any
  // lower bit is set; a = 0.m × 2^e lies in [2^(e−1), 2^e), so with e in
  // [−1021, 1023] the result q·2^(e−53), q ≤ 2^53, is a normal double and the
  // scaling is exact. Other exponents go through MPFR.
  double get_d(const Num& a) {
    if (a.zero()) return a.neg ? -0.0 : 0.0;
    if (a.e < -1021 || a.e > 1023) {
      fw::Arith<N>::to_mpfr(x_, a);
      return Mpfr::get_d(x_);
    }
    constexpr int L = Num::kLimbs;  // with N = 0, the zeros below the significand too
    const fw::Limb top = a.m[L - 1];
    bool sticky = false;
    for (int i = 0; i < L - 1; ++i) sticky = sticky || a.m[i] != 0;
    std::uint64_t q = top >> 11;
    const std::uint64_t below = top & 0x7ff;
    if (below > 0x400 || (below == 0x400 && (sticky || (q & 1) != 0))) ++q;
    const std::uint64_t bits = a.e - 53 >= -1022
                                   ? static_cast<std::uint64_t>(a.e - 53 + 1023) << 52
                                   : std::uint64_t{1} << (a.e - 53 + 1074);
    double scale;
    std::memcpy(&scale, &bits, sizeof scale);
    const double d = static_cast<double>(q) * scale;
    return a.neg ? -d : d;
  }
  double get_d_2exp(const Num& a, long* e) {
    fw::Arith<N>::to_mpfr(x_, a);
    return Mpfr::get_d_2exp(x_, e);
  }
  static void copy(Num& x, const Num& a) { x = a; }
  // The pass and step operations below are inlined into the kernels' steps.
  inline __attribute__((always_inline)) static void swap(Num& x, Num& y) { std::swap(x, y); }

  inline __attribute__((always_inline)) void add(Num& x, const Num& a, const Num& b) { f_.add(x, a, b); }
  inline __attribute__((always_inline)) void sub(Num& x, const Num& a, const Num& b) { f_.sub(x, a, b); }
  inline __attribute__((always_inline)) void mul(Num& x, const Num& a, const Num& b) { f_.mul(x, a, b); }
  inline __attribute__((always_inline)) void sqr(Num& x, const Num& a) { f_.sqr(x, a); }
  inline __attribute__((always_inline)) void twice(Num& x, const Num& a) { f_.twice(x, a); }
  void div(Num& x, const Num& a, const Num& b) { through_mpfr(x, a, b, mpfr_div); }
  void hypot(Num& x, const Num& a, const Num& b) { through_mpfr(x, a, b, mpfr_hypot); }
  void sqrt(Num& x, const Num& a) {
    fw::Arith<N>::to_mpfr(x_, a);
    mpfr_sqrt(r_, x_, R);
    f_.from_mpfr(x, r_);
  }

  inline __attribute__((always_inline)) static bool greater(const Num& a, const Num& b) { return fw::Arith<N>::greater(a, b); }
  // Every number held is finite; NaN and infinity fault where they arise.
  static constexpr bool is_number(const Num&) { return true; }
  static bool may_equal(const Num& a, const Num& b) { return a.e == b.e && a.neg == b.neg; }
  static bool equal(const Num& a, const Num& b) { return a.same(b); }

  bool fault() const { return f_.fault(); }

 private:
  fw::Arith<N> f_;
  Mpfr scratch_;
  mpfr_t x_, y_, r_;  // scratch for the operations that go through MPFR

  static void set_zero(Num& x) {
    for (fw::Limb& l : x.m) l = 0;
    x.e = 0;
    x.neg = false;
  }
  template <class Op>
  void through_mpfr(Num& x, const Num& a, const Num& b, Op op) {
    fw::Arith<N>::to_mpfr(x_, a);
    fw::Arith<N>::to_mpfr(y_, b);
    op(r_, x_, y_, R);
    f_.from_mpfr(x, r_);
  }
};

}  // namespace pv
