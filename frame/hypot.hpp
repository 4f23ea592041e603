// hypot in the hardware formats (double, 53-bit significand; x87 long
// double, 64-bit), correctly rounded to nearest-even, or undecided.
//
// Every operation below is one rounding to nearest in T: SSE for double,
// the x87 unit with its precision control at 64 bits (FpState) for long
// double, no contraction into fused operations (-ffp-contract=off).
//
// Why the result is the correctly rounded one (p the format's precision,
// u = 2^-p, h = ⌈p/2⌉, |a| ≥ |b| > 0, x = sqrt(a² + b²) exact):
// - Far apart (|b| ≤ |a|·2^−h ≤ |a|·2^(−p/2)): with |a| ∈ [2^e, 2^(e+1)),
//   0 < x − |a| = b²/(x + |a|) < b²/(2|a|) ≤ |a|·2^−(p+1) < 2^(e−p) =
//   ulp(|a|)/2, so x rounds to |a|.
// - Otherwise the operands are scaled by a power of two into the window W
//   of kRange (exact: the smaller one stays normal), and the result back
//   (exact unless it overflows, which is flagged). For A ∈ W and
//   A·2^−h < B ≤ A every intermediate below is zero or a normal number
//   (they are at most 4A², and multiples of ulp(B)² or ulp(r0)², both at
//   least A²·2^−2(h+p), or such a multiple over 2r0), so every operation
//   rounds with relative error at most u and the error-free ones are exact.
// - A² = P1 + E1, B² = P2 + E2 exactly (Dekker's product with Veltkamp's
//   splitting, exact in binary at every precision), sh + sl = P1 + P2
//   exactly (Fast2Sum, P1 ≥ P2) and t = (sl + E1) + E2 rounded, so
//   X = A² + B² = sh + t + η with |η| ≤ 4.01u²sh. With r0 = sqrt(sh)
//   rounded and r0² = Q + F exactly, sh − Q is exact (Sterbenz) and
//   rl = ((sh − Q − F) + t)/(2r0) is one Newton step on ρ = X − r0²,
//   |ρ| ≤ 4.02u·sh. Its errors: the residual's two roundings and η,
//   ≤ 10.1u²sh, over 2r0; the division's, ≤ 2.03u²r0; the step's own,
//   ≤ (ρ/r0²)²/8·r0 ≤ 2.03u²r0. So |r0 + rl − x| < 10u²·r0 (measured: below
//   4u²·r0 on random pairs).
// - With E = 2^(6−2p)·r0 = 64u²·r0 (exact), rl ± E rounded are off by at
//   most 2.1u²r0, so r0 + (rl − E) ≤ x ≤ r0 + (rl + E) exactly, and since
//   rounding is monotone, when both sums round to the same number y, x
//   rounds to y. Otherwise (x within about E of a midpoint between
//   neighbours, ties included) the method declines, for about 2^(6−p) of
//   random operand pairs.
// Signs do not matter, and hypot(±0, b) = |b|, hypot(±0, ±0) = +0. NaN or
// infinite operands, and two subnormal ones, are declined. Only the scaling
// back can set an exception flag (overflow) besides inexact.
#pragma once

#include <cmath>
#include <limits>
#include <utility>

namespace pv {
namespace hypot_detail {

template <class T>
constexpr T two_to(int k) {
  T x = 1;
  for (; k > 0; --k) x *= 2;
  for (; k < 0; ++k) x /= 2;
  return x;
}

// The window W = [2^low, 2^high] where the method runs unscaled; operands
// above it are scaled by 2^down, those below by 2^up, into W.
template <int P> struct Range;
template <> struct Range<53> { static constexpr int low = -300, high = 480, up = 750, down = -600; };
template <> struct Range<64> {
  static constexpr int low = -8000, high = 8000, up = 12000, down = -12000;
};

// a² − fl(a²) (Dekker; Veltkamp's split into halves of at most ⌊p/2⌋ bits,
// so that every partial product is exact). p = fl(a²).
template <class T>
inline T square_error(T a, T p) {
  constexpr T split = two_to<T>((std::numeric_limits<T>::digits + 1) / 2) + 1;
  const T c = split * a;
  const T hi = c - (c - a);
  const T lo = a - hi;
  return ((hi * hi - p) + (hi * lo) * 2) + lo * lo;
}

// y ← sqrt(A² + B²) rounded, for A ∈ W and A·2^−h < B ≤ A; false when
// undecided.
template <class T>
inline bool hypot_in_window(T& y, T A, T B) {
  constexpr T kE = two_to<T>(6 - 2 * std::numeric_limits<T>::digits);
  const T P1 = A * A, P2 = B * B;
  const T sh = P1 + P2;
  const T r0 = std::sqrt(sh);
  const T sl = (P1 - sh) + P2;
  const T t = (sl + square_error(A, P1)) + square_error(B, P2);
  const T Q = r0 * r0;
  const T rl = (((sh - Q) - square_error(r0, Q)) + t) / (r0 * 2);
  const T e = r0 * kE;
  const T above = r0 + (rl + e), below = r0 + (rl - e);
  if (above != below) return false;
  y = above;
  return true;
}

}  // namespace hypot_detail

// x ← sqrt(a² + b²) rounded to nearest-even in T (double or x87 long double);
// false, x untouched, when undecided (see above). Used inside an FpState.
template <class T>
inline bool correctly_rounded_hypot(T& x, T a, T b) {
  using namespace hypot_detail;
  constexpr int p = std::numeric_limits<T>::digits;
  static_assert(p == 53 || p == 64);
  using W = Range<p>;
  constexpr T kFar = two_to<T>(-(p + 1) / 2), kLow = two_to<T>(W::low), kHigh = two_to<T>(W::high);
  if (!std::isfinite(a) || !std::isfinite(b)) return false;
  a = std::fabs(a);
  b = std::fabs(b);
  if (a < b) std::swap(a, b);
  if (b == 0) {
    x = a;
    return true;
  }
  if (a >= kLow && a <= kHigh) {
    if (b <= a * kFar) {
      x = a;
      return true;
    }
    return hypot_in_window(x, a, b);
  }
  T y;
  if (a > kHigh) {
    if (b <= a * kFar) {
      x = a;
      return true;
    }
    constexpr T down = two_to<T>(W::down), back = two_to<T>(-W::down);
    if (!hypot_in_window(y, a * down, b * down)) return false;
    x = y * back;
    return true;
  }
  if (a < std::numeric_limits<T>::min()) return false;
  constexpr T up = two_to<T>(W::up), back = two_to<T>(-W::up);
  const T A = a * up, B = b * up;
  if (B <= A * kFar) {
    x = a;
    return true;
  }
  if (!hypot_in_window(y, A, B)) return false;
  x = y * back;
  return true;
}

}  // namespace pv
