// Cubic Mandelbrot map over quaternions with the exact cubic escape bound
// R², R the largest real root of R³ − R − |c| = 0, evaluated in double.
#pragma once

#include <cmath>

#include "kernels/quaternion/cube.hpp"

namespace pv {

// R for m = |c| in IEEE double: Cardano's formula where D ≥ 0, otherwise its
// trigonometric form (also taken for a NaN D).
inline double exact_cubic_radius(double m) {
  const double D = ((m * m) / 4) - 1.0 / 27;
  if (D >= 0) {
    const double s = std::sqrt(D);
    return std::cbrt((m / 2) + s) + std::cbrt((m / 2) - s);
  }
  const double sqrt3 = std::sqrt(3.0);
  return (2 / sqrt3) * std::cos(std::acos(((3 * sqrt3) * m) / 2) / 3);
}

template <class A>
struct MandelcubeQtnExactBound : QuaternionCube<A> {
  using Base = QuaternionCube<A>;
  using Base::c0, Base::c1, Base::c2, Base::c3;

  void setup(A& a) {
    if (exact_setup(a)) return;
    // |c| too large for double: the quadratic escape bound, never below R².
    this->quadratic_setup(a);
  }

 private:
  // The bound R² in double, in the rounding the bound is defined in whatever
  // the caller set (MPFR's conversion from double raises the inexact flag,
  // which is the caller's too); false, nothing set, where double gives no R
  // for a finite c. Out of line: inlined, it pushes the parsing out of the
  // call's body, which costs more than the call.
  __attribute__((noinline)) bool exact_setup(A& a) {
    const NearestDoubles nearest;
    const double d0 = a.get_d(c0), d1 = a.get_d(c1), d2 = a.get_d(c2), d3 = a.get_d(c3);
    const double m = std::sqrt(((d0 * d0 + d1 * d1) + d2 * d2) + d3 * d3);
    const double r = exact_cubic_radius(m);
    if (!std::isfinite(r) && finite_c(a)) return false;
    a.set_d(this->bound, r * r);
    return true;
  }

  bool finite_c(A& a) const {
    return a.is_number(c0) && a.is_number(c1) && a.is_number(c2) && a.is_number(c3);
  }
};

}  // namespace pv
