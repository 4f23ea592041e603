// The arithmetics of the escape detail (engine/detail.hpp), in which the
// orbit continues past its escape: plain double, and a double significand
// with an exponent of its own for values beyond double's range.
//
// A number is m·2^e with 1 ≤ |m| < 2, or m = ±0, ±inf or NaN with e = 0.
// Every operation is IEEE double operations on the significands, each
// rounded to nearest, and exact scalings by powers of two: no fused
// multiply-add (the build compiles with -ffp-contract=off), no math-library
// call, so the same inputs give the same bits on every platform, in the
// state every caller runs this in (round to nearest, no flush to zero). This
// is not an arithmetic the counts use: it answers for no count, only for the
// detail, and it never declines.
#pragma once

#include <cmath>
#include <cstdint>
#include <cstring>
#include <limits>
#include <utility>

namespace pv {

// 2^k as a double for any k: exact from 2^−1074 to 2^1023 (subnormal below
// 2^−1022), 0 below and +inf above.
inline double power_of_two(std::int64_t k) {
  if (k > 1023) return std::numeric_limits<double>::infinity();
  if (k < -1074) return 0;
  const std::uint64_t bits = k >= -1022 ? static_cast<std::uint64_t>(k + 1023) << 52
                                        : std::uint64_t{1} << (k + 1074);
  double d;
  std::memcpy(&d, &bits, sizeof d);
  return d;
}

struct WideNum {
  double m = 0;
  std::int64_t e = 0;
};

class WideArith {
 public:
  using Num = WideNum;
  using Ref = WideNum&;
  using CRef = const WideNum&;
  static constexpr bool kExact = false;

  WideArith() = default;
  explicit WideArith(long) {}

  template <class... X> static void init(X&... x) { ((x = WideNum{}), ...); }
  template <class... X> static void clear(X&...) {}

  // m·2^e for a double m of any magnitude.
  static Num make(double m, std::int64_t e) {
    if (m == 0 || !std::isfinite(m)) return {m, 0};
    std::uint64_t bits;
    std::memcpy(&bits, &m, sizeof bits);
    int biased = static_cast<int>((bits >> 52) & 0x7ff);
    if (biased == 0) {  // subnormal: scaled into the normal range, exactly
      m *= 0x1p64;
      e -= 64;
      std::memcpy(&bits, &m, sizeof bits);
      biased = static_cast<int>((bits >> 52) & 0x7ff);
    }
    bits = (bits & ~(std::uint64_t{0x7ff} << 52)) | (std::uint64_t{1023} << 52);
    std::memcpy(&m, &bits, sizeof bits);
    return {m, e + (biased - 1023)};
  }
  static void set(Num& x, double v) { x = make(v, 0); }
  static void set_d(Num& x, double d) { x = make(d, 0); }
  // d·2^e as get_d_2exp gives it.
  static Num from_2exp(double d, long e) { return make(d, e); }

  // m·2^e rounded to a double: ±inf beyond its range, 0 far below it.
  static double get_d(const Num& a) {
    if (!regular(a)) return a.m;
    if (a.e > 1023) return a.m * std::numeric_limits<double>::infinity();
    if (a.e >= -1022) return a.m * power_of_two(a.e);
    return scaled(a.m, a.e);
  }

  // m·2^k for |m| < 2 and k ≤ 0: exact down to the smallest normal number,
  // below it rounded once to nearest, and 0 far below.
  static double scaled(double m, std::int64_t k) {
    if (k >= -1022) return m * power_of_two(k);
    if (k < -1080) return m * 0.0;
    return (m * power_of_two(-1022)) * power_of_two(k + 1022);
  }

  static void copy(Num& x, const Num& a) { x = a; }
  static void swap(Num& x, Num& y) { std::swap(x, y); }

  static void add(Num& x, const Num& a, const Num& b) { x = sum(a, b); }
  static void sub(Num& x, const Num& a, const Num& b) { x = sum(a, {-b.m, b.e}); }
  static void mul(Num& x, const Num& a, const Num& b) {
    if (!regular(a) || !regular(b)) {
      x = {a.m * b.m, 0};
    } else {
      x = make(a.m * b.m, a.e + b.e);
    }
  }
  static void sqr(Num& x, const Num& a) { mul(x, a, a); }
  static void twice(Num& x, const Num& a) {
    if (regular(a)) {
      x = {a.m, a.e + 1};
    } else {
      x = {a.m * 2, 0};
    }
  }
  // The root of the significand, one IEEE square root, after making the
  // exponent even.
  static void sqrt(Num& x, const Num& a) {
    if (!regular(a) || a.m < 0) {
      x = {a.m < 0 || std::isnan(a.m) ? std::numeric_limits<double>::quiet_NaN() : a.m, 0};
      return;
    }
    const bool odd = (a.e & 1) != 0;
    x = make(std::sqrt(odd ? a.m * 2 : a.m), (a.e - (odd ? 1 : 0)) / 2);
  }

  static bool greater(const Num& a, const Num& b) {
    if (std::isnan(a.m) || std::isnan(b.m)) return false;
    if (!regular(a) || !regular(b) || (a.m < 0) != (b.m < 0)) return a.m > b.m;
    if (a.e != b.e) return a.m > 0 ? a.e > b.e : a.e < b.e;
    return a.m > b.m;
  }
  static bool is_number(const Num& a) { return std::isfinite(a.m); }
  static constexpr bool fault() { return false; }

 private:
  static bool regular(const Num& a) { return a.m != 0 && std::isfinite(a.m); }

  // The larger exponent first. An operand more than 64 binades below the
  // other is less than 2^-64 of it, far below half its last place, so the
  // rounded sum is the larger operand; otherwise the scaling is exact.
  static Num sum(Num a, Num b) {
    if (!std::isfinite(a.m) || !std::isfinite(b.m)) return {a.m + b.m, 0};
    if (a.m == 0) return b.m == 0 ? Num{a.m + b.m, 0} : b;
    if (b.m == 0) return a;
    if (a.e < b.e) std::swap(a, b);
    const std::int64_t d = a.e - b.e;
    if (d > 64) return a;
    return make(a.m + b.m * power_of_two(-d), a.e);
  }
};

// x of arithmetic A rounded to a 53-bit significand, in the wide format.
template <class A, class X>
inline WideNum to_wide(A& a, const X& x) {
  long e = 0;
  const double d = a.get_d_2exp(x, &e);
  return WideArith::from_2exp(d, e);
}

// Plain IEEE double, each operation rounded to nearest: the arithmetic the
// orbit continues in past its escape where every value it starts from is a
// moderate double, which is nearly always. Like WideArith it answers for no
// count.
class Doubles {
 public:
  using Num = double;
  using Ref = double&;
  using CRef = double;
  static constexpr bool kExact = false;

  template <class... X> static void init(X&... x) { ((x = 0), ...); }
  template <class... X> static void clear(X&...) {}
  static void set(double& x, double v) { x = v; }
  static double get_d(double a) { return a; }
  static void copy(double& x, double a) { x = a; }
  static void swap(double& x, double& y) { std::swap(x, y); }
  static void add(double& x, double a, double b) { x = a + b; }
  static void sub(double& x, double a, double b) { x = a - b; }
  static void mul(double& x, double a, double b) { x = a * b; }
  static void sqr(double& x, double a) { x = a * a; }
  static void twice(double& x, double a) { x = a * 2; }
  static bool greater(double a, double b) { return a > b; }
  static bool is_number(double a) { return std::isfinite(a); }
  static constexpr bool fault() { return false; }
};

}  // namespace pv
