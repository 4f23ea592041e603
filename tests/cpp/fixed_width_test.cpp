// The fixed-width arithmetic against MPFR, bit for bit: at every precision
// from 65 to 192 bits, and from four to sixty-four limbs (193 to 4096 bits)
// at both ends of each limb count's range and at random precisions within it.
#include <mpfr.h>

#include <gmp.h>

#include <cstdint>
#include <cstring>
#include <random>
#include <string>
#include <utility>
#include <vector>

#include "support/fixed_width_check.hpp"
#include "test_support.hpp"

namespace pv::fw {
namespace {

using test::Number;

// Every precision of two and three limbs; for each count N of four limbs and
// more the two lowest and two highest precisions, 64·(N − 1) + 1, + 2 and
// 64·N − 1, 64·N (a multiple of 64), and random ones between: three up to
// sixteen limbs, one from seventeen on, where one code serves every count.
std::vector<mpfr_prec_t> precisions() {
  std::vector<mpfr_prec_t> out;
  for (mpfr_prec_t p = kMinPrecision; p <= 192; ++p) out.push_back(p);
  std::mt19937_64 rng(4);
  for (int n = 4; n <= kMaxLimbs; ++n) {
    const mpfr_prec_t lo = 64 * (n - 1) + 1, hi = 64 * n;
    for (mpfr_prec_t p : {lo, lo + 1, hi - 1, hi}) out.push_back(p);
    for (int k = 0; k < (n <= kMaxTypedLimbs ? 3 : 1); ++k) {
      out.push_back(std::uniform_int_distribution<mpfr_prec_t>(lo + 2, hi - 2)(rng));
    }
  }
  return out;
}
const std::vector<mpfr_prec_t> kPrecisions = precisions();

// A p-bit number whose significand is made of runs of equal bits, the shape
// that exposes carries, borrows, ties and far sticky bits; exponent e, so the
// value lies in [2^(e-1), 2^e).
void runs(std::mt19937_64& rng, mpfr_ptr x, long e) {
  const mpfr_prec_t p = mpfr_get_prec(x);
  mpz_t z;
  mpz_init(z);
  bool bit = true;
  const int maxRun = std::uniform_int_distribution<int>(1, 3)(rng) == 1 ? 3 : 80;
  for (mpfr_prec_t i = p - 1; i >= 0;) {
    mpfr_prec_t run = std::uniform_int_distribution<mpfr_prec_t>(1, maxRun)(rng);
    for (; run > 0 && i >= 0; --run, --i) {
      if (bit) mpz_setbit(z, static_cast<mp_bitcnt_t>(i));
    }
    bit = !bit;
  }
  mpz_setbit(z, static_cast<mp_bitcnt_t>(p - 1));
  if (rng() % 4 == 0) mpz_neg(z, z);
  // Exact: the integer has p bits.
  EXPECT_EQ(mpfr_set_z_2exp(x, z, e - p, MPFR_RNDN), 0);
  mpz_clear(z);
}

// Exponent gaps at which alignment, sticky bits and cancellation change.
std::vector<long> gaps(mpfr_prec_t p) {
  const long P = p, L = 64 * limbs_for(p);
  return {0, 1, 2, 3, 63, 64, 65, P - 1, P, P + 1, P + 2, L - 1, L, L + 1, L + 63, L + 64, L + 65,
          2 * P, 2 * P + 1, 2 * L + 1, 1000, 1L << 28};
}

void expect_agree(Op op, mpfr_srcptr a, mpfr_srcptr b) {
  const std::string why = check(op, a, b);
  EXPECT_TRUE(why.empty()) << why;
}

TEST(FixedWidth, RoundTripsEveryNumberExactly) {
  std::mt19937_64 rng(1);
  for (mpfr_prec_t p : kPrecisions) {
    Number a(p), back(p);
    for (int k = 0; k < 20; ++k) {
      runs(rng, a, std::uniform_int_distribution<long>(mpfr_get_emin(), mpfr_get_emax())(rng));
      with_limbs(p, [&](auto n) {
        constexpr int N = decltype(n)::value;
        Arith<N> f(p);
        fw::Number<N> x;
        f.from_mpfr(x, a);
        Arith<N>::to_mpfr(back, x);
      });
      ASSERT_TRUE(mpfr_equal_p(a, back)) << p << " " << show(a) << " " << show(back);
    }
  }
}

// The conversion to double rounds as MPFR's: runs of bits (ties and sticky
// bits far below), at exponents inside double's range, at its ends and beyond.
TEST(FixedWidth, ToDoubleRoundsAsMpfr) {
  std::mt19937_64 rng(7);
  for (mpfr_prec_t p : kPrecisions) {
    Number a(p);
    for (long e : {-1100L, -1074L, -1022L, -1021L, -1020L, -600L, -53L, -1L, 0L, 1L, 2L, 54L,
                   700L, 1022L, 1023L, 1024L, 1025L}) {
      for (int k = 0; k < 6; ++k) {
        runs(rng, a, e);
        if (k == 5) mpfr_nextabove(a);  // a significand ending in ones
        const double want = mpfr_get_d(a, MPFR_RNDN);
        const double got = with_limbs(p, [&](auto n) {
          FixedWidth<decltype(n)::value> f(p);
          fw::Number<decltype(n)::value> x;
          Arith<decltype(n)::value>(p).from_mpfr(x, a);
          return f.get_d(x);
        });
        ASSERT_EQ(std::memcmp(&want, &got, sizeof got), 0)
            << p << " bits, " << show(a) << ": " << want << " against " << got;
      }
    }
  }
}

// Random operands at every precision, with the second operand's exponent at
// each gap above and below the first's and both signs; a third as many per
// gap past 1024 bits, where there are many more precisions.
TEST(FixedWidth, RandomOperandsAtEveryPrecisionAndGap) {
  std::mt19937_64 rng(2);
  for (mpfr_prec_t p : kPrecisions) {
    Number a(p), b(p);
    for (long gap : gaps(p)) {
      for (int k = 0; k < (p <= 1024 ? 30 : 10); ++k) {
        const long e = std::uniform_int_distribution<long>(-3, 3)(rng);
        runs(rng, a, e);
        runs(rng, b, rng() % 2 ? e - gap : e + gap);
        if (rng() % 8 == 0) mpfr_set(b, a, MPFR_RNDN);  // equal exponents and bits
        if (rng() % 8 == 0) {  // a short operand: one limb of bits, as small constants are
          mpfr_set_ui_2exp(b, static_cast<unsigned long>(rng() | 1), e - 64, MPFR_RNDN);
          if (rng() % 2) mpfr_swap(a, b);
        }
        if (rng() % 8 == 0) mpfr_neg(b, a, MPFR_RNDN);
        for (Op op : kOps) expect_agree(op, a, b);
      }
    }
    if (HasFailure()) return;
  }
}

// A value given as a sum of signed powers of two, with exponents relative to
// the precision p and the limb width L = 64·limbs: perP·p + perL·L + offset.
// False when the value has more than p bits; such a case is left out at that
// precision.
struct Term {
  int sign, perP, perL;
  long offset;
};
bool terms(mpfr_ptr x, std::initializer_list<Term> ts) {
  const mpfr_prec_t p = mpfr_get_prec(x);
  const long L = 64 * limbs_for(p);
  // Room for every term exactly: p + L + 128 ≥ 2·4096 + 128 bits at most.
  Number exact(3 * 64 * kMaxLimbs), t(64);
  mpfr_set_zero(exact, 1);
  for (const Term& term : ts) {
    mpfr_set_si_2exp(t, term.sign, term.perP * p + term.perL * L + term.offset, MPFR_RNDN);
    mpfr_add(exact, exact, t, MPFR_RNDN);
  }
  return mpfr_set(x, exact, MPFR_RNDN) == 0;
}

// The cases that break such code, at every precision.
TEST(FixedWidth, HardCasesAtEveryPrecision) {
  struct Case {
    const char* what;
    Op op;
    std::initializer_list<Term> a, b;
  };
  const Case cases[] = {
      {"tie to even", Op::kAdd, {{1, 0, 0, 0}}, {{1, -1, 0, 0}}},          // 1 + 2^-p
      {"tie, odd rounds up", Op::kAdd, {{1, 0, 0, 0}, {1, -1, 0, 1}}, {{1, -1, 0, 0}}},
      {"tie below a power of two", Op::kSub, {{1, 0, 0, 0}}, {{1, -1, 0, -1}}},
      {"just above the tie", Op::kAdd, {{1, 0, 0, 0}}, {{1, -1, 0, 0}, {1, -2, 0, 1}}},
      {"just below the tie", Op::kAdd, {{1, 0, 0, 0}}, {{1, -1, 0, 0}, {-1, -2, 0, 1}}},
      {"sticky far below, subtracted", Op::kSub, {{1, 0, 0, 0}}, {{1, -1, 0, 0}, {1, -2, 0, 1}}},
      {"carry through every limb", Op::kAdd, {{1, 0, 0, 0}, {-1, -1, 0, 0}}, {{1, -1, 0, -1}}},
      {"carry through every limb, exact", Op::kAdd, {{1, 0, 0, 0}, {-1, -1, 0, 0}}, {{1, -1, 0, 0}}},
      {"square of all ones", Op::kSqr, {{1, 0, 0, 0}, {-1, -1, 0, 0}}, {{1, 0, 0, 0}}},
      {"product carries into the next power", Op::kMul, {{1, 0, 0, 0}, {-1, -1, 0, 0}},
       {{1, 0, 0, 0}, {-1, -1, 0, 1}}},
      {"total cancellation", Op::kSub, {{1, 0, 0, 0}, {1, -1, 0, 1}}, {{1, 0, 0, 0}, {1, -1, 0, 1}}},
      {"cancellation of all but the last bit", Op::kSub, {{1, 0, 0, 0}}, {{1, 0, 0, 0}, {-1, -1, 0, 1}}},
      {"borrow from a power of two, far operand", Op::kSub, {{1, 0, 0, 0}}, {{1, 0, 0, -1000}}},
      {"borrow from the guard limb through every limb", Op::kSub, {{1, 0, 0, 0}},
       {{1, 0, 0, -1}, {1, -1, 0, 0}}},
      {"guard limb added without a carry", Op::kAdd, {{1, 0, 0, 0}}, {{1, 0, 0, -1}, {1, -1, 0, 0}}},
      {"far operand added", Op::kAdd, {{-1, 0, 0, 0}}, {{-1, 0, 0, -1000}}},
      // Operands of one limb of bits (small constants) times full ones.
      {"all ones times three", Op::kMul, {{1, 0, 0, 0}, {-1, -1, 0, 0}}, {{1, 0, 0, 2}, {-1, 0, 0, 0}}},
      {"short operand, tie", Op::kMul, {{1, 0, 0, 0}, {1, -1, 0, 1}, {1, -1, 0, 0}}, {{1, 0, 0, 2}, {-1, 0, 0, 0}}},
      {"short operand, one", Op::kMul, {{1, 0, 0, 0}, {1, -1, 0, 1}}, {{1, 0, 0, 0}}},
      // 1 − 2^-p plus 2^(1-p) + 2^-(L+64): a carry, after which the last bit
      // of the second operand, just below the window, breaks the tie.
      {"carry shifts the deciding bit out of the window", Op::kAdd, {{1, 0, 0, 0}, {-1, -1, 0, 0}},
       {{1, -1, 0, 1}, {1, 0, -1, -64}}},
  };
  for (mpfr_prec_t p : kPrecisions) {
    Number a(p), b(p);
    for (const Case& c : cases) {
      if (!terms(a, c.a) || !terms(b, c.b)) continue;
      for (const auto& [x, y] : {std::pair{mpfr_srcptr(a), mpfr_srcptr(b)}, {b, a}}) {
        const std::string why = check(c.op, x, y);
        EXPECT_TRUE(why.empty()) << c.what << ": " << why;
      }
    }
    if (HasFailure()) return;
  }
}

// Products just above a tie by what only their lowest columns add: for
// a = 1 + 2^(1-p) and b = 1.5 + 2^(1-p+j) + 2^(1-p), 1 ≤ j ≤ p − 3,
// a·b = 1.5 + 2^(1-p+j) + 2^(2-p) (last kept bit even) + 2^-p (the tie)
//       + 2^(2-2p+j) + 2^(2-2p),
// the last two from a's lowest bit times b's two lowest. It rounds up; for
// small j those products lie in the low columns, and the high columns alone
// sit exactly on the tie and would round down to even.
// Past 1024 bits j runs over the lowest three limbs, the highest two, and
// every seventh value between, so that every limb of b holds the bit in
// turn: the test's cost would grow as p³.
TEST(FixedWidth, ProductsJustAboveATieByTheirLowColumns) {
  for (mpfr_prec_t p : kPrecisions) {
    Number a(p), b(p);
    ASSERT_TRUE(terms(a, {{1, 0, 0, 0}, {1, -1, 0, 1}}));
    for (long j = 1; j <= p - 3; j += p <= 1024 || j < 192 || j > p - 130 ? 1 : 7) {
      ASSERT_TRUE(terms(b, {{1, 0, 0, 0}, {1, 0, 0, -1}, {1, -1, 0, 1 + j}, {1, -1, 0, 1}}));
      expect_agree(Op::kMul, a, b);
      expect_agree(Op::kMul, b, a);
    }
    if (HasFailure()) return;
  }
}

// Squares just above a tie by their low columns: for a = 1 + 2^-k + 2^(1-p)
// with 2k = p, a² = 1 + 2^(1-k) + 2^(2-p) + 2^-p (the tie) + 2^(2-p-k) +
// 2^(2-2p). The products that lift it above the tie pair a's lowest bit with
// its bit k, in the middle columns, which a short square leaves out; it
// rounds up. Odd p and k beside p/2 give near ties of either side.
TEST(FixedWidth, SquaresJustAboveATieByTheirLowColumns) {
  for (mpfr_prec_t p : kPrecisions) {
    Number a(p), t(p);
    for (long k : {p / 2 - 1, p / 2, p / 2 + 1}) {
      mpfr_set_ui(a, 1, MPFR_RNDN);
      mpfr_set_ui_2exp(t, 1, -k, MPFR_RNDN);
      ASSERT_EQ(mpfr_add(a, a, t, MPFR_RNDN), 0);
      mpfr_set_ui_2exp(t, 1, 1 - p, MPFR_RNDN);
      ASSERT_EQ(mpfr_add(a, a, t, MPFR_RNDN), 0);
      expect_agree(Op::kSqr, a, a);
      expect_agree(Op::kMul, a, a);
    }
    if (HasFailure()) return;
  }
}

TEST(FixedWidth, SignedZeros) {
  for (mpfr_prec_t p : {65, 100, 127, 128, 129, 150, 191, 192, 193, 256, 257, 700, 1023, 1024, 1025,
                        1088, 1089, 2048, 3000, 4095, 4096}) {
    Number pz(p), nz(p), x(p), r(p);
    mpfr_set_zero(pz, 1);
    mpfr_set_zero(nz, -1);
    mpfr_set_d(x, -0.375, MPFR_RNDN);
    for (mpfr_srcptr a : {mpfr_srcptr(pz), mpfr_srcptr(nz), mpfr_srcptr(x)}) {
      for (mpfr_srcptr b : {mpfr_srcptr(pz), mpfr_srcptr(nz), mpfr_srcptr(x)}) {
        for (Op op : kOps) expect_agree(op, a, b);
      }
    }
    // x − x and (−x) + x are +0 exactly, (−0) + (−0) is −0.
    with_limbs(p, [&](auto n) {
      constexpr int N = decltype(n)::value;
      Arith<N> f(p);
      fw::Number<N> a, b, s;
      f.from_mpfr(a, x);
      f.sub(s, a, a);
      EXPECT_TRUE(s.zero() && !s.neg) << p;
      f.from_mpfr(b, nz);
      f.add(s, b, b);
      EXPECT_TRUE(s.zero() && s.neg) << p;
    });
  }
}

// Near emax and emin results leave the range by the exact operation, by the
// carry of rounding, or land exactly on the end; a fault must come exactly
// where MPFR overflows or underflows.
TEST(FixedWidth, EndsOfTheExponentRangeFault) {
  std::mt19937_64 rng(3);
  const long emax = mpfr_get_emax(), emin = mpfr_get_emin();
  for (mpfr_prec_t p : kPrecisions) {
    Number a(p), b(p), allOnes(p), half(p);
    ASSERT_TRUE(terms(allOnes, {{1, 0, 0, 0}, {-1, -1, 0, 0}}));  // 1 − 2^-p
    for (int k = 0; k < 12; ++k) {
      const bool top = k % 2 == 0;
      const long e = top ? emax - std::uniform_int_distribution<long>(0, 2)(rng)
                         : emin + std::uniform_int_distribution<long>(0, 2)(rng);
      runs(rng, a, e);
      runs(rng, b, top ? std::uniform_int_distribution<long>(-1, 2)(rng)
                       : std::uniform_int_distribution<long>(-2, 1)(rng));
      for (Op op : kOps) expect_agree(op, a, b);
      // A large number times a small one, or a tiny one squared.
      runs(rng, b, top ? 1 : -1);
      expect_agree(Op::kMul, a, b);
    }
    // The largest number plus half its last unit: a tie that rounds up into
    // overflow; the same with the smallest numbers halved and squared.
    mpfr_mul_2si(a, allOnes, emax, MPFR_RNDN);
    mpfr_set_si_2exp(half, 1, emax - p - 1, MPFR_RNDN);
    expect_agree(Op::kAdd, a, half);
    expect_agree(Op::kTwice, a, a);
    mpfr_set_si_2exp(a, 1, emin - 1, MPFR_RNDN);
    expect_agree(Op::kHalf, a, a);
    expect_agree(Op::kSqr, a, a);
    mpfr_set_si_2exp(b, 1, 1, MPFR_RNDN);
    expect_agree(Op::kHalf, b, b);
    if (HasFailure()) return;
  }
}

TEST(FixedWidth, NaNAndInfinityFault) {
  for (mpfr_prec_t p : {65, 192, 193, 1024, 1025, 4096}) {
    Number n(p), inf(p);
    mpfr_set_nan(n);
    mpfr_set_inf(inf, -1);
    for (mpfr_srcptr v : {mpfr_srcptr(n), mpfr_srcptr(inf)}) {
      with_limbs(p, [&](auto limbs) {
        constexpr int N = decltype(limbs)::value;
        Arith<N> f(p);
        fw::Number<N> x;
        f.from_mpfr(x, v);
        EXPECT_TRUE(f.fault()) << p;
      });
    }
  }
}

// The short products of seventeen limbs and more, unrolled, split or by
// rows, against the exact product: never above it, and below it by less than
// δ = 2n·2^(64(n−1)), the bound on which their rounding rests. Random limbs,
// all ones (the largest sums in every column) and a lone top bit.
TEST(FixedWidth, ShortProductsStayWithinTheirBound) {
  using A = Arith<kRuntimeLimbs>;
  std::mt19937_64 rng(5);
  for (int n = kMaxTypedLimbs + 1; n <= kMaxLimbs; ++n) {
    for (int kind = 0; kind < 6; ++kind) {
      Limb a[kMaxLimbs], b[kMaxLimbs], T[2 * kMaxLimbs], P[2 * kMaxLimbs];
      for (int i = 0; i < n; ++i) {
        a[i] = kind == 1 ? ~Limb{0} : kind == 2 ? 0 : rng();
        b[i] = kind == 1 ? ~Limb{0} : kind == 2 ? 0 : rng();
      }
      a[n - 1] |= Limb{1} << 63;
      b[n - 1] |= Limb{1} << 63;
      for (int way = 0; way < 4; ++way) {
        const bool square = way % 2 == 1, unrolled = way >= 2;
        if (unrolled && n > A::kUnrolledLimbs) continue;
        if (square) {
          unrolled ? A::unrolled<true>(T, a, a, n) : A::short_square(T, a, n);
          mpn_sqr(P, a, n);
        } else {
          unrolled ? A::unrolled<false>(T, a, b, n) : A::short_product(T, a, b, n);
          mpn_mul_n(P, a, b, n);
        }
        // P − T ≥ 0 and P − T < δ.
        Limb D[2 * kMaxLimbs], delta[2 * kMaxLimbs] = {};
        ASSERT_EQ(mpn_sub_n(D, P, T, 2 * n), 0u) << n << (square ? " square" : " product") << " above the exact one";
        delta[n - 1] = Limb(2 * n);
        EXPECT_LT(mpn_cmp(D, delta, 2 * n), 0) << n << (square ? " square" : " product") << " short by δ or more";
      }
    }
  }
}

}  // namespace
}  // namespace pv::fw
