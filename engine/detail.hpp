// The escape detail of one pixel: what continuous colouring, distance
// estimation and shading need beyond the count. It watches the kernel's own
// loop (frame/frame.hpp's observer) and changes nothing in it, so the count
// is the loop's, the first pass past the map's own bound.
//
// - Before every step it advances the orbit's derivative
//   (engine/derivatives.hpp) from the iterate rounded to the wide format.
// - At the escape it takes every number of the kernel over into the wide
//   format and runs the same kernel's steps and passes there, carrying the
//   derivative on, until the squared norm exceeds 2^32 times the escape
//   bound (|z| ≥ 2^16 at least, where the continuous count
//   n − log_d(log2|z_n| / 16) has no visible seam), or for at most
//   kMaxContinuation passes.
//
// Written per pixel, kDetailStride doubles:
//   [0]       passes after the escape pass, m (NaN: no escape)
//   [1]       exponent E of z at pass N + m, [2..5] its components · 2^-E
//   [6]       exponent F of the derivative, [7..10] its components · 2^-F
//             (2 for the complex maps, 4 for the hypercomplex ones, 1 for
//             the running derivative of the quaternion maps; the rest 0)
// Every value is computed in IEEE double operations alone (engine/wide.hpp)
// from the kernel's values, which are the same on every path and platform,
// so the detail is the same bytes everywhere; logarithms are left to the
// caller.
#pragma once

#include <cstddef>
#include <cstdint>
#include <limits>

#include "engine/derivatives.hpp"
#include "engine/wide.hpp"
#include "frame/frame.hpp"

namespace pv {

inline constexpr std::size_t kDetailStride = 11;
inline constexpr int kMaxContinuation = 64;
// The continuation ends where |z|² > 2^kContinuationBits · B.
inline constexpr int kContinuationBits = 32;

// Writes the components, with the largest exponent among them, as the
// exponent and the components scaled by it.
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
      out[1 + i] = Wide::scaled(x[i].m, x[i].e - top);
    } else {
      out[1 + i] = x[i].m;
    }
  }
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

  template <class KA, class A> void escaped(KA& k, A& a, Count pass) {
    escapedAt_ = pass;
    Wide w;
    K<Wide> kw;
    k.numbers([&](auto&... x) { kw.numbers([&](auto&... y) { ((y = to_wide(a, x)), ...); }); });
    WideNum limit = kw.escape_bound();
    limit.e += kContinuationBits;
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
    for (int i = 0; i < kZComponents; ++i) z_[i] = *state[i];
  }

  // The pass of the escape that the last run of the loop saw; −1 if none.
  Count escaped_at() const { return escapedAt_; }

  // The detail of the last escape, or NaN throughout when there was none.
  void write(double* out) const {
    if (escapedAt_ < 0) {
      for (std::size_t i = 0; i < kDetailStride; ++i) out[i] = std::numeric_limits<double>::quiet_NaN();
      return;
    }
    out[0] = passesAfter_;
    write_scaled(out + 1, z_, kZComponents);
    write_scaled(out + 6, derivative_.d, Derivative<K>::kComponents);
  }

 private:
  bool cPlane_;
  Count escapedAt_ = -1;
  int passesAfter_ = 0;
  WideNum z_[4];
  Derivative<K> derivative_;
};

}  // namespace pv
