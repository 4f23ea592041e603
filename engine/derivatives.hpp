// The derivative of each map's orbit with respect to the value that varies
// over the picture: c on the c plane, the start z on the z plane. It is
// carried beside the orbit in doubles with one exponent of their own
// (Scaled), from the iterates rounded to double, and reads the kernel's
// numbers without changing one, so no count depends on it.
//
// Over the complex and the commutative hypercomplex numbers the maps are
// polynomials in one variable of a commutative algebra, so their derivative
// is an element of that algebra: d_0 = 0 on the c plane and 1 on the z plane,
// and before each step d ← f'(z)·d + δ, with δ = 1 on the c plane (∂c/∂c)
// and 0 on the z plane. The derivative along a component of the varying
// value is d times that component's unit. For the Phoenix maps the previous
// iterate y is a function of the varying value too: its derivative e starts
// at 0 and takes d's old value at each step, and
//   z ← z² + c + p·y   gives   d ← ((2·z·d) + p·e) + δ,   e ← d.
// Quaternions do not commute, and the LoopTetra2 map is no polynomial of an
// algebra: there d is the scalar running derivative of 3-D renderers, from
// the squared norm N of each pass,
//   degree 2: r ← (2·sqrt(N)·r) + δ,   degree 3: r ← (3·N·r) + δ,
//   Phoenix:  r ← ((2·sqrt(N)·r) + |p|·r_prev) + δ,   r_prev ← r,
// an estimate of the growth of the orbit's derivative, not the derivative.
//
// Every operation is one IEEE double operation rounded to nearest (the
// build compiles with -ffp-contract=off, and sqrt is IEEE's), or an exact
// scaling by a power of two, so the derivative is the same bits on every
// platform.
#pragma once

#include <cmath>
#include <cstdint>
#include <cstring>

#include "engine/wide.hpp"
#include "frame/frame.hpp"
#include "kernels/complex/mandelbrot.hpp"
#include "kernels/complex/mandelcube.hpp"
#include "kernels/complex/phoenix.hpp"
#include "kernels/hypercomplex/mandelbrothc.hpp"
#include "kernels/hypercomplex/phoenixhc.hpp"
#include "kernels/quaternion/looptetra2qtn.hpp"
#include "kernels/quaternion/mandelbrotqtn.hpp"
#include "kernels/quaternion/mandelcubeqtn.hpp"
#include "kernels/quaternion/mandelcubeqtnexactbound.hpp"
#include "kernels/quaternion/phoenixqtn.hpp"

namespace pv {

// D doubles v with one exponent e: the vector v·2^e. normalise keeps the
// largest |v_i| between 2^-64 and 2^64 by exact scalings, so that a pass's
// products, whose factors are iterates inside the escape bound, neither
// overflow nor underflow, however far the derivative grows or shrinks.
template <int D>
struct Scaled {
  double v[D] = {};
  std::int64_t e = 0;

  void normalise() {
    double top = 0;
    for (const double x : v) top = std::fabs(x) > top ? std::fabs(x) : top;
    if (!(top > 0x1p64 || (top < 0x1p-64 && top > 0)) || !std::isfinite(top)) return;
    std::uint64_t bits;
    std::memcpy(&bits, &top, sizeof bits);
    const auto k = static_cast<std::int64_t>((bits >> 52) & 0x7ff) - 1023;  // top ≥ 2^-1022 here
    const double by = power_of_two(-k);
    for (double& x : v) x *= by;
    e += k;
  }
  // 2^(e_other − e): what a vector of exponent e_other is multiplied by to
  // join this one.
  double scale_of(std::int64_t other) const { return power_of_two(other - e); }
};

namespace derivative {

// r ← x·y over the complex numbers: (xr·yr − xi·yi, xr·yi + xi·yr).
inline void complex_product(double (&r)[2], const double (&x)[2], const double (&y)[2]) {
  const double re = x[0] * y[0] - x[1] * y[1];
  r[1] = x[0] * y[1] + x[1] * y[0];
  r[0] = re;
}

// r ← x·y over the commutative hypercomplex numbers (i² = j² = −1, k² = +1,
// ij = k, ik = −j, jk = −i), the terms in the kernels' order:
//   ((x0·y0 − x1·y1) − x2·y2) + x3·y3,  ((x0·y1 + x1·y0) − x2·y3) − x3·y2,
//   ((x0·y2 − x1·y3) + x2·y0) − x3·y1,  ((x0·y3 + x1·y2) + x2·y1) + x3·y0.
inline void hypercomplex_product(double (&r)[4], const double (&x)[4], const double (&y)[4]) {
  const double r0 = ((x[0] * y[0] - x[1] * y[1]) - x[2] * y[2]) + x[3] * y[3];
  const double r1 = ((x[0] * y[1] + x[1] * y[0]) - x[2] * y[3]) - x[3] * y[2];
  const double r2 = ((x[0] * y[2] - x[1] * y[3]) + x[2] * y[0]) - x[3] * y[1];
  const double r3 = ((x[0] * y[3] + x[1] * y[2]) + x[2] * y[1]) + x[3] * y[0];
  r[0] = r0, r[1] = r1, r[2] = r2, r[3] = r3;
}

template <int D>
inline void product(double (&r)[D], const double (&x)[D], const double (&y)[D]) {
  if constexpr (D == 2) {
    complex_product(r, x, y);
  } else {
    hypercomplex_product(r, x, y);
  }
}

// d ← ((k·(z^(k−1)·d)) + p·e) + δ over an algebra of D components, k the
// map's degree (2 or 3); z^(k−1) is given as w. Without p (Phoenix false)
// the p·e term is left out.
template <int D, bool Phoenix>
struct AlgebraDerivative {
  static constexpr int kComponents = D;
  Scaled<D> d, e;
  double p[D] = {};
  bool cPlane = true;

