// The frame around every kernel: loop skeleton, error capture and the checks
// that keep bad input from reaching MPFR.
#include <algorithm>
#include <cctype>
#include <climits>
#include <cstdint>
#include <random>
#include <stdexcept>
#include <string>
#include <vector>

#include "kernels/complex/mandelbrot.hpp"
#include "test_support.hpp"

namespace pv {
namespace {

using test::call;
using test::captured;

// A kernel without arithmetic, to count passes and steps of the loop.
struct NoArithmetic {};
// Stands in for a real kernel in iterate, which asks escapes first and takes a step only if the
// answer is no. The counters are 64-bit because the largest cap needs 2^31 passes, one more than
// an int32 holds.
struct CountingKernel {
  std::int64_t passes = 0, steps = 0;
  // The default -1 never matches, since passes counts up from 0, so the loop runs to its cap.
  std::int64_t escapeAt = -1;
  // The comparison uses the count before the increment, so passes are numbered from 0 and the
  // escaping one is counted too: escapeAt 3 leaves passes at 4 and steps at 3.
  bool escapes(NoArithmetic&) { return passes++ == escapeAt; }
  void step(NoArithmetic&) { ++steps; }
};

// A negative cap comes back unchanged without a single pass. At cap 5, an escape in pass 5 and no
// escape at all both return 5 after 6 passes; only the steps differ, 5 against 6.
TEST(Loop, RunsCapPlusOnePassesAndReturnsTheEscapingPass) {
  struct Case { Count cap; std::int64_t escapeAt; Count result; std::int64_t passes, steps; };
  for (const Case& c : {Case{-5, 0, -5, 0, 0}, Case{-1047, -1, -1047, 0, 0},
                        Case{0, 0, 0, 1, 0}, Case{0, -1, 0, 1, 1}, Case{5, -1, 5, 6, 6},
                        Case{5, 3, 3, 4, 3}, Case{5, 5, 5, 6, 5}}) {
    CountingKernel k;
    NoArithmetic a;
    k.escapeAt = c.escapeAt;
    EXPECT_EQ(iterate(k, a, c.cap), c.result) << c.cap << " " << c.escapeAt;
    EXPECT_EQ(k.passes, c.passes);
    EXPECT_EQ(k.steps, c.steps);
  }
}

// The loop must make 2^31 passes, numbered 0 to INT32_MAX. A 32-bit index incremented after the
// last pass would overflow before the loop could end.
TEST(Loop, LargestCapEndsAfterItsLastPassWithoutOverflow) {
  CountingKernel k;
  NoArithmetic a;
  EXPECT_EQ(iterate(k, a, INT32_MAX), INT32_MAX);
  // Widened before the addition, because INT32_MAX + 1 overflows in int.
  EXPECT_EQ(k.steps, std::int64_t{INT32_MAX} + 1);
}

// The outer parameter fixes the exception type, which leaves Kernel with the single arithmetic
// parameter that call expects of a kernel template.
template <class E>
struct Throwing {
  template <class A>
  struct Kernel : Mandelbrot<A> {
    // The escape test stays Mandelbrot's, so the throw happens only once a pass has not escaped;
    // the all-zero point gets there in pass 0.
    void step(A&) { throw E("thrown in the loop"); }
  };
};
template <class A>
struct ThrowingInt : Mandelbrot<A> {
  // An int is no std::exception, so only a catch-all handler can stop it.
  void step(A&) { throw 42; }
};

TEST(Capture, RuntimeErrorsAndTheirDerivativesBecome1047WithTheirMessage) {
  auto [count, out] = captured([] { return call<Throwing<std::runtime_error>::Kernel>({"0", "0", "0", "0"}, 9, 53); });
  EXPECT_EQ(count, kResultRuntimeError);
  EXPECT_EQ(out, "Caught an error: thrown in the loop\n");
  // range_error derives from runtime_error, so the same handler must catch it and keep its
  // message.
  auto [derived, out2] = captured([] { return call<Throwing<std::range_error>::Kernel>({"0", "0", "0", "0"}, 9, 53); });
  EXPECT_EQ(derived, -1047);
  EXPECT_EQ(out2, "Caught an error: thrown in the loop\n");
}

TEST(Capture, OtherExceptionsBecome1046) {
  auto [count, out] = captured([] { return call<ThrowingInt>({"0", "0", "0", "0"}, 9, 53); });
  EXPECT_EQ(count, kResultUnknownError);
  EXPECT_EQ(out, "Caught an unknown error.\n");
  // The escaping pass takes no step, so nothing is thrown and nothing printed.
  auto [escaped, quiet] = captured([] { return call<ThrowingInt>({"2", "0", "0", "0"}, 9, 53); });
  // z starts at 2, which already counts as escaped in pass 0.
  EXPECT_EQ(escaped, 0);
  EXPECT_EQ(quiet, "");
}

TEST(Precision, OutsideTheAcceptedRangeIsAnErrorBeforeAnyNumberExists) {
  for (int bad : {0, -1, INT_MIN, kMaxPrecision + 1, INT_MAX}) {
    auto [count, out] = captured([bad] { return call<Mandelbrot>({"0", "0", "0", "0"}, 9, bad); });
    EXPECT_EQ(count, -1047) << bad;
    EXPECT_EQ(out, "Caught an error: precisionBits " + std::to_string(bad) +
                       " is outside the accepted range 1 to " + std::to_string(kMaxPrecision) +
                       "\n");
  }
  // 2 and its square 4 are powers of two, hence exact even with a one-bit significand, and the
  // point escapes in pass 0.
  EXPECT_EQ(call<Mandelbrot>({"2", "0", "0", "0"}, 9, 1), 0);  // 1 bit is valid
}

TEST(Strings, NullIsAnErrorNamingTheParameter) {
  // The strings go in the order zRe, zIm, cRe, cIm, so the null in last place must be reported as
  // cIm.
  auto [count, out] = captured([] { return call<Mandelbrot>({"0", "0", "0", nullptr}, 9, 53); });
  EXPECT_EQ(count, -1047);
  EXPECT_EQ(out, "Caught an error: cIm is null\n");
}

TEST(Strings, TextMpfrCannotParseWhollyIsAnErrorNamingTheParameter) {
  // shown is the text as the message quotes it: each control or non-ASCII byte becomes one
  // question mark, so the two-byte character gives two, and text over 40 characters is cut there
  // and ends in three dots, even when the offending x lies beyond the cut.
  struct Case { const char* text; const char* shown; };
  for (const Case& c : {Case{"", ""}, Case{"abc", "abc"}, Case{"1.5xyz", "1.5xyz"},
                        Case{"0.5 ", "0.5 "}, Case{"1\x01\xc3\xa9", "1???"},
                        Case{"1234567890123456789012345678901234567890x12345",
                             "1234567890123456789012345678901234567890..."}}) {
    auto [count, out] = captured([&c] { return call<Mandelbrot>({"0", c.text, "0", "0"}, 9, 53); });
    EXPECT_EQ(count, -1047) << c.text;
    EXPECT_EQ(out, std::string("Caught an error: zIm is not a base-10 number: \"") + c.shown + "\"\n");
  }
}

// Leading blanks are accepted, though a trailing one is an error. A NaN never counts as escaped
// and runs to the cap, while an infinite z escapes in pass 0. With c = 1 the orbit is 0, 1, 2,
// which gives 2.
TEST(Strings, WhatMpfrParsesWhollyKeepsItsValue) {
  struct Case { const char* zRe; const char* cRe; Count cap; Count result; };
  for (const Case& c : {Case{"nan", "0", 7, 7}, Case{"0", "nan", 7, 7}, Case{"inf", "0", 7, 0},
                        Case{"-inf", "0", 7, 0}, Case{"0", "inf", 7, 7}, Case{"1e-30", "0", 7, 7},
                        Case{"2E+0", "0", 7, 0}, Case{"  2", "0", 7, 0}, Case{"-0", "1", 7, 2},
                        Case{"+0.0", "1", 7, 2}, Case{"0", "1E+3", 7, 1}}) {
    auto [count, out] = captured([&c] { return call<Mandelbrot>({c.zRe, "0", c.cRe, "0"}, c.cap, 53); });
    EXPECT_EQ(count, c.result) << c.zRe << " " << c.cRe;
    EXPECT_EQ(out, "");
  }
}

// The limit is 19 digits in total, leading zeros included. The largest such integer, 10^19 - 1, is
// below 2^64, whereas 20 digits may not fit in 64 bits.
TEST(Strings, ShortDecimalsParseBitForBitAsMpfrSetStrDoes) {
  std::vector<std::string> texts = {"0", "-0", "+0", "-0.0", "0.000", "7", "-1", "0.5", "-0.25",
                                    "0.1", "1234567890123456789", "-9999999999999999999",
                                    "0.0000000000000000001", "9.999999999999999999",
                                    "-0.10109636384562216", "0.95628651080914", "00012.500"};
  std::mt19937_64 rng(14);
  for (int i = 0; i < 3000; ++i) {
    std::string t = rng() % 3 == 0 ? "-" : rng() % 5 == 0 ? "+" : "";
    // Between 1 and 21 digits in all, so the random texts fall on both sides of the 19-digit
    // limit.
    const int whole = 1 + rng() % 10, fraction = rng() % 12;
    for (int d = 0; d < whole; ++d) t += static_cast<char>('0' + rng() % 10);
    // No point without digits after it, since a text such as "5." is declined whatever its length.
    if (fraction > 0) t += '.';
    for (int d = 0; d < fraction; ++d) t += static_cast<char>('0' + rng() % 10);
    texts.push_back(t);
  }
  for (int prec : {1, 2, 3, 5, 11, 24, 53, 63, 64, 65, 100, 128, 129, 300}) {
    test::Number fast(prec), reference(prec);
    for (const std::string& t : texts) {
      ASSERT_EQ(mpfr_set_str(reference, t.c_str(), 10, MPFR_RNDN), 0) << t;
      const bool taken = parse_short_decimal(fast, t.c_str());
      const bool short_enough = std::count_if(t.begin(), t.end(), ::isdigit) <= 19;
      ASSERT_EQ(taken, short_enough) << t;
      if (!taken) continue;
      // mpfr_equal_p treats -0 and +0 as equal, so the sign needs its own comparison.
      EXPECT_TRUE(mpfr_equal_p(fast, reference) && mpfr_signbit(fast) == mpfr_signbit(reference))
          << t << " at " << prec << " bits";
    }
  }
  // Everything else is left to mpfr_set_str.
  test::Number x(53);
  // Declining is not an error: the list mixes numbers that mpfr_set_str does read, such as "1e5",
  // " 1" and the 20-digit one, with text it rejects too, such as "1,5".
  for (const char* t : {"", "-", ".5", "5.", "1e5", " 1", "1 ", "0x10", "nan", "inf", "1,5",
                        "12345678901234567890", "--1", "+-1", "1.2.3"}) {
    EXPECT_FALSE(parse_short_decimal(x, t)) << t;
  }
}

TEST(Strings, ErrorsInOneCallLeaveTheNextCallUnaffected) {
  captured([] { return call<Mandelbrot>({"0", "0", "x", "0"}, 9, 53); });
  // The valid call after the failed one must give the usual count for c = 1, whose orbit 0, 1, 2
  // escapes in pass 2.
  EXPECT_EQ(call<Mandelbrot>({"0", "0", "1", "0"}, 9, 53), 2);
}

}  // namespace
}  // namespace pv
