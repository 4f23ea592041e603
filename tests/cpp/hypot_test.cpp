// The hardware hypot at 53 and 64 bits gives mpfr_hypot's result (to
// nearest) on every operand pair, deciding all but the pairs whose hypot
// lies next to a rounding boundary; and the complex Phoenix kernel keeps
// MPFR's count where its bound depends on the last bit of a magnitude.
#include <cmath>
#include <cstdint>
#include <limits>
#include <random>
#include <string>
#include <vector>

#include "bench/prepared.hpp"
#include "frame/hardware.hpp"
#include "frame/hypot.hpp"
#include "kernels/complex/phoenix.hpp"
#include "support/kernel_registry.hpp"
#include "test_support.hpp"

namespace pv {
namespace {

template <class T>
constexpr int kBits = std::numeric_limits<T>::digits;

template <class T>
void set(mpfr_ptr m, T v) {
  if constexpr (kBits<T> == 53) {
    mpfr_set_d(m, v, MPFR_RNDN);
  } else {
    mpfr_set_ld(m, v, MPFR_RNDN);
  }
}

template <class T>
T get(mpfr_srcptr m) {
  if constexpr (kBits<T> == 53) {
    return mpfr_get_d(m, MPFR_RNDN);
  } else {
    return mpfr_get_ld(m, MPFR_RNDN);
  }
}

// mpfr_hypot at the format's precision, in the format (infinite when it
// overflows the format).
template <class T>
T mpfr_reference(T a, T b) {
  test::Number x(kBits<T>), y(kBits<T>), r(kBits<T>);
  set<T>(x, a);
  set<T>(y, b);
  mpfr_hypot(r, x, y, MPFR_RNDN);
  return get<T>(r);
}

struct Outcome {
  bool decided;  // by correctly_rounded_hypot, not by the MPFR fallback
  bool fault;
};

// Hardware<T>::hypot of a and b inside the hardware path's floating-point
// state: its result is MPFR's, bit for bit, it is a fault exactly when the
// result overflows, and otherwise it leaves no exception flag that would
// send the call to MPFR.
template <class T>
Outcome expect_mpfrs_hypot(T a, T b) {
  const FpState state(kBits<T> == 64);
  FpState::clear(kBits<T> == 64);
  const T expected = mpfr_reference(a, b);
  T direct = 0;
  const bool decided = correctly_rounded_hypot(direct, a, b);
  FpState::clear(kBits<T> == 64);
  Hardware<T> h(kBits<T>);
  T x = 0;
  h.hypot(x, a, b);
  const bool overflow = std::isinf(expected);
  EXPECT_TRUE(x == expected && !std::signbit(x)) << kBits<T> << " bits: hypot(" << a << ", " << b
                                                  << ") = " << x << ", MPFR " << expected;
  if (decided) {
    EXPECT_TRUE(direct == x) << a << ", " << b;
  }
  EXPECT_EQ(h.fault(), overflow) << a << ", " << b;
  if (!overflow) {
    EXPECT_FALSE(FpState::raised(kBits<T> == 64)) << a << ", " << b;
  }
  return {decided, h.fault()};
}

// A random number of T with a random significand and the given exponent.
template <class T>
T random_number(std::mt19937_64& rng, int exponent) {
  const std::uint64_t m = kBits<T> == 53 ? (rng() >> 11) | (1ull << 52) : rng() | (1ull << 63);
  const T x = std::ldexp(static_cast<T>(m), exponent - (kBits<T> - 1));
  return rng() % 2 ? -x : x;
}

// Random operands over the whole normal range: their exponents anywhere, and
// apart by anything from 0 to past where the result is the larger operand;
// squares overflow or underflow the format for most of them, and the result
// overflows for some. Next to none are left to MPFR.
template <class T>
void check_random_operands() {
  std::mt19937_64 rng(kBits<T>);
  const int emin = std::numeric_limits<T>::min_exponent - 1, emax = std::numeric_limits<T>::max_exponent - 1;
  std::uniform_int_distribution<int> exponent(emin, emax), near(0, kBits<T> + 8);
  const int n = 200000;
  int declined = 0, overflowed = 0;
  for (int i = 0; i < n; ++i) {
    const bool edge = i % 8 == 0;  // both near the overflow edge
    const int ea = edge ? emax : exponent(rng);
    const int eb = std::max(emin, edge ? ea - near(rng) % 3 : i % 2 ? ea - near(rng) : exponent(rng));
    const Outcome o = expect_mpfrs_hypot(random_number<T>(rng, ea), random_number<T>(rng, eb));
    if (::testing::Test::HasFailure()) return;
    declined += !o.decided;
    overflowed += o.fault;
  }
  ::testing::Test::RecordProperty("declined_" + std::to_string(kBits<T>), declined);
  EXPECT_LE(declined, n / 10000) << "left to MPFR";
  EXPECT_GT(overflowed, 100) << "results past the largest number";
}

TEST(HardwareHypot, MatchesMpfrOnRandomOperandsAt53Bits) { check_random_operands<double>(); }
#if defined(__x86_64__)  // the x87 format
TEST(HardwareHypot, MatchesMpfrOnRandomOperandsAt64Bits) { check_random_operands<long double>(); }
#endif

// Exact results (Pythagorean triples, scaled across the range up to the
// overflow edge), zeros of both signs, and the largest numbers.
template <class T>
void check_exact_and_edge_cases() {
  const T max = std::numeric_limits<T>::max(), least = std::numeric_limits<T>::min();
  const int emax = std::numeric_limits<T>::max_exponent - 1, emin = std::numeric_limits<T>::min_exponent - 1;
  struct Triple { T a, b, c; };
  for (const Triple& t : {Triple{3, 4, 5}, Triple{5, 12, 13}, Triple{20, 21, 29}, Triple{65, 72, 97},
                          Triple{1, 0, 1}}) {
    for (int k : {0, -1, 7, -40, 300, -300, emax - 7, emin, emin + 1, emax / 2, emin / 2}) {
      const T a = std::ldexp(t.a, k), b = std::ldexp(t.b, k), c = std::ldexp(t.c, k);
      expect_mpfrs_hypot(a, -b);
      T x = 0;
      const FpState state(kBits<T> == 64);
      ASSERT_TRUE(correctly_rounded_hypot(x, -b, a));
      EXPECT_EQ(x, c) << t.a << " " << t.b << " at 2^" << k;
    }
  }
  const T zero = 0;
  for (T z : {zero, -zero}) {
    for (T w : {zero, -zero, T(-3), least, -max}) {
      expect_mpfrs_hypot(z, w);
      expect_mpfrs_hypot(w, z);
    }
  }
  const T pairs[][2] = {{max, max}, {max, max / 2}, {max, std::ldexp(max, -kBits<T> / 2)},
                        {max, std::ldexp(max, -kBits<T> / 2 - 1)}, {max, std::ldexp(max, -kBits<T>)},
                        {max, least}, {max / 2, max / 2}, {std::ldexp(max, -1) / T(1.5), max / 2},
                        {least, least}, {least, std::ldexp(least, 40)}};
  for (const auto& p : pairs) expect_mpfrs_hypot(p[0], p[1]);
}

TEST(HardwareHypot, ExactResultsZerosAndOverflowAt53Bits) { check_exact_and_edge_cases<double>(); }
#if defined(__x86_64__)  // the x87 format
TEST(HardwareHypot, ExactResultsZerosAndOverflowAt64Bits) { check_exact_and_edge_cases<long double>(); }
#endif

// Operands whose exact hypot lies next to a midpoint m between neighbours
// in the format: a random with the given exponent, m an odd number of
// half-gaps above it, b = sqrt(m² − a²) rounded, so that a² + b² = m² + (a
// tiny amount). The midpoint is set in m.
template <class T>
std::pair<T, T> near_midpoint(std::mt19937_64& rng, int exponent, mpfr_ptr m) {
  test::Number sq(4 * kBits<T>);
  const T a = std::fabs(random_number<T>(rng, exponent));
  mpfr_set_prec(m, kBits<T> + 1);
  set<T>(m, a);
  for (unsigned j = 2 * (rng() % 64) + 1; j > 0; --j) mpfr_nextabove(m);
  mpfr_sqr(sq, m, MPFR_RNDN);  // exact
  test::Number b(4 * kBits<T>);
  set<T>(b, a);
  mpfr_sqr(b, b, MPFR_RNDN);
  mpfr_sub(b, sq, b, MPFR_RNDN);
  mpfr_sqrt(b, b, MPFR_RNDN);
  return {a, get<T>(b)};
}

// Near midpoints (above) fall on both sides of the method's error bound:
// some are left to MPFR, others decided however close they are. Exact
// midpoints, a² + b² = m² for integers a = s² − t², b = 2st and m = s² + t²
// odd with p + 1 bits, are ties, which MPFR rounds to even and the method
// must leave to it.
template <class T>
void check_near_midpoints() {
  constexpr int p = kBits<T>;
  std::mt19937_64 rng(p + 7);
  test::Number m(p + 1), x(4 * p), y(4 * p);
  int declined = 0, decidedClose = 0;
  for (int i = 0; i < 20000; ++i) {
    const auto [a, b] = near_midpoint<T>(rng, static_cast<int>(rng() % 200) - 100, m);
    const Outcome o = expect_mpfrs_hypot(rng() % 2 ? a : -a, b);
    if (::testing::Test::HasFailure()) return;
    // |x − m| in units of the method's bound, 2^(6−2p)·x.
    set<T>(x, a);
    mpfr_sqr(x, x, MPFR_RNDN);
    set<T>(y, b);
    mpfr_sqr(y, y, MPFR_RNDN);
    mpfr_add(x, x, y, MPFR_RNDN);
    mpfr_sqrt(x, x, MPFR_RNDN);
    mpfr_sub(x, x, m, MPFR_RNDN);
    mpfr_div(x, x, m, MPFR_RNDN);
    mpfr_mul_2si(x, x, 2 * p - 6, MPFR_RNDN);
    declined += !o.decided;
    decidedClose += o.decided && std::fabs(mpfr_get_d(x, MPFR_RNDN)) < 4;
  }
  EXPECT_GT(declined, 100);
  EXPECT_GT(decidedClose, 100);

  __extension__ typedef unsigned __int128 U;
  const U s0 = static_cast<U>(std::sqrt(0.9L * std::ldexp(1.0L, p))),
          t0 = static_cast<U>(std::sqrt(0.12L * std::ldexp(1.0L, p)));
  for (U i = 0; i < 100; ++i) {
    const U s = s0 + 2 * i, t = t0 + 2 * i + (s0 + t0 + 1) % 2;  // s + t odd
    const U A = s * s - t * t, B = 2 * s * t, M = s * s + t * t;
    ASSERT_TRUE(A >> p == 0 && B >> p == 0 && M >> p == 1 && M % 2 == 1);
    const T a = static_cast<T>(static_cast<std::uint64_t>(A)), b = static_cast<T>(static_cast<std::uint64_t>(B));
    for (int k : {0, -p, 50}) {
      const Outcome o = expect_mpfrs_hypot(std::ldexp(a, k), std::ldexp(b, k));
      EXPECT_FALSE(o.decided) << "a tie decided: " << a << " " << b;
    }
  }
}

TEST(HardwareHypot, NearAndExactMidpointsAt53Bits) { check_near_midpoints<double>(); }
#if defined(__x86_64__)  // the x87 format
TEST(HardwareHypot, NearAndExactMidpointsAt64Bits) { check_near_midpoints<long double>(); }
#endif

// The exact decimal of a number of T (17 or 21 digits read back exactly).
template <class T>
std::string decimal(T v) {
  char buf[64];
  if constexpr (kBits<T> == 53) {
    std::snprintf(buf, sizeof buf, "%.17g", v);
  } else {
    std::snprintf(buf, sizeof buf, "%.21Lg", v);
  }
  return buf;
}

// The complex Phoenix kernel's whole call on both paths where its bound hangs
// on the last bit of |c| and |p|: c and p near-midpoint pairs, and z real
// with z² at the nearest numbers around the bound, so that a bound one step
// off changes the count.
template <class T>
void check_phoenix_on_the_bound() {
  const KernelEntry& phoenix = kKernels[2];
  ASSERT_STREQ(phoenix.tag, "phoenix");
  constexpr int p = kBits<T>;
  std::mt19937_64 rng(p + 11);
  test::Number m(p + 1), r(p);
  int escapedAtOnce = 0, stayed = 0;
  for (int i = 0; i < 300; ++i) {
    auto [c0, c1] = near_midpoint<T>(rng, -2, m);
    auto [p0, p1] = near_midpoint<T>(rng, -1, m);
    if (rng() % 2) std::swap(c0, c1);
    if (rng() % 2) std::swap(p0, p1);
    std::vector<std::string> text = {"0", "0", decimal(rng() % 2 ? c0 : -c0), decimal(c1),
                                     decimal(p0), decimal(rng() % 2 ? p1 : -p1)};
    std::vector<const char*> ptrs;
    for (const std::string& t : text) ptrs.push_back(t.c_str());
    const bench::Prepared<Phoenix> bound(ptrs.data(), p);
    mpfr_sqrt(r, bound.k.B, MPFR_RNDN);
    for (int k = 0; k < 3; ++k) mpfr_nextbelow(r);
    for (int k = 0; k < 7; ++k, mpfr_nextabove(r)) {
      text[0] = decimal(get<T>(r));
      ptrs[0] = text[0].c_str();
      for (Count cap : {1, 20}) {
        Count hardware = -1;
        ASSERT_TRUE(phoenix.run_hardware(ptrs.data(), cap, p, &hardware)) << text[2] << " " << text[3];
        ASSERT_EQ(hardware, phoenix.run_mpfr(ptrs.data(), cap, p))
            << p << " bits, cap " << cap << ", z " << text[0] << ", c " << text[2] << " " << text[3]
            << ", p " << text[4] << " " << text[5];
        if (cap == 1) (hardware == 0 ? escapedAtOnce : stayed) += 1;
      }
    }
  }
  EXPECT_GT(escapedAtOnce, 300);
  EXPECT_GT(stayed, 300);
}

TEST(HardwareHypot, PhoenixCountsOnTheBoundAt53Bits) { check_phoenix_on_the_bound<double>(); }
#if defined(__x86_64__)  // the x87 format
TEST(HardwareHypot, PhoenixCountsOnTheBoundAt64Bits) { check_phoenix_on_the_bound<long double>(); }
#endif

}  // namespace
}  // namespace pv