  void reset(bool onC) {
    cPlane = onC;
    d = Scaled<D>{};
    e = Scaled<D>{};
    if (!onC) d.v[0] = 1;
  }
  void advance(const double (&w)[D], double degree) {
    double r[D];
    product(r, w, d.v);
    for (double& x : r) x *= degree;
    if constexpr (Phoenix) {
      double q[D];
      product(q, p, e.v);
      const double join = d.scale_of(e.e);
      for (int i = 0; i < D; ++i) r[i] += q[i] * join;
    }
    if (cPlane) r[0] += power_of_two(-d.e);
    e = d;
    for (int i = 0; i < D; ++i) d.v[i] = r[i];
    d.normalise();
  }
};

}  // namespace derivative

template <template <class> class K>
struct Derivative;

// z ← z² + c:  d ← (2·(z·d)) + δ.
template <>
struct Derivative<Mandelbrot> : derivative::AlgebraDerivative<2, false> {
  template <class KA, class A> void start(KA&, A&, bool onC) { reset(onC); }
  template <class KA, class A> void update(KA& k, A& a) {
    advance({a.get_d(k.zRe), a.get_d(k.zIm)}, 2);
  }
};

// z ← z³ + c:  d ← (3·(z²·d)) + δ, z² = (zRe·zRe − zIm·zIm, 2·(zRe·zIm)).
template <>
struct Derivative<MandelCube> : derivative::AlgebraDerivative<2, false> {
  template <class KA, class A> void start(KA&, A&, bool onC) { reset(onC); }
  template <class KA, class A> void update(KA& k, A& a) {
    const double zr = a.get_d(k.zRe), zi = a.get_d(k.zIm);
    advance({zr * zr - zi * zi, 2 * (zr * zi)}, 3);
  }
};

// z ← z² + c + p·y, y ← z:  d ← ((2·(z·d)) + p·e) + δ,  e ← d.
template <>
struct Derivative<Phoenix> : derivative::AlgebraDerivative<2, true> {
  template <class KA, class A> void start(KA& k, A& a, bool onC) {
    reset(onC);
    p[0] = a.get_d(k.pRe), p[1] = a.get_d(k.pIm);
  }
  template <class KA, class A> void update(KA& k, A& a) {
    advance({a.get_d(k.zRe), a.get_d(k.zIm)}, 2);
  }
};

// z ← z² + c over the commutative hypercomplex numbers:
// d ← (2·(z·d)) + δ in their product.
template <>
struct Derivative<MandelbrotHC> : derivative::AlgebraDerivative<4, false> {
  template <class KA, class A> void start(KA&, A&, bool onC) { reset(onC); }
  template <class KA, class A> void update(KA& k, A& a) {
    advance({a.get_d(k.z0), a.get_d(k.z1), a.get_d(k.z2), a.get_d(k.z3)}, 2);
  }
};

// z ← z² + c + p·y over the commutative hypercomplex numbers:
// d ← ((2·(z·d)) + p·e) + δ,  e ← d.
template <>
struct Derivative<PhoenixHC> : derivative::AlgebraDerivative<4, true> {
  template <class KA, class A> void start(KA& k, A& a, bool onC) {
    reset(onC);
    p[0] = a.get_d(k.p0), p[1] = a.get_d(k.p1), p[2] = a.get_d(k.p2), p[3] = a.get_d(k.p3);
  }
  template <class KA, class A> void update(KA& k, A& a) {
    advance({a.get_d(k.z0), a.get_d(k.z1), a.get_d(k.z2), a.get_d(k.z3)}, 2);
  }
};

namespace derivative {

// The scalar running derivative of the quaternion maps and LoopTetra2 (the
// formulas at the top of this file), from the kernel's squared norm N.
template <int Degree, bool Phoenix>
struct Running {
  static constexpr int kComponents = 1;
  Scaled<1> d, e;
  double pNorm = 0;
  bool cPlane = true;

  void reset(bool onC) {
    cPlane = onC;
    d = Scaled<1>{};
    e = Scaled<1>{};
    if (!onC) d.v[0] = 1;
  }
  void advance(double norm) {
    double r = Degree == 2 ? 2 * (std::sqrt(norm) * d.v[0]) : 3 * (norm * d.v[0]);
    if constexpr (Phoenix) r += (pNorm * e.v[0]) * d.scale_of(e.e);
    if (cPlane) r += power_of_two(-d.e);
    e = d;
    d.v[0] = r;
    d.normalise();
  }
};

}  // namespace derivative

// The maps whose norm is the four-component base's: the running derivative
// from its squared norm of the pass.
template <int Degree>
struct FourComponentRunning : derivative::Running<Degree, false> {
  template <class KA, class A> void start(KA&, A&, bool onC) { this->reset(onC); }
  template <class KA, class A> void update(KA& k, A& a) { this->advance(a.get_d(k.normSq)); }
};

template <> struct Derivative<MandelbrotQtn> : FourComponentRunning<2> {};
template <> struct Derivative<LoopTetra2Qtn> : FourComponentRunning<2> {};
template <> struct Derivative<MandelcubeQtn> : FourComponentRunning<3> {};
template <> struct Derivative<MandelcubeQtnExactBound> : FourComponentRunning<3> {};

template <>
struct Derivative<PhoenixQtn> : derivative::Running<2, true> {
  template <class KA, class A> void start(KA& k, A& a, bool onC) {
    reset(onC);
    pNorm = a.get_d(k.pNorm);
  }
  template <class KA, class A> void update(KA& k, A& a) { advance(a.get_d(k.n)); }
};

}  // namespace pv
