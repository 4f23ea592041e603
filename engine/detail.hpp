// The escape detail of one pixel: what continuous colouring, distance
// estimation and shading need beyond the count. It watches the kernel's own
// loop (frame/frame.hpp's observer) and changes nothing in it, so the count
// is the loop's, the first pass past the map's own bound.
//
// - Before every step it advances the orbit's derivative
//   (engine/derivatives.hpp) from the iterate rounded to double.
// - At the escape it takes every number of the kernel over into double (or,
//   where a value is too large for that, into the wide format of
//   engine/wide.hpp) and runs the same kernel's steps and passes there,
//   carrying the derivative on, until the squared norm exceeds 2^32 times
//   the escape bound (|z| ≥ 2^16 at least, where the continuous count
//   n − log_d(log2|z_n| / 16) has no visible seam), or for at most
//   kMaxContinuation passes.
//
// What is computed is chosen per job run (kDetail* flags): the continuation
// always; the derivative, which costs a few double operations a pass, only
// when asked for; and the period of a repeating orbit, which costs passes
// beyond the cycle check's match, only when asked for.
//
// Written per pixel, kDetailStride doubles:
//   [0]       passes after the escape pass, m (NaN: no escape; then [1] is
//             the period of the cycle the cycle check found when the count
//             is the cap, 0 where none was found or not asked for, and the
//             rest NaN)
//   [1]       exponent E of z at pass N + m, [2..5] its components · 2^-E
//   [6]       exponent F of the derivative, [7..10] its components · 2^-F
//             (2 for the complex maps, 4 for the hypercomplex ones, 1 for
//             the running derivative of the quaternion maps; the rest 0)
//   [11]      exponent G of the map's escape bound B, [12] B · 2^-G, whose
//             radius sqrt(B) normalises the continuous count
// Without the derivative, [6..10] are NaN.
// Every value is computed in IEEE double operations alone, each rounded to
// nearest, from the kernel's values rounded to double, which are the same on
// every path and platform, so the detail is the same bytes everywhere;
// logarithms are left to the caller.
#pragma once

#include <cstddef>
#include <cstdint>
#include <limits>
#include <tuple>
#include <type_traits>

#include "engine/derivatives.hpp"
#include "engine/wide.hpp"
#include "frame/frame.hpp"

namespace pv {

inline constexpr std::size_t kDetailStride = 13;
// What a run computes beyond the continuation.
inline constexpr unsigned kDetailDerivative = 1;
inline constexpr unsigned kDetailPeriod = 2;
inline constexpr int kMaxContinuation = 64;
// The continuation ends where |z|² > kContinuationFactor · B.
inline constexpr double kContinuationFactor = 0x1p32;

// Writes an exponent and the components scaled by it: the largest exponent
// among wide numbers.
inline void write_scaled(double* out, const WideNum* x, int n) {
  std::int64_t top = std::numeric_limits<std::int64_t>::min();
  for (int i = 0; i < n; ++i) {
    if (x[i].m != 0 && std::isfinite(x[i].m) && x[i].e > top) top = x[i].e;
  }
  if (top == std::numeric_limits<std::int64_t>::min()) top = 0;
  out[0] = static_cast<double>(top);
  for (int i = 0; i < 4; ++i) {
    if (i >= n) {
      out[1 + i] = 0;
    } else if (x[i].m != 0 && std::isfinite(x[i].m)) {
      out[1 + i] = WideArith::scaled(x[i].m, x[i].e - top);
    } else {
      out[1 + i] = x[i].m;
    }
  }
}
template <int D>
inline void write_scaled(double* out, const Scaled<D>& x) {
  out[0] = static_cast<double>(x.e);
  for (int i = 0; i < 4; ++i) out[1 + i] = i < D ? x.v[i] : 0;
}

template <template <class> class K>
class EscapeDetail {
 public:
  static constexpr int kZComponents = kStringCount<K<Mpfr>> <= 6 ? 2 : 4;

  EscapeDetail(bool cPlane, unsigned what)
      : cPlane_(cPlane), derivativeOn_((what & kDetailDerivative) != 0),
        periodOn_((what & kDetailPeriod) != 0) {}

  template <class KA, class A> void start(KA& k, A& a) {
    escapedAt_ = -1;
    period_ = 0;
    if (derivativeOn_) derivative_.start(k, a, cPlane_);
  }
  template <class KA, class A> PV_ALWAYS_INLINE void before_step(KA& k, A& a) {
    if (derivativeOn_) derivative_.update(k, a);
  }

