// Properties over many random points and precisions: the kernels against
// each other where their maps coincide, and against plain transcriptions of
// their formulas written with the interchangeable slower forms (x·x for the
// square, the constant 2 for doubling, division for halving).
#include <mpfr.h>

#include <memory>
#include <random>
#include <string>
#include <vector>

#include "kernel_cases.hpp"

namespace pv::test {
namespace {

int random_precision(std::mt19937_64& rng) {
  // Low precisions make orbits collapse and repeat; include them often.
  static const int kChoices[] = {1, 2, 3, 4, 5, 8, 11, 16, 24, 33, 53, 64, 100, 128, 256, 1000, 3000};
  return kChoices[std::uniform_int_distribution<std::size_t>(0, std::size(kChoices) - 1)(rng)];
}

// Reference Mandelbrot count from the formulas, with mpfr_mul for squares and
// the constant 2 for the doubling.
Count reference_mandelbrot(const std::vector<std::string>& s, Count cap, int prec) {
  mpfr_t zr, zi, cr, ci, a, b, n, B, t, one, two, four;
  mpfr_inits2(prec, zr, zi, cr, ci, a, b, n, B, t, one, two, four, static_cast<mpfr_ptr>(nullptr));
  mpfr_set_si(one, 1, MPFR_RNDN);
  mpfr_set_si(two, 2, MPFR_RNDN);
  mpfr_set_si(four, 4, MPFR_RNDN);
  mpfr_set_str(zr, s[0].c_str(), 10, MPFR_RNDN);
  mpfr_set_str(zi, s[1].c_str(), 10, MPFR_RNDN);
  mpfr_set_str(cr, s[2].c_str(), 10, MPFR_RNDN);
  mpfr_set_str(ci, s[3].c_str(), 10, MPFR_RNDN);
  mpfr_mul(B, cr, cr, MPFR_RNDN);
  mpfr_mul(t, ci, ci, MPFR_RNDN);
  mpfr_add(B, B, t, MPFR_RNDN);
  mpfr_sqrt(B, B, MPFR_RNDN);
  mpfr_mul(B, B, four, MPFR_RNDN);
  mpfr_add(B, B, one, MPFR_RNDN);
  mpfr_sqrt(B, B, MPFR_RNDN);
  mpfr_add(B, B, one, MPFR_RNDN);
  mpfr_div(B, B, two, MPFR_RNDN);
  mpfr_mul(B, B, B, MPFR_RNDN);
  Count result = cap;
  for (Count k = 0; k <= cap; ++k) {
    mpfr_mul(a, zr, zr, MPFR_RNDN);
    mpfr_mul(b, zi, zi, MPFR_RNDN);
    mpfr_add(n, a, b, MPFR_RNDN);
    if (mpfr_cmp(n, B) > 0) { result = k; break; }
    mpfr_sub(t, a, b, MPFR_RNDN);
    mpfr_add(t, t, cr, MPFR_RNDN);
    mpfr_mul(zi, zr, zi, MPFR_RNDN);
    mpfr_mul(zi, zi, two, MPFR_RNDN);
    mpfr_add(zi, zi, ci, MPFR_RNDN);
    mpfr_set(zr, t, MPFR_RNDN);
  }
  mpfr_clears(zr, zi, cr, ci, a, b, n, B, t, one, two, four, static_cast<mpfr_ptr>(nullptr));
  return result;
}

TEST(Reference, MandelbrotMatchesItsFormulasBitForBit) {
  std::mt19937_64 rng(1);
  for (int i = 0; i < 3000; ++i) {
    std::vector<std::string> s = {random_decimal(rng, 0.3), random_decimal(rng, 0.3),
                                  random_decimal(rng, 2.0), random_decimal(rng, 1.3)};
    const int prec = random_precision(rng);
    ASSERT_EQ(call<Mandelbrot>(s, 300, prec), reference_mandelbrot(s, 300, prec))
        << s[0] << " " << s[1] << " " << s[2] << " " << s[3] << " at " << prec;
  }
}

// Reference four-component Phoenix count: the products p·y from tables of
// terms in their written order and signs, the squares with the constant 2,
// and copies where the kernels exchange.
struct Term {
  int sign, p, y;
};
using ProductRows = Term[4][4];
const ProductRows kHamilton = {{{+1, 0, 0}, {-1, 1, 1}, {-1, 2, 2}, {-1, 3, 3}},
                               {{+1, 0, 1}, {+1, 1, 0}, {+1, 2, 3}, {-1, 3, 2}},
                               {{+1, 0, 2}, {-1, 1, 3}, {+1, 2, 0}, {+1, 3, 1}},
                               {{+1, 0, 3}, {+1, 1, 2}, {-1, 2, 1}, {+1, 3, 0}}};
const ProductRows kHypercomplex = {{{+1, 0, 0}, {-1, 1, 1}, {-1, 2, 2}, {+1, 3, 3}},
                                   {{+1, 0, 1}, {+1, 1, 0}, {-1, 2, 3}, {-1, 3, 2}},
                                   {{+1, 0, 2}, {-1, 1, 3}, {+1, 2, 0}, {-1, 3, 1}},
                                   {{+1, 0, 3}, {+1, 1, 2}, {+1, 2, 1}, {+1, 3, 0}}};

Count reference_phoenix4(const std::vector<std::string>& s, Count cap, int prec, bool hypercomplex) {
  const ProductRows& rows = hypercomplex ? kHypercomplex : kHamilton;
  std::vector<std::unique_ptr<Number>> v;
  auto num = [&] { v.push_back(std::make_unique<Number>(prec)); return static_cast<mpfr_ptr>(*v.back()); };
  mpfr_ptr z[4], c[4], p[4], y[4], w[4], py[4], sq[4];
  for (auto* group : {z, c, p, y, w, py, sq}) for (int i = 0; i < 4; ++i) group[i] = num();
  mpfr_ptr n = num(), B = num(), t = num(), u = num(), a = num(), a2 = num(), cn = num(),
           pn = num(), one = num(), two = num(), four = num();
  mpfr_set_si(one, 1, R);
  mpfr_set_si(two, 2, R);
  mpfr_set_si(four, 4, R);
  for (int i = 0; i < 4; ++i) {
    mpfr_set_str(z[i], s[i].c_str(), 10, R);
    mpfr_set_str(c[i], s[4 + i].c_str(), 10, R);
    mpfr_set_str(p[i], s[8 + i].c_str(), 10, R);
    mpfr_set_si(y[i], 0, R);
  }
  Mpfr m(prec);
  sum_of_squares(m, pn, t, p[0], p[1], p[2], p[3]);
  mpfr_sqrt(pn, pn, R);
  sum_of_squares(m, cn, t, c[0], c[1], c[2], c[3]);
  mpfr_sqrt(cn, cn, R);
  phoenix_bound(m, B, a, a2, t, u, cn, pn, one, two, four);
  for (Count k = 0; k <= cap; ++k) {
    for (int i = 0; i < 4; ++i) mpfr_mul(sq[i], z[i], z[i], R);
    mpfr_add(n, sq[0], sq[1], R);
    mpfr_add(n, n, sq[2], R);
    mpfr_add(n, n, sq[3], R);
    if (mpfr_cmp(n, B) > 0) return k;
    for (int i = 0; i < 4; ++i) {
      mpfr_mul(py[i], p[rows[i][0].p], y[rows[i][0].y], R);
      for (int j = 1; j < 4; ++j) {
        mpfr_mul(t, p[rows[i][j].p], y[rows[i][j].y], R);
        (rows[i][j].sign > 0 ? mpfr_add : mpfr_sub)(py[i], py[i], t, R);
      }
    }
    mpfr_sub(w[0], sq[0], sq[1], R);
    mpfr_sub(w[0], w[0], sq[2], R);
    (hypercomplex ? mpfr_add : mpfr_sub)(w[0], w[0], sq[3], R);
    mpfr_add(w[0], w[0], c[0], R);
    // Cross products of the hypercomplex square: components (2,3), (1,3), (1,2).
    const int other[4][2] = {{0, 0}, {2, 3}, {1, 3}, {1, 2}};
    for (int i = 1; i < 4; ++i) {
      mpfr_mul(w[i], z[0], z[i], R);
      mpfr_mul(w[i], w[i], two, R);
      if (hypercomplex) {
        mpfr_mul(t, z[other[i][0]], z[other[i][1]], R);
        mpfr_mul(t, t, two, R);
        (i == 3 ? mpfr_add : mpfr_sub)(w[i], w[i], t, R);
      }
      mpfr_add(w[i], w[i], c[i], R);
    }
    for (int i = 0; i < 4; ++i) {
      mpfr_add(w[i], w[i], py[i], R);
      mpfr_set(y[i], z[i], R);
      mpfr_set(z[i], w[i], R);
    }
  }
  return cap;
}

TEST(Reference, FourComponentPhoenixKernelsMatchTheirProductTablesBitForBit) {
  std::mt19937_64 rng(5);
  for (int i = 0; i < 1500; ++i) {
    std::vector<std::string> s;
    for (int j = 0; j < 12; ++j) s.push_back(random_decimal(rng, j < 4 ? 0.4 : j < 8 ? 0.8 : 0.6));
    const int prec = random_precision(rng);
    std::string at = " at " + std::to_string(prec) + ":";
    for (const auto& x : s) at += " " + x;
    ASSERT_EQ(call<PhoenixQtn>(s, 200, prec), reference_phoenix4(s, 200, prec, false)) << "quaternion" << at;
    ASSERT_EQ(call<PhoenixHC>(s, 200, prec), reference_phoenix4(s, 200, prec, true)) << "hypercomplex" << at;
  }
}

// Random point strings: z near the origin, c over the interesting region.
struct Point {
  std::string z0, z1, c0, c1, p0, p1;
};
Point random_point(std::mt19937_64& rng) {
  return {random_decimal(rng, 0.4), random_decimal(rng, 0.4), random_decimal(rng, 1.6),
          random_decimal(rng, 1.2), random_decimal(rng, 0.5), random_decimal(rng, 0.5)};
}

constexpr int kPoints = 1500;
constexpr Count kCap = 200;

TEST(Identity, FourComponentQuadraticMapsReduceToTheComplexOneAtEveryPrecision) {
  std::mt19937_64 rng(2);
  for (int i = 0; i < kPoints; ++i) {
    const Point p = random_point(rng);
    const int prec = random_precision(rng);
    const Count complex = call<Mandelbrot>({p.z0, p.z1, p.c0, p.c1}, kCap, prec);
    const std::string at = p.z0 + " " + p.z1 + " " + p.c0 + " " + p.c1 + " at " + std::to_string(prec);
    // The vector components of the quaternion square and of the hypercomplex
    // square agree with the complex square while components 2 and 3 are zero.
    ASSERT_EQ(call<MandelbrotQtn>({p.z0, p.z1, "0", "0", p.c0, p.c1, "0", "0"}, kCap, prec), complex) << at;
    ASSERT_EQ(call<MandelbrotHC>({p.z0, p.z1, "0", "0", p.c0, p.c1, "0", "0"}, kCap, prec), complex) << at;
    // LoopTetra2 acts on components 0 and 2 as the complex square.
    ASSERT_EQ(call<LoopTetra2Qtn>({p.z0, "0", p.z1, "0", p.c0, "0", p.c1, "0"}, kCap, prec), complex) << at;
  }
}

TEST(Identity, QuaternionCubeReducesToTheComplexCubeAtEveryPrecision) {
  std::mt19937_64 rng(3);
  for (int i = 0; i < kPoints; ++i) {
    const Point p = random_point(rng);
    const int prec = random_precision(rng);
    ASSERT_EQ(call<MandelcubeQtn>({p.z0, p.z1, "0", "0", p.c0, p.c1, "0", "0"}, kCap, prec),
              call<MandelCube>({p.z0, p.z1, p.c0, p.c1}, kCap, prec))
        << p.z0 << " " << p.z1 << " " << p.c0 << " " << p.c1 << " at " << prec;
  }
}

// The Phoenix maps agree with each other, and with p = 0 with z² + c, up to
// their bounds: where the bounds of the two kernels differ in their last
// bits a squared norm may fall between them, so only points whose two bounds
// are equal are compared. Most points qualify.
struct Bounds {
  explicit Bounds(int prec) : m(prec) {
    mpfr_inits2(prec, B, a, a2, t, u, c, p, one, two, four, static_cast<mpfr_ptr>(nullptr));
    mpfr_set_si(one, 1, R);
    mpfr_set_si(two, 2, R);
    mpfr_set_si(four, 4, R);
  }
  ~Bounds() { mpfr_clears(B, a, a2, t, u, c, p, one, two, four, static_cast<mpfr_ptr>(nullptr)); }
  // Phoenix bound with the magnitudes in hypot form or in sum-of-squares form.
  void phoenix(const Point& x, bool hypot) {
    magnitude(c, x.c0, x.c1, hypot);
    magnitude(p, x.p0, x.p1, hypot);
    phoenix_bound(m, B, a, a2, t, B, c, p, one, two, four);
  }
  void quadratic(const Point& x) {
    magnitude(c, x.c0, x.c1, false);
    quadratic_bound(m, B, t, c, one, four, over<Mpfr>(two));
  }
  void magnitude(mpfr_ptr out, const std::string& re, const std::string& im, bool hypot) {
    mpfr_set_str(a, re.c_str(), 10, R);
    mpfr_set_str(a2, im.c_str(), 10, R);
    if (hypot) {
      mpfr_hypot(out, a, a2, R);
    } else {
      sum_of_squares(m, out, t, a, a2);
      mpfr_sqrt(out, out, R);
    }
  }
  Mpfr m;
  mpfr_t B, a, a2, t, u, c, p, one, two, four;
};

bool same_bound(int prec, const Point& x, bool hypotA, bool hypotB, bool quadraticB) {
  Bounds a(prec), b(prec);
  a.phoenix(x, hypotA);
  if (quadraticB) {
    b.quadratic(x);
  } else {
    b.phoenix(x, hypotB);
  }
  return mpfr_equal_p(a.B, b.B) != 0;
}

TEST(Identity, PhoenixKernelsAgreeWhereTheirBoundsAgree) {
  std::mt19937_64 rng(4);
  int compared[3] = {0, 0, 0};
  for (int i = 0; i < kPoints; ++i) {
    Point x = random_point(rng);
    const int prec = random_precision(rng);
    const std::string at = x.z0 + " " + x.z1 + " " + x.c0 + " " + x.c1 + " " + x.p0 + " " +
                           x.p1 + " at " + std::to_string(prec);
    const Count complex = call<Phoenix>({x.z0, x.z1, x.c0, x.c1, x.p0, x.p1}, kCap, prec);
    if (same_bound(prec, x, true, false, false)) {
      ++compared[0];
      ASSERT_EQ(call<PhoenixQtn>({x.z0, x.z1, "0", "0", x.c0, x.c1, "0", "0", x.p0, x.p1, "0", "0"}, kCap, prec), complex) << at;
      ASSERT_EQ(call<PhoenixHC>({x.z0, x.z1, "0", "0", x.c0, x.c1, "0", "0", x.p0, x.p1, "0", "0"}, kCap, prec), complex) << at;
    }
    // p = 0: the orbit of z² + c.
    x.p0 = "0";
    x.p1 = "0";
    if (same_bound(prec, x, true, false, true)) {
      ++compared[1];
      ASSERT_EQ(call<Phoenix>({x.z0, x.z1, x.c0, x.c1, "0", "0"}, kCap, prec),
                call<Mandelbrot>({x.z0, x.z1, x.c0, x.c1}, kCap, prec)) << at;
    }
    if (same_bound(prec, x, false, false, true)) {
      ++compared[2];
      ASSERT_EQ(call<PhoenixHC>({x.z0, x.z1, "0", "0", x.c0, x.c1, "0", "0", "0", "0", "0", "0"}, kCap, prec),
                call<MandelbrotHC>({x.z0, x.z1, "0", "0", x.c0, x.c1, "0", "0"}, kCap, prec)) << at;
    }
  }
  for (int n : compared) EXPECT_GT(n, kPoints / 2);
}

}  // namespace
}  // namespace pv::test
