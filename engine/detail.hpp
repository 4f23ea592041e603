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
// Written per pixel, kDetailStride doubles:
//   [0]       passes after the escape pass, m (NaN: no escape)
//   [1]       exponent E of z at pass N + m, [2..5] its components · 2^-E
//   [6]       exponent F of the derivative, [7..10] its components · 2^-F
//             (2 for the complex maps, 4 for the hypercomplex ones, 1 for
//             the running derivative of the quaternion maps; the rest 0)
//   [11]      exponent G of the map's escape bound B, [12] B · 2^-G, whose
//             radius sqrt(B) normalises the continuous count
// Every value is computed in IEEE double operations alone, each rounded to
// nearest, from the kernel's values rounded to double, which are the same on
// every path and platform, so the detail is the same bytes everywhere;
// logarithms are left to the caller.
#pragma once

#include <cstddef>
#include <cstdint>
#include <limits>
#include <type_traits>

#include "engine/derivatives.hpp"
#include "engine/wide.hpp"
#include "frame/frame.hpp"

namespace pv {

inline constexpr std::size_t kDetailStride = 13;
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

  explicit EscapeDetail(bool cPlane) : cPlane_(cPlane) {}

  template <class KA, class A> void start(KA& k, A& a) {
    escapedAt_ = -1;
    derivative_.start(k, a, cPlane_);
  }
  template <class KA, class A> PV_ALWAYS_INLINE void before_step(KA& k, A& a) {
    derivative_.update(k, a);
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
      derivative_.update(kw, w);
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

  // The detail of the last escape, or NaN throughout when there was none.
  void write(double* out) const {
    if (escapedAt_ < 0) {
      for (std::size_t i = 0; i < kDetailStride; ++i) out[i] = std::numeric_limits<double>::quiet_NaN();
      return;
    }
    out[0] = passesAfter_;
    if (zPlain_) {
      out[1] = 0;
      for (int i = 0; i < 4; ++i) out[2 + i] = i < kZComponents ? z_[i].m : 0;
    } else {
      write_scaled(out + 1, z_, kZComponents);
    }
    write_scaled(out + 6, derivative_.d);
    out[11] = static_cast<double>(bound_.e);
    out[12] = bound_.m;
  }

 private:
  bool cPlane_;
  Count escapedAt_ = -1;
  int passesAfter_ = 0;
  bool zPlain_ = true;  // z_ holds doubles (m), not wide numbers
  WideNum z_[4];
  WideNum bound_;
  Derivative<K> derivative_;
};

}  // namespace pv