  // The state equals the checkpoint saved `passes` passes before: the orbit
  // has settled on an exact cycle whose length divides `passes`. Its period
  // as a picture shows it is that of the attracting cycle, which the exact
  // one can exceed by a factor (near a fixed point, rounding may alternate
  // between neighbouring values): the least number of further passes after
  // which every number of the state lies within 2^-24 of its size of where
  // it is now. The exact cycle's length satisfies that, so it is found
  // within `passes`. Those passes repeat passes the loop ran without
  // escaping, value for value, so they raise no flag or fault the loop has
  // not, and the loop returns the cap whatever they do to the state; the
  // flags of the double comparisons are dropped (NearestDoubles).
  template <class KA, class A, class C, class St>
  void repeated(KA& k, A& a, const C&, const St& state, std::int64_t passes) {
    if (!periodOn_) return;
    const NearestDoubles nearest;
    constexpr std::size_t n = std::tuple_size_v<St>;
    double at[n];
    double size = 0;
    for (std::size_t i = 0; i < n; ++i) {
      at[i] = a.get_d(*state[i]);
      size = std::fmax(size, std::fabs(at[i]));
    }
    const double tolerance = 0x1p-24 * size;
    for (std::int64_t p = 1; p <= passes; ++p) {
      k.escapes(a);
      k.step(a);
      double apart = 0;
      for (std::size_t i = 0; i < n; ++i) apart = std::fmax(apart, std::fabs(a.get_d(*state[i]) - at[i]));
      if (apart <= tolerance) {
        period_ = p;
        return;
      }
    }
  }

  // The flags the continuation raises are not the kernel's: NearestDoubles
  // gives back the state as the loop had it, flags included.
  template <class KA, class A> void escaped(KA& k, A& a, Count pass) {
    escapedAt_ = pass;
    const NearestDoubles nearest;
    bound_ = to_wide(a, k.escape_bound());
    if (moderate(k, a)) {
      continue_in<Doubles>(k, a, [&a](const auto& x) { return a.get_d(x); });
    } else {
      continue_in<WideArith>(k, a, [&a](const auto& x) { return to_wide(a, x); });
    }
  }

  // The pass of the escape that the last run of the loop saw; −1 if none.
  Count escaped_at() const { return escapedAt_; }

  // Whether the iterate, the parameters and the bound are doubles far inside
  // double's range, so that the continuation, whose values stay below
  // 2^32·B to the power of the degree, cannot leave it.
  template <class KA, class A> static bool moderate(KA& k, A& a) {
    const auto fits = [&a](const auto& x) {
      const double d = a.get_d(x);
      return std::isfinite(d) && std::fabs(d) < 0x1p400;
    };
    for (auto* x : k.inputs()) {
      if (!fits(*x)) return false;
    }
    for (auto* x : k.state()) {
      if (!fits(*x)) return false;
    }
    return fits(k.escape_bound());
  }

  // Every number of the kernel taken over into arithmetic W, then its own
  // passes and steps until |z|² > kContinuationFactor·B, the derivative
  // carried on.
  template <class W, class KA, class A, class Convert>
  void continue_in(KA& k, A&, const Convert& convert) {
    W w;
    K<W> kw;
    k.numbers([&](auto&... x) { kw.numbers([&](auto&... y) { ((y = convert(x)), ...); }); });
    Num<W> limit;
    w.mul(limit, kw.escape_bound(), convert_power<W>());
    int m = 0;
    while (m < kMaxContinuation && w.is_number(kw.squared_norm()) &&
           !w.greater(kw.squared_norm(), limit)) {
      if (derivativeOn_) derivative_.update(kw, w);
      kw.step(w);
      ++m;
      kw.escapes(w);
    }
    passesAfter_ = m;
    const auto state = kw.state();
    for (int i = 0; i < kZComponents; ++i) {
      if constexpr (std::is_same_v<W, Doubles>) {
        z_[i] = WideNum{*state[i], 0};
        zPlain_ = true;
      } else {
        z_[i] = *state[i];
        zPlain_ = false;
      }
    }
  }
  template <class W> static Num<W> convert_power() {
    if constexpr (std::is_same_v<W, Doubles>) {
      return kContinuationFactor;
    } else {
      return WideArith::make(kContinuationFactor, 0);
    }
  }

  // The detail of a pixel whose loop gave count at the cap: that of the
  // last escape when the count is its pass, otherwise NaN and the period.
  void write(double* out, Count count, Count maxIterations) const {
    constexpr double nan = std::numeric_limits<double>::quiet_NaN();
    if (escapedAt_ < 0 || escapedAt_ != count) {
      for (std::size_t i = 0; i < kDetailStride; ++i) out[i] = nan;
      out[1] = count == maxIterations && count >= 0 ? static_cast<double>(period_) : 0;
      return;
    }
    out[0] = passesAfter_;
    if (zPlain_) {
      out[1] = 0;
      for (int i = 0; i < 4; ++i) out[2 + i] = i < kZComponents ? z_[i].m : 0;
    } else {
      write_scaled(out + 1, z_, kZComponents);
    }
    if (derivativeOn_) {
      write_scaled(out + 6, derivative_.d);
    } else {
      for (int i = 6; i <= 10; ++i) out[i] = nan;
    }
    out[11] = static_cast<double>(bound_.e);
    out[12] = bound_.m;
  }

 private:
  bool cPlane_;
  bool derivativeOn_;
  bool periodOn_;
  Count escapedAt_ = -1;
  std::int64_t period_ = 0;
  int passesAfter_ = 0;
  bool zPlain_ = true;  // z_ holds doubles (m), not wide numbers
  WideNum z_[4];
  WideNum bound_;
  Derivative<K> derivative_;
};

}  // namespace pv
