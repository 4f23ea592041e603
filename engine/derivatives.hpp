// The derivative of each map's orbit with respect to the value that varies
// over the picture: c on the c plane, the start z on the z plane. It is
// carried beside the orbit in the wide format (engine/wide.hpp), from the
// iterates rounded to it, and reads the kernel's numbers without changing
// one, so no count depends on it.
//
// Over the complex and the commutative hypercomplex numbers the maps are
// polynomials in one variable of a commutative algebra, so their derivative
// is an element of that algebra: d_0 = 0 on the c plane and 1 on the z plane,
// and before each step d ← f'(z)·d + δ, with δ = 1 on the c plane (∂c/∂c)
// and 0 on the z plane. The derivative along a component of the varying
// value is d times that component's unit. For the Phoenix maps the previous
// iterate y is a function of the varying value too: its derivative e starts
// at 0 and takes d's old value at each step, and
//   z ← z² + c + p·y   gives   d ← 2·z·d + p·e + δ,   e ← d.
// Quaternions do not commute, and the LoopTetra2 map is no polynomial of an
// algebra: there d is the scalar running derivative of 3-D renderers,
//   r ← k·|z|^(k−1)·r + δ   (k the degree; Phoenix: + |p|·r_prev),
// an estimate of the growth of the orbit's derivative, not the derivative.
#pragma once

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

// x of arithmetic A in the wide format, rounded to a 53-bit significand.
template <class A>
inline WideNum to_wide(A& a, const Num<A>& x) {
  long e = 0;
  const double d = a.get_d_2exp(x, &e);
  return Wide::from_2exp(d, e);
}
inline WideNum to_wide(Wide&, const WideNum& x) { return x; }

namespace derivative {

using W = WideNum;
inline const W kOne = Wide::make(1, 0);

// r ← x·y over the complex numbers: (xr·yr − xi·yi, xr·yi + xi·yr).
inline void complex_product(W (&r)[2], const W (&x)[2], const W (&y)[2]) {
  W t, u, v;
  Wide::mul(t, x[0], y[0]);
  Wide::mul(u, x[1], y[1]);
  Wide::sub(v, t, u);
  Wide::mul(t, x[0], y[1]);
  Wide::mul(u, x[1], y[0]);
  Wide::add(r[1], t, u);
  r[0] = v;
}

// r ← x·y over the commutative hypercomplex numbers (i² = j² = −1, k² = +1,
// ij = k, ik = −j, jk = −i), in the kernels' order of terms:
//   ((x0·y0 − x1·y1) − x2·y2) + x3·y3,  ((x0·y1 + x1·y0) − x2·y3) − x3·y2,
//   ((x0·y2 − x1·y3) + x2·y0) − x3·y1,  ((x0·y3 + x1·y2) + x2·y1) + x3·y0.
inline void hypercomplex_product(W (&r)[4], const W (&x)[4], const W (&y)[4]) {
  static constexpr int kTerm[4][4][2] = {{{0, 0}, {1, 1}, {2, 2}, {3, 3}},
                                         {{0, 1}, {1, 0}, {2, 3}, {3, 2}},
                                         {{0, 2}, {1, 3}, {2, 0}, {3, 1}},
                                         {{0, 3}, {1, 2}, {2, 1}, {3, 0}}};
  static constexpr bool kMinus[4][4] = {{false, true, true, false},
                                        {false, false, true, true},
                                        {false, true, false, true},
                                        {false, false, false, false}};
  W out[4], t;
  for (int c = 0; c < 4; ++c) {
    Wide::mul(out[c], x[kTerm[c][0][0]], y[kTerm[c][0][1]]);
    for (int j = 1; j < 4; ++j) {
      Wide::mul(t, x[kTerm[c][j][0]], y[kTerm[c][j][1]]);
      if (kMinus[c][j]) {
        Wide::sub(out[c], out[c], t);
      } else {
        Wide::add(out[c], out[c], t);
      }
    }
  }
  for (int c = 0; c < 4; ++c) r[c] = out[c];
}

// Over an algebra of D components: d ← (f'(z)·d) + δ with f'(z)·d formed by
// the map, then the Phoenix term; δ is added to the real component.
template <int D>
struct AlgebraDerivative {
  static constexpr int kComponents = D;
  W d[D], e[D], p[D];
  bool cPlane = true;

