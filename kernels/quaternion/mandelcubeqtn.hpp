// Cubic Mandelbrot map over quaternions with the quadratic escape bound:
// z ← z³ + c, where z³ = (z0·(z0² − 3|v|²), (3·z0² − |v|²)·v), v = (z1, z2, z3).
#pragma once

#include "kernels/quaternion/cube.hpp"

namespace pv {

template <class A>
struct MandelcubeQtn : QuaternionCube<A> {
  void setup(A& a) { this->quadratic_setup(a); }
};

}  // namespace pv
