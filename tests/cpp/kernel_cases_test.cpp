// Escape counts of known orbits, one table for all kernels. Each row fixes a
// count that a wrong bound, a wrong operation order or a wrong product
// would change.
#include "kernel_cases.hpp"

namespace pv::test {
namespace {

struct Case {
  const char* kernel;
  Runner run;
  std::vector<std::string> args;
  Count cap;
  Count expected;
  int minPrecision = 53;
};

const Runner kMandelbrot = runner<Mandelbrot>;
const Runner kMandelCube = runner<MandelCube>;

const std::vector<Case>& cases() {
  static const std::vector<Case> table = {
      // z² + c
      {"mandelbrot", kMandelbrot, {"0", "0", "0", "0"}, 100, 100},
      {"mandelbrot", kMandelbrot, {"2", "0", "0", "0"}, 100, 0},
      {"mandelbrot", kMandelbrot, {"2", "0", "0", "0"}, -5, -5},
      {"mandelbrot", kMandelbrot, {"2", "0", "0", "0"}, -1046, -1046},
      {"mandelbrot", kMandelbrot, {"1", "0", "0", "0"}, 100, 100},  // n = B never escapes
      {"mandelbrot", kMandelbrot, {"0", "1", "0", "0"}, 100, 100},
      {"mandelbrot", kMandelbrot, {"0", "0", "-2", "0"}, 100, 100, 8},
      {"mandelbrot", kMandelbrot, {"0", "0", "0", "1"}, 100, 100},
      {"mandelbrot", kMandelbrot, {"0", "0", "1", "0"}, 100, 2},
      {"mandelbrot", kMandelbrot, {"0", "0", "1", "0"}, 1, 1},
      {"mandelbrot", kMandelbrot, {"0", "0", "1", "0"}, 0, 0},
      {"mandelbrot", kMandelbrot, {"0", "0", "0.25", "0"}, 1000, 1000},
      {"mandelbrot", kMandelbrot, {"0", "0", "0", "inf"}, 50, 50},
      {"mandelbrot", kMandelbrot, {"inf", "0", "0", "0"}, 50, 0},
      // z³ + c, quadratic bound
      {"mandelcube", kMandelCube, {"2", "0", "0", "0"}, 100, 0},
      {"mandelcube", kMandelCube, {"1", "0", "0", "0"}, 100, 100},
      {"mandelcube", kMandelCube, {"0", "0", "-2", "0"}, 100, 2, 8},
      {"mandelcube", kMandelCube, {"0", "0", "0", "1"}, 100, 100},
      {"mandelcube", kMandelCube, {"0", "0", "1", "0"}, 100, 2},
      {"mandelcube", kMandelCube, {"0", "0", "1", "0"}, 1, 1},
      {"mandelcube", kMandelCube, {"0", "1", "0", "0"}, 100, 100},  // i³ = −i, a 2-cycle
  };
  return table;
}

TEST(KernelCases, EscapeCountsAtEveryPrecision) {
  for (const Case& c : cases()) {
    for (int prec : {c.minPrecision, 64, 113, 500, 4000}) {
      std::string where = std::string(c.kernel) + " prec " + std::to_string(prec) + " z,c,p =";
      for (const auto& a : c.args) where += " " + a;
      EXPECT_EQ(c.run(c.args, c.cap, prec), c.expected) << where;
    }
  }
}

}  // namespace
}  // namespace pv::test