  void reset(bool onC) {
    cPlane = onC;
    for (int i = 0; i < D; ++i) {
      d[i] = onC || i != 0 ? W{} : kOne;
      e[i] = W{};
      p[i] = W{};
    }
  }
  void add_delta(W (&r)[D]) const {
    if (cPlane) Wide::add(r[0], r[0], kOne);
  }
};

}  // namespace derivative

template <template <class> class K>
struct Derivative;

// z ← z² + c:  d ← ((z·d)·2) + δ.
template <>
struct Derivative<Mandelbrot> : derivative::AlgebraDerivative<2> {
  template <class KA, class A> void start(KA&, A&, bool onC) { reset(onC); }
  template <class KA, class A> void update(KA& k, A& a) {
    const WideNum z[2] = {to_wide(a, k.zRe), to_wide(a, k.zIm)};
    WideNum r[2];
    derivative::complex_product(r, z, d);
    Wide::twice(r[0], r[0]);
    Wide::twice(r[1], r[1]);
    add_delta(r);
    d[0] = r[0], d[1] = r[1];
  }
};

// z ← z³ + c:  d ← ((z²·d)·3) + δ, z² = (zRe² − zIm², (zRe·zIm)·2).
template <>
struct Derivative<MandelCube> : derivative::AlgebraDerivative<2> {
  template <class KA, class A> void start(KA&, A&, bool onC) { reset(onC); }
  template <class KA, class A> void update(KA& k, A& a) {
    const WideNum zr = to_wide(a, k.zRe), zi = to_wide(a, k.zIm);
    WideNum s[2], t, r[2];
    Wide::sqr(s[0], zr);
    Wide::sqr(t, zi);
    Wide::sub(s[0], s[0], t);
    Wide::mul(s[1], zr, zi);
    Wide::twice(s[1], s[1]);
    derivative::complex_product(r, s, d);
    const WideNum three = Wide::make(3, 0);
    Wide::mul(r[0], r[0], three);
    Wide::mul(r[1], r[1], three);
    add_delta(r);
    d[0] = r[0], d[1] = r[1];
  }
};

// z ← z² + c + p·y, y ← z:  d ← (((z·d)·2) + p·e) + δ,  e ← d.
template <>
struct Derivative<Phoenix> : derivative::AlgebraDerivative<2> {
  template <class KA, class A> void start(KA& k, A& a, bool onC) {
    reset(onC);
    p[0] = to_wide(a, k.pRe);
    p[1] = to_wide(a, k.pIm);
  }
  template <class KA, class A> void update(KA& k, A& a) {
    const WideNum z[2] = {to_wide(a, k.zRe), to_wide(a, k.zIm)};
    WideNum r[2], q[2];
    derivative::complex_product(r, z, d);
    Wide::twice(r[0], r[0]);
    Wide::twice(r[1], r[1]);
    derivative::complex_product(q, p, e);
    Wide::add(r[0], r[0], q[0]);
    Wide::add(r[1], r[1], q[1]);
    add_delta(r);
    e[0] = d[0], e[1] = d[1];
    d[0] = r[0], d[1] = r[1];
  }
};

// z ← z² + c over the commutative hypercomplex numbers:
// d ← ((z·d)·2) + δ in their product.
template <>
struct Derivative<MandelbrotHC> : derivative::AlgebraDerivative<4> {
  template <class KA, class A> void start(KA&, A&, bool onC) { reset(onC); }
  template <class KA, class A> void update(KA& k, A& a) {
    const WideNum z[4] = {to_wide(a, k.z0), to_wide(a, k.z1), to_wide(a, k.z2), to_wide(a, k.z3)};
    WideNum r[4];
    derivative::hypercomplex_product(r, z, d);
    for (WideNum& x : r) Wide::twice(x, x);
    add_delta(r);
    for (int i = 0; i < 4; ++i) d[i] = r[i];
  }
};

