// Escape counts of known orbits, one table for all kernels. Each row fixes a
// count that a wrong bound, a wrong operation order or a wrong product
// would change.
#include "kernel_cases.hpp"

namespace pv::test {
namespace {

// A row is one orbit with its known count. The rows are brace-initialized by position, so the
// field order matters, and minPrecision comes last so that a row can leave it out.
struct Case {
  // Only labels the failure message. What gets called is decided by run alone, so a row whose
  // label and runner disagree still tests the runner.
  const char* kernel;
  Runner run;
  // Components of z, then c, then p where the kernel has one: 4 or 6 strings for the complex
  // kernels, 8 or 12 for the four-component ones. They stay text, so a value such as 1e400, which
  // no double holds, can be a row.
  std::vector<std::string> args;
  // An orbit that stays within its bound returns the cap, and a zero or negative cap comes back
  // unchanged even when z starts outside the bound, as the rows with -5 and -1046 fix.
  Count cap;
  // The pass, counted from 0, whose iterate is the first found past the bound. For z² + c with c =
  // 1 the iterates are 0, 1, 2: the squared norm 1 on pass 1 is still inside, 4 on pass 2 is not,
  // so the count is 2.
  Count expected;
  // Replaces 53 as the first precision tried. The rows that lower it to 8 or 4 all have c = -2,
  // where the operands are small integers that so few bits still hold exactly.
  int minPrecision = 53;
};

const Runner kMandelbrot = runner<Mandelbrot>;
const Runner kMandelCube = runner<MandelCube>;
const Runner kPhoenix = runner<Phoenix>;
const Runner kMandelbrotQtn = runner<MandelbrotQtn>;
const Runner kMandelcubeQtn = runner<MandelcubeQtn>;
// Same map as kMandelcubeQtn, so only the bound can separate their counts. With c = 0.5 the
// iterates run 0.5, 0.625, 0.744, 0.912, 1.259, 2.494: the exact bound already stops at 1.259,
// count 5, and the quadratic one at 2.494, count 6.
const Runner kExactBound = runner<MandelcubeQtnExactBound>;
// The row with z = i, c = 1.5j, p = -k tells p·y from y·p. The first iterate is -1 + 1.5j; the
// second is -1.25 - 1.5j plus the product. With p on the left that product is -j, giving squared
// norm 7.8125 and an escape at 2; the other order adds +j and gives only 1.8125.
const Runner kPhoenixQtn = runner<PhoenixQtn>;
// From z = i with c = 0.5 a true quaternion square would give -0.5, 0.75, 1.06, 1.63, 3.15 and run
// away long before the expected count of 10.
const Runner kLoopTetra2 = runner<LoopTetra2Qtn>;
// Starting at 0.5i + 0.5j with c = 0.5k, the square is -0.5 + 0.5k because ij and ji add up
// instead of cancelling. The iterates -0.5 + k, 1.25 - 0.5k and 1.8125 - 0.75k have squared norms
// 1.25, 1.81 and 3.85, and the last one escapes, count 3.
const Runner kMandelbrotHC = runner<MandelbrotHC>;
// With z = k, c = 0 and p = 0.5k the iterates are 1, then 1 + 0.5k·k = 1.5, then 2.25 + 0.5k,
// which escapes at 3. A product with k·k = -1 would make the second iterate 0.5.
const Runner kPhoenixHC = runner<PhoenixHC>;

// The table is built on the first call and lives until the program ends, so the returned reference
// stays valid and every caller shares the same rows.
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
      // z² + c + p·y, hypot magnitudes
      {"phoenix", kPhoenix, {"2", "0", "0", "0", "0", "0"}, 100, 0},
      {"phoenix", kPhoenix, {"1", "0", "0", "0", "0", "0"}, 100, 100},
      {"phoenix", kPhoenix, {"0", "0", "-2", "0", "0", "0"}, 100, 100, 8},
      {"phoenix", kPhoenix, {"0", "0", "1", "0", "0", "0"}, 100, 2},
      {"phoenix", kPhoenix, {"0", "0", "1", "0", "0", "0"}, 1, 1},
      {"phoenix", kPhoenix, {"0", "0", "1", "0", "1", "0"}, 100, 3},  // y = 1 enters the third iterate
      {"phoenix", kPhoenix, {"6", "0", "0", "0", "3", "4"}, 100, 1},  // |p| = 5, B = 36 exactly
      {"phoenix", kPhoenix, {"0", "6.000001", "0", "0", "3", "4"}, 100, 0},
      {"phoenix", kPhoenix, {"0", "0", "0", "0", "inf", "0"}, 30, 30},
      // quaternion z² + c
      {"mandelbrotqtn", kMandelbrotQtn, {"0", "0", "0", "0", "0", "0", "0", "0"}, 100, 100},
      {"mandelbrotqtn", kMandelbrotQtn, {"1", "0", "0", "0", "0", "0", "0", "0"}, 100, 100},
      {"mandelbrotqtn", kMandelbrotQtn, {"0", "0", "0", "0", "-2", "0", "0", "0"}, 100, 100, 4},
      {"mandelbrotqtn", kMandelbrotQtn, {"0", "0", "0", "0", "1", "0", "0", "0"}, 100, 2},
      {"mandelbrotqtn", kMandelbrotQtn, {"0", "0", "0", "0", "1", "0", "0", "0"}, 1, 1},
      {"mandelbrotqtn", kMandelbrotQtn, {"0", "0", "0", "0", "0", "1", "0", "0"}, 100, 100},
      {"mandelbrotqtn", kMandelbrotQtn, {"0", "0", "0", "0", "0", "0", "1", "0"}, 100, 100},
      {"mandelbrotqtn", kMandelbrotQtn, {"0", "0", "0", "0", "0", "0", "0", "1"}, 100, 100},
      {"mandelbrotqtn", kMandelbrotQtn, {"0", "0", "0", "2", "0", "0", "0", "0"}, 100, 0},
      // quaternion z³ + c, quadratic bound
      {"mandelcubeqtn", kMandelcubeQtn, {"0", "0", "0", "0", "0", "0", "0", "0"}, 100, 100},
      {"mandelcubeqtn", kMandelcubeQtn, {"1", "0", "0", "0", "0", "0", "0", "0"}, 100, 100},
      {"mandelcubeqtn", kMandelcubeQtn, {"0", "1", "0", "0", "0", "0", "0", "0"}, 100, 100},
      {"mandelcubeqtn", kMandelcubeQtn, {"0", "0", "0", "0", "0", "1", "0", "0"}, 100, 100},
      {"mandelcubeqtn", kMandelcubeQtn, {"0.5", "0.5", "0", "0", "0", "0", "0", "0"}, 100, 100},
      {"mandelcubeqtn", kMandelcubeQtn, {"0", "0", "0", "0", "1", "0", "0", "0"}, 100, 2},
      {"mandelcubeqtn", kMandelcubeQtn, {"0", "0", "0", "0", "-2", "0", "0", "0"}, 100, 2, 4},
      {"mandelcubeqtn", kMandelcubeQtn, {"0", "0", "0", "0", "0.5", "0", "0", "0"}, 100, 6},
      {"mandelcubeqtn", kMandelcubeQtn, {"0", "0", "0", "2", "0", "0", "0", "0"}, 100, 0},
      {"mandelcubeqtn", kMandelcubeQtn, {"0", "0", "0", "0", "1e200", "0", "0", "0"}, 100, 1},
      // quaternion z³ + c, exact cubic bound: escapes earlier than the quadratic bound
      {"mandelcubeqtnexactbound", kExactBound, {"1", "0", "0", "0", "0", "0", "0", "0"}, 100, 100},
      {"mandelcubeqtnexactbound", kExactBound, {"0", "0", "0", "0", "-2", "0", "0", "0"}, 100, 1},
      {"mandelcubeqtnexactbound", kExactBound, {"0", "0", "0", "0", "0.5", "0", "0", "0"}, 100, 5},
      {"mandelcubeqtnexactbound", kExactBound, {"0", "0", "0", "0", "0", "1", "0", "0"}, 100, 100},
      // |c| beyond what the double evaluation can square: a finite bound still
      // lets these points escape, as under the quadratic bound; inf and nan keep the cap
      {"mandelcubeqtnexactbound", kExactBound, {"0", "0", "0", "0", "1e200", "0", "0", "0"}, 100, 1},
      {"mandelcubeqtnexactbound", kExactBound, {"0", "0", "0", "0", "0", "-2e154", "0", "0"}, 100, 1},
      {"mandelcubeqtnexactbound", kExactBound, {"0", "0", "0", "0", "0", "0", "0", "1e400"}, 100, 1},
      {"mandelcubeqtnexactbound", kExactBound, {"0", "0", "0", "0", "inf", "0", "0", "0"}, 100, 100},
      {"mandelcubeqtnexactbound", kExactBound, {"0", "0", "0", "0", "1e200", "nan", "0", "0"}, 100, 100},
      // quaternion Phoenix, Hamilton product p·y with p on the left
      {"phoenixqtn", kPhoenixQtn, {"2", "0", "0", "0", "0", "0", "0", "0", "0", "0", "0", "0"}, 100, 0},
      {"phoenixqtn", kPhoenixQtn, {"1", "0", "0", "0", "0", "0", "0", "0", "0", "0", "0", "0"}, 100, 100},
      {"phoenixqtn", kPhoenixQtn, {"0", "0", "0", "0", "-2", "0", "0", "0", "0", "0", "0", "0"}, 100, 100, 8},
      {"phoenixqtn", kPhoenixQtn, {"0", "1", "0", "0", "0", "0", "1.5", "0", "0", "0", "0", "-1"}, 100, 2},
      {"phoenixqtn", kPhoenixQtn, {"0", "0", "0", "0", "1", "0", "0", "0", "1", "0", "0", "0"}, 100, 3},
      // LoopTetra2: not the quaternion square
      {"looptetra2qtn", kLoopTetra2, {"0", "0", "0", "0", "0", "0", "0", "0"}, 100, 100},
      {"looptetra2qtn", kLoopTetra2, {"0", "1", "0", "0", "0", "0", "0", "0"}, 100, 100},
      {"looptetra2qtn", kLoopTetra2, {"0", "1", "0", "0", "0.5", "0", "0", "0"}, 100, 10},
      {"looptetra2qtn", kLoopTetra2, {"0", "0", "0", "1", "0.5", "0", "0", "0"}, 100, 10},
      {"looptetra2qtn", kLoopTetra2, {"0", "0", "0", "0", "0", "0", "1", "0"}, 100, 100},
      {"looptetra2qtn", kLoopTetra2, {"0", "0", "0", "2", "0", "0", "0", "0"}, 100, 0},
      // hypercomplex z² + c: k² = +1, ij = +k
      {"mandelbrothc", kMandelbrotHC, {"0", "0", "0", "0", "0", "0", "0", "0"}, 100, 100},
      {"mandelbrothc", kMandelbrotHC, {"0", "0", "0", "1", "0", "0", "0", "0"}, 100, 100},
      {"mandelbrothc", kMandelbrotHC, {"0", "0", "0", "1", "0.5", "0", "0", "0"}, 100, 1},
      {"mandelbrothc", kMandelbrotHC, {"0", "0.5", "0.5", "0", "0", "0", "0", "0.5"}, 100, 3},
      {"mandelbrothc", kMandelbrotHC, {"2", "0", "0", "0", "0", "0", "0", "0"}, 100, 0},
      // hypercomplex Phoenix: y is the tested iterate, k·k = +1 in p·y
      {"phoenixhc", kPhoenixHC, {"2", "0", "0", "0", "0", "0", "0", "0", "0", "0", "0", "0"}, 100, 0},
      {"phoenixhc", kPhoenixHC, {"0", "0", "0", "1", "0.5", "0", "0", "0", "0", "0", "0", "0"}, 100, 1},
      {"phoenixhc", kPhoenixHC, {"0", "0", "0", "1", "0", "0", "0", "0", "0", "0", "0", "0.5"}, 100, 3},
      {"phoenixhc", kPhoenixHC, {"0", "0.5", "0.5", "0", "0", "0", "0", "0.5", "0", "0", "0", "0.25"}, 100, 3},
  };
  return table;
}

// One expected count serves all precisions, so a new row needs an orbit whose count does not hinge
// on rounding at any precision in the list.
TEST(KernelCases, EscapeCountsAtEveryPrecision) {
  for (const Case& c : cases()) {
    for (int prec : {c.minPrecision, 64, 113, 500, 4000}) {
      // Built before the calls, so both checks can name the kernel, precision and operands. The
      // checks are EXPECT, not ASSERT, so one wrong count does not hide the remaining precisions
      // and rows.
      std::string where = std::string(c.kernel) + " prec " + std::to_string(prec) + " z,c,p =";
      for (const auto& a : c.args) where += " " + a;
      EXPECT_EQ(c.run(c.args, c.cap, prec), c.expected) << where;
      // Nothing carries over between calls: the same call again, same count.
      EXPECT_EQ(c.run(c.args, c.cap, prec), c.expected) << where << " (second call)";
    }
  }
}

}  // namespace
}  // namespace pv::test
