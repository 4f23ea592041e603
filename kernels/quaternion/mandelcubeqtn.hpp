// Cubic Mandelbrot map over quaternions with the quadratic escape bound:
// z ← z³ + c, where z³ = (z0·(z0² − 3|v|²), (3·z0² − |v|²)·v), v = (z1, z2, z3).
#pragma once

#include "kernels/quaternion/cube.hpp"

namespace pv {

struct MandelcubeQtn : QuaternionCube {
  void setup() { quadratic_setup(); }
};

}  // namespace pv