// z ← z² + c + p·y over the commutative hypercomplex numbers:
// d ← (((z·d)·2) + p·e) + δ,  e ← d.
template <>
struct Derivative<PhoenixHC> : derivative::AlgebraDerivative<4> {
  template <class KA, class A> void start(KA& k, A& a, bool onC) {
    reset(onC);
    p[0] = to_wide(a, k.p0), p[1] = to_wide(a, k.p1);
    p[2] = to_wide(a, k.p2), p[3] = to_wide(a, k.p3);
  }
  template <class KA, class A> void update(KA& k, A& a) {
    const WideNum z[4] = {to_wide(a, k.z0), to_wide(a, k.z1), to_wide(a, k.z2), to_wide(a, k.z3)};
    WideNum r[4], q[4];
    derivative::hypercomplex_product(r, z, d);
    derivative::hypercomplex_product(q, p, e);
    for (int i = 0; i < 4; ++i) {
      Wide::twice(r[i], r[i]);
      Wide::add(r[i], r[i], q[i]);
    }
    add_delta(r);
    for (int i = 0; i < 4; ++i) e[i] = d[i], d[i] = r[i];
  }
};

namespace derivative {

// The scalar running derivative of the quaternion maps and LoopTetra2,
// from the squared norm N of the pass (the kernel's own, rounded to the wide
// format): degree 2 r ← ((sqrt(N)·r)·2) + δ, degree 3 r ← ((N·r)·3) + δ,
// and for the Phoenix map r ← (((sqrt(N)·r)·2) + |p|·q) + δ, q ← r.
template <int Degree, bool WithP>
struct Running {
  static constexpr int kComponents = 1;
  W d[1], e[1], pNorm;
  bool cPlane = true;

  void reset(bool onC) {
    cPlane = onC;
    d[0] = onC ? W{} : kOne;
    e[0] = W{};
    pNorm = W{};
  }
  void advance(const W& norm) {
    W r, t;
    if constexpr (Degree == 2) {
      Wide::sqrt(t, norm);
      Wide::mul(r, t, d[0]);
      Wide::twice(r, r);
    } else {
      Wide::mul(r, norm, d[0]);
      Wide::mul(r, r, Wide::make(3, 0));
    }
    if constexpr (WithP) {
      Wide::mul(t, pNorm, e[0]);
      Wide::add(r, r, t);
    }
    if (cPlane) Wide::add(r, r, kOne);
    e[0] = d[0];
    d[0] = r;
  }
};

}  // namespace derivative

template <>
struct Derivative<MandelbrotQtn> : derivative::Running<2, false> {
  template <class KA, class A> void start(KA&, A&, bool onC) { reset(onC); }
  template <class KA, class A> void update(KA& k, A& a) { advance(to_wide(a, k.normSq)); }
};

template <>
struct Derivative<LoopTetra2Qtn> : derivative::Running<2, false> {
  template <class KA, class A> void start(KA&, A&, bool onC) { reset(onC); }
  template <class KA, class A> void update(KA& k, A& a) { advance(to_wide(a, k.normSq)); }
};

template <>
struct Derivative<MandelcubeQtn> : derivative::Running<3, false> {
  template <class KA, class A> void start(KA&, A&, bool onC) { reset(onC); }
  template <class KA, class A> void update(KA& k, A& a) { advance(to_wide(a, k.normSq)); }
};

template <>
struct Derivative<MandelcubeQtnExactBound> : derivative::Running<3, false> {
  template <class KA, class A> void start(KA&, A&, bool onC) { reset(onC); }
  template <class KA, class A> void update(KA& k, A& a) { advance(to_wide(a, k.normSq)); }
};

template <>
struct Derivative<PhoenixQtn> : derivative::Running<2, true> {
  template <class KA, class A> void start(KA& k, A& a, bool onC) {
    reset(onC);
    pNorm = to_wide(a, k.pNorm);
  }
  template <class KA, class A> void update(KA& k, A& a) { advance(to_wide(a, k.n)); }
};

}  // namespace pv
