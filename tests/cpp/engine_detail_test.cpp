// The row engine's escape detail against an independent reference: the
// count, the passes after it, z and the derivative at the end of the
// continuation, for points of every map on both planes (one escaping at pass
// 0, one with a derivative beyond 2^90), computed at 200 digits from the
// maps' definitions (tests/engine/detail_reference.py) and checked on the
// hardware, fixed-width and MPFR paths; and the detail at the edges of the
// cap: real when the escape pass is the cap, NaN when the cap comes first or
// the orbit never escapes; the period of a repeating orbit, and the detail
// without the derivative.
#include <gtest/gtest.h>

#include <array>
#include <cmath>
#include <cstdint>
#include <cstring>
#include <string>
#include <vector>

#include "engine/kernels.hpp"

namespace pv {
namespace {

struct Reference {
  const char* tag;
  std::vector<std::string> arguments;  // every parameter, the two varying ones included
  std::size_t across, up;
  const char* column;
  const char* row;
  Count passes;  // N, the escape count
  int after;     // m, the passes of the continuation
  double z[4];   // z at pass N + m, zero past its components
  double d[4];   // the derivative at pass N + m, zero past its components
  // Whether 53 and 64 bits are held to it too: false for the points so near
  // the set that their derivative exceeds 2^90, which those orbits cannot
  // follow; they are checked at 256 bits and more.
  bool narrow;
};

const Reference kReferences[] = {
#include "engine_detail_reference.inc"
};

constexpr double kZTolerance = 1e-9;
constexpr double kDerivativeTolerance = 1e-7;

struct Pixel {
  Count count = 0;
  std::array<double, kDetailStride> detail{};
};

Pixel run_pixel(const Reference& r, int precision, Count cap,
                unsigned what = kDetailDerivative) {
  rows::JobRequest request{r.arguments, r.across, r.up, {r.column}, {r.row}, precision};
  std::string error;
  const auto job = rows::open(r.tag, request, &error);
  Pixel p;
  if (!job) {
    ADD_FAILURE() << r.tag << ": " << error;
    return p;
  }
  const std::int32_t zero = 0;
  job->run(&zero, &zero, 1, cap, &p.count, p.detail.data(), what);
  return p;
}

// Components of z and of the derivative: the scalar running derivative for
// the quaternion maps and LoopTetra2, an element of the algebra otherwise.
std::size_t z_components(const std::string& tag) {
  for (const rows::JobKernel& k : rows::kJobKernels) {
    if (tag == k.tag) return k.components;
  }
  ADD_FAILURE() << "no kernel " << tag;
  return 0;
}
std::size_t derivative_components(const std::string& tag) {
  return tag.find("qtn") != std::string::npos ? 1 : z_components(tag);
}

// An exponent and the four components after it (z at detail[1], the
// derivative at detail[6]), scaled back, against the reference: within
// tolerance · |reference| where the value has the component, exactly 0 past.
void expect_near(const double* exponentAndComponents, const double (&expected)[4],
                 std::size_t n, double tolerance, const std::string& where) {
  double norm = 0;
  for (std::size_t i = 0; i < n; ++i) norm += expected[i] * expected[i];
  norm = std::sqrt(norm);
  ASSERT_GT(norm, 0) << where;
  const int e = static_cast<int>(exponentAndComponents[0]);
  EXPECT_EQ(exponentAndComponents[0], e) << where;
  for (std::size_t i = 0; i < 4; ++i) {
    const double got = exponentAndComponents[1 + i];
    if (i >= n) {
      EXPECT_EQ(got, 0) << where << ", component " << i;
      continue;
    }
    EXPECT_LE(std::abs(std::ldexp(got, e) - expected[i]), tolerance * norm)
        << where << ", component " << i << ": " << std::ldexp(got, e) << " against "
        << expected[i];
  }
}

TEST(EscapeDetail, MatchesTheHighPrecisionReferenceOnEveryPath) {
  for (const Reference& r : kReferences) {
    for (const int precision : {53, 64, 256, 1100}) {
      if (precision <= 64 && !r.narrow) continue;
      const std::string where = std::string(r.tag) + " at (" + r.column + ", " + r.row +
                                "), " + (r.across < z_components(r.tag) ? "z" : "c") +
                                " plane, " + std::to_string(precision) + " bits";
      const Pixel p = run_pixel(r, precision, 1000);
      EXPECT_EQ(p.count, r.passes) << where;
      EXPECT_EQ(p.detail[0], r.after) << where;
      expect_near(&p.detail[1], r.z, z_components(r.tag), kZTolerance, where + ", z");
      expect_near(&p.detail[6], r.d, derivative_components(r.tag), kDerivativeTolerance,
                  where + ", derivative");
    }
  }
}

// Passes 0 to the cap run: an escape at the cap's pass is an escape (at a
// cap of 0 too), with the same detail as under any higher cap; one cap lower
// it is none.
TEST(EscapeDetail, AnEscapeAtTheCapHasItsDetailAndOneBeyondItHasNone) {
  for (const Reference& r : kReferences) {
    for (const int precision : {53, 256}) {
      if (precision <= 64 && !r.narrow) continue;
      const std::string where = std::string(r.tag) + " at (" + r.column + ", " + r.row +
                                "), " + std::to_string(precision) + " bits";
      const Pixel free = run_pixel(r, precision, 1000);
      const Pixel atCap = run_pixel(r, precision, r.passes);
      EXPECT_EQ(atCap.count, r.passes) << where;
      EXPECT_FALSE(std::isnan(atCap.detail[0])) << where;
      EXPECT_EQ(std::memcmp(atCap.detail.data(), free.detail.data(), sizeof free.detail), 0)
          << where;
      if (r.passes == 0) continue;  // no cap lies below pass 0
      const Pixel beforeCap = run_pixel(r, precision, r.passes - 1, kDetailDerivative | kDetailPeriod);
      EXPECT_EQ(beforeCap.count, r.passes - 1) << where;
      for (std::size_t i = 0; i < kDetailStride; ++i) {
        if (i == 1) {
          EXPECT_EQ(beforeCap.detail[i], 0) << where << ", no period found";
        } else {
          EXPECT_TRUE(std::isnan(beforeCap.detail[i])) << where << ", detail " << i;
        }
      }
    }
  }
}

// An orbit that stays bounded (one that settles, so cycle detection may end
// it early) gives the cap and NaN throughout, but for the period: 0 unless
// asked for, and then the period of the cycle the check found (a fixed
// point here, on which the exact orbit may alternate in its last bits),
// which changes no count.
TEST(EscapeDetail, ABoundedOrbitHasNoneButItsPeriod) {
  for (const rows::JobKernel& k : rows::kJobKernels) {
    const std::size_t n = k.components;
    for (const int precision : {53, 256, 1100}) {
      Reference r{k.tag, std::vector<std::string>(k.strings, "0"), n, n + 1, "-0.1", "0.05",
                  0, 0, {}, {}, true};
      const std::string where = std::string(k.tag) + " at " + std::to_string(precision) + " bits";
      const Pixel p = run_pixel(r, precision, 2000);
      const Pixel withPeriod = run_pixel(r, precision, 2000, kDetailDerivative | kDetailPeriod);
      EXPECT_EQ(p.count, 2000) << where;
      EXPECT_EQ(withPeriod.count, 2000) << where;
      EXPECT_EQ(p.detail[1], 0) << where;
      if (kDetectCycles) {
        EXPECT_EQ(withPeriod.detail[1], 1) << where;
      }
      for (std::size_t i = 0; i < kDetailStride; ++i) {
        if (i == 1) continue;
        EXPECT_TRUE(std::isnan(p.detail[i])) << where << ", detail " << i;
        EXPECT_TRUE(std::isnan(withPeriod.detail[i])) << where << ", detail " << i;
      }
    }
  }
}

// The period the cycle check reports is the orbit's least period: centres of
// hyperbolic components of the quadratic map (to 17 digits, near enough that
// the orbit falls onto an exact cycle of the component's period), on every
// path and with the cycle check's blocks of 8 passes both dividing the
// period and not. Without the period asked for, the same counts.
TEST(EscapeDetail, ThePeriodIsTheLeastOfTheCycle) {
  struct Centre {
    const char* re;
    const char* im;
    int period;
  };
  const Centre centres[] = {
      {"0", "0", 1},
      {"-1", "0", 2},
      {"-0.12256116687665362", "0.74486176661974423", 3},
      {"-1.7548776662466927", "0", 3},
      {"-1.3107026413368328", "0", 4},
      {"-1.9854242530542053", "0", 5},
      {"0.37951358801592375", "0.33493230559749759", 5},
      {"-1.7728929033816226", "0", 6},
      {"-0.127499973546363", "0.98746090948945679", 7},
      {"-1.8517300494106413", "0", 8},
      {"-0.15652016683375508", "1.0322471089228318", 4},
  };
  for (const Centre& c : centres) {
    for (const int precision : {53, 64, 256, 1100}) {
      Reference r{"mandelbrot", {"0", "0", "0", "0"}, 2, 3, c.re, c.im, 0, 0, {}, {}, true};
      const std::string where = std::string(c.re) + "+" + c.im + "i at " + std::to_string(precision) + " bits";
      const Pixel plain = run_pixel(r, precision, 20000, 0);
      const Pixel p = run_pixel(r, precision, 20000, kDetailPeriod);
      EXPECT_EQ(plain.count, 20000) << where;
      EXPECT_EQ(p.count, 20000) << where;
      if (kDetectCycles) {
        EXPECT_EQ(p.detail[1], c.period) << where;
      }
      for (int i = 6; i <= 10; ++i) {
        EXPECT_TRUE(std::isnan(p.detail[i])) << where << ", no derivative";
      }
    }
  }
}

// Without the derivative, an escape's continuation is the same, the
// derivative's doubles NaN.
TEST(EscapeDetail, WithoutTheDerivativeTheContinuationIsTheSame) {
  for (const Reference& r : kReferences) {
    const Pixel full = run_pixel(r, 256, 1000);
    const Pixel bare = run_pixel(r, 256, 1000, 0);
    EXPECT_EQ(bare.count, full.count) << r.tag;
    EXPECT_EQ(std::memcmp(bare.detail.data(), full.detail.data(), 6 * sizeof(double)), 0) << r.tag;
    for (int i = 6; i <= 10; ++i) {
      EXPECT_TRUE(std::isnan(bare.detail[i])) << r.tag;
    }
    EXPECT_EQ(std::memcmp(&bare.detail[11], &full.detail[11], 2 * sizeof(double)), 0) << r.tag;
  }
}

}  // namespace
}  // namespace pv
