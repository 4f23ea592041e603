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

struct MandelcubeQtnExactBound : QuaternionCube {
  void setup() {
    const double d0 = mpfr_get_d(c0, R), d1 = mpfr_get_d(c1, R), d2 = mpfr_get_d(c2, R),
                 d3 = mpfr_get_d(c3, R);
    const double m = std::sqrt(((d0 * d0 + d1 * d1) + d2 * d2) + d3 * d3);
    const double r = exact_cubic_radius(m);
    if (std::isfinite(r) || !finite_c()) {
      mpfr_set_d(bound, r * r, R);
      return;
    }
    // |c| too large for double: the quadratic escape bound, never below R².
    quadratic_setup();
  }

 private:
  bool finite_c() const {
    return mpfr_number_p(c0) && mpfr_number_p(c1) && mpfr_number_p(c2) && mpfr_number_p(c3);
  }
};

}  // namespace pv
