// Cubic Mandelbrot map over quaternions with the quadratic escape bound:
// z ← z³ + c, where z³ = (z0·(z0² − 3|v|²), (3·z0² − |v|²)·v), v = (z1, z2, z3).
#pragma once

#include "frame/bounds.hpp"
#include "frame/frame.hpp"
#include "kernels/quaternion/cube.hpp"

namespace pv {

struct MandelcubeQtn : QuaternionCube {
  static constexpr const char* kParams[] = {"z0", "z1", "z2", "z3", "c0", "c1", "c2", "c3"};

  mpfr_t one, two, four, cNorm, cNormSq;

  template <class F> void numbers(F&& f) {
    cube_numbers([&](auto&... x) { f(x..., one, two, three, four, cNorm, cNormSq); });
  }
  std::array<Constant, 4> constants() {
    return {{{one, 1}, {two, 2}, {three, 3}, {four, 4}}};
  }

  void setup() {
    sum_of_squares(cNormSq, tmp, c0, c1, c2, c3);
    mpfr_sqrt(cNorm, cNormSq, R);
    quadratic_bound(bound, tmp, cNorm, one, four, over(two));
  }
};

}  // namespace pv
