// Inputs at the edges of what a call accepts, through every kernel's core:
// precision limits, values beyond MPFR's default exponent range, NaN orbits
// with the largest cap, the thread's MPFR state and the locale.
#include <clocale>
#include <climits>
#include <cstdint>
#include <cstdlib>
#include <string>
#include <vector>

#include "support/kernel_registry.hpp"
#include "test_support.hpp"

namespace pv {
namespace {

using test::captured;

// Strings for a kernel with n string parameters: z, c and p each given by
// its leading components, the rest "0"; p is dropped where there is none.
std::vector<const char*> point(std::size_t n, std::vector<const char*> z,
                               std::vector<const char*> c, std::vector<const char*> p = {}) {
  const std::size_t d = n <= 6 ? 2 : 4;
  std::vector<const char*> out(n, "0");
  std::size_t group = 0;
  for (const auto& part : {z, c, p}) {
    for (std::size_t i = 0; i < part.size() && i < d && group * d + i < n; ++i) {
      out[group * d + i] = part[i];
    }
    ++group;
  }
  return out;
}

bool is_phoenix(const KernelEntry& k) { return k.strings == 6 || k.strings == 12; }

struct Row {
  const char* name;
  bool phoenixOnly;
  std::vector<const char*> z, c, p;
  Count cap;
  std::int32_t precision;
  Count expected;
  const char* message;  // the whole line printed, or "" for none
};

const std::string kTooFine = "precisionBits " + std::to_string(kMaxPrecision + 1) +
                             " is outside the accepted range 1 to " +
                             std::to_string(kMaxPrecision);
const std::string kIntMax = "precisionBits 2147483647 is outside the accepted range 1 to " +
                            std::to_string(kMaxPrecision);
const std::string kOverflow = "a value exceeds MPFR's widest exponent range";

// 1e161614249 is the first power of ten whose square leaves the default
// range (about 2^(2^30)); 1e400000000 is beyond the range itself, and
// 1e1000000000000000000 squared is beyond the widest one.
const std::vector<Row>& rows() {
  static const std::vector<Row> table = {
      {"largest precision", false, {"2"}, {}, {}, 0, kMaxPrecision, 0, ""},
      {"precision above the largest", false, {}, {}, {}, 10, kMaxPrecision + 1, -1047, kTooFine.c_str()},
      {"precision INT_MAX", false, {}, {}, {}, 10, INT_MAX, -1047, kIntMax.c_str()},
      {"c whose square overflows", false, {}, {"1e161614249"}, {}, 50, 64, 1, ""},
      {"negative c whose square overflows", false, {}, {"0", "-1e161614249"}, {}, 50, 64, 1, ""},
      {"c just below", false, {}, {"1e161614248"}, {}, 50, 64, 1, ""},
      {"c beyond the default range", false, {}, {"1e400000000"}, {}, 50, 200, 1, ""},
      {"z beyond the default range", false, {"-1e400000000"}, {}, {}, 50, 64, 0, ""},
      {"huge c, negative cap", false, {}, {"1e161614249"}, {}, -3, 64, -3, ""},
      {"c whose square is beyond every range", false, {}, {"1e1000000000000000000"}, {}, 50, 64,
       -1047, kOverflow.c_str()},
      {"p whose square overflows", true, {"0.5"}, {"0.3"}, {"1e161614249"}, 50, 64, 3, ""},
      {"p whose square is beyond every range", true, {"0.5"}, {"0.3"}, {"1e1000000000000000000"},
       50, 64, -1047, kOverflow.c_str()},
      {"nan iterate, largest cap", false, {"nan"}, {"0.3"}, {}, INT_MAX, 64, INT_MAX, ""},
      {"nan second component of z, largest cap", false, {"0", "nan"}, {"-0.5"}, {}, INT_MAX, 128,
       INT_MAX, ""},
      {"infinite c, largest cap", false, {}, {"inf"}, {}, INT_MAX, 64, INT_MAX, ""},
      {"nan c, largest cap", false, {"2"}, {"0", "nan"}, {}, INT_MAX, 64, INT_MAX, ""},
      {"infinite p, largest cap", true, {}, {}, {"-inf"}, INT_MAX, 64, INT_MAX, ""},
      {"infinite iterate", false, {"inf"}, {"0.1"}, {}, INT_MAX, 64, 0, ""},
  };
  return table;
}

TEST(KernelInputs, EveryRowGivesItsResultOnEveryKernel) {
  for (const KernelEntry& k : kKernels) {
    for (const Row& r : rows()) {
      if (r.phoenixOnly && !is_phoenix(k)) continue;
      const auto text = point(k.strings, r.z, r.c, r.p);
      auto [count, out] = captured([&] { return k.run(text.data(), r.cap, r.precision); });
      EXPECT_EQ(count, r.expected) << k.tag << ": " << r.name;
      EXPECT_EQ(out, r.message[0] ? "Caught an error: " + std::string(r.message) + "\n" : "")
          << k.tag << ": " << r.name;
    }
  }
}

// The state MPFR keeps per thread: an exponent range and flags.
struct ThreadState {
  mpfr_exp_t emin, emax;
  mpfr_flags_t flags;
  static ThreadState now() { return {mpfr_get_emin(), mpfr_get_emax(), mpfr_flags_save()}; }
  void apply() const {
    mpfr_set_emin(emin);
    mpfr_set_emax(emax);
    mpfr_flags_restore(flags, MPFR_FLAGS_ALL);
  }
  bool operator==(const ThreadState& o) const {
    return emin == o.emin && emax == o.emax && flags == o.flags;
  }
};

TEST(KernelInputs, TheThreadsMpfrStateNeitherChangesCountsNorIsChanged) {
  const ThreadState original = ThreadState::now();
  const ThreadState states[] = {
      {-64, 64, 0},                              // 1e10 overflows here
      {-10, 1000, MPFR_FLAGS_ALL},               // 1e-5 underflows here
      {mpfr_get_emin_min(), mpfr_get_emax_max(), MPFR_FLAGS_ERANGE | MPFR_FLAGS_NAN},
      {MPFR_EMIN_DEFAULT, MPFR_EMAX_DEFAULT, MPFR_FLAGS_OVERFLOW},  // no stale overflow
  };
  struct Call { const char* name; std::vector<const char*> z, c; Count expected; };
  // z = (1, 1e-5) escapes on pass 0 unless 1e-5 underflows and leaves |z| = 1 = B.
  const Call calls[] = {{"c = 1e10", {}, {"1e10"}, 1},
                        {"z = (1, 1e-5)", {"1", "1e-5"}, {}, 0},
                        {"c = 1e161614249", {}, {"1e161614249"}, 1}};
  for (const ThreadState& s : states) {
    for (const KernelEntry& k : kKernels) {
      for (const Call& c : calls) {
        const auto text = point(k.strings, c.z, c.c);
        s.apply();
        const Count count = k.run(text.data(), 1000, 64);
        const ThreadState after = ThreadState::now();
        original.apply();
        EXPECT_EQ(count, c.expected) << k.tag << " with emax " << s.emax << ", " << c.name;
        EXPECT_TRUE(after == s) << k.tag << ": the thread's range or flags changed";
      }
    }
  }
}

// Drives kernel K by hand, without the loop's early stop, from a NaN in each
// component of z with ordinary c and p, and checks what that stop rests on:
// the squared norm of every later pass is NaN as well.
template <template <class> class K>
void expect_nan_reaches_every_norm(const char* tag) {
  using Kernel = K<Mpfr>;
  const std::size_t n = kStringCount<Kernel>, d = n <= 6 ? 2 : 4;
  for (std::size_t i = 0; i < d; ++i) {
    std::vector<const char*> text(n, "0.125");
    for (std::size_t j = d; j < n; ++j) text[j] = j % 2 ? "-0.25" : "0.375";
    text[i] = "nan";
    Mpfr a(53);
    Kernel k;
    k.numbers([&a](auto&... x) { a.init(x...); });
    for (const Constant<Mpfr>& c : k.constants()) a.set(*c.x, c.value);
    const auto in = k.inputs();
    for (std::size_t j = 0; j < in.size(); ++j) ASSERT_TRUE(a.parse(*in[j], text[j]));
    k.setup(a);
    for (int pass = 0; pass < 10; ++pass) {
      EXPECT_FALSE(k.escapes(a));
      EXPECT_TRUE(mpfr_nan_p(k.squared_norm())) << tag << ", NaN in z" << i << ", pass " << pass;
      k.step(a);
    }
    k.numbers([&a](auto&... x) { a.clear(x...); });
  }
}

TEST(KernelInputs, ANanComponentReachesEveryLaterNorm) {
  expect_nan_reaches_every_norm<Mandelbrot>("mandelbrot");
  expect_nan_reaches_every_norm<MandelCube>("mandelcube");
  expect_nan_reaches_every_norm<Phoenix>("phoenix");
  expect_nan_reaches_every_norm<MandelbrotQtn>("mandelbrotqtn");
  expect_nan_reaches_every_norm<MandelcubeQtn>("mandelcubeqtn");
  expect_nan_reaches_every_norm<MandelcubeQtnExactBound>("mandelcubeqtnexactbound");
  expect_nan_reaches_every_norm<PhoenixQtn>("phoenixqtn");
  expect_nan_reaches_every_norm<LoopTetra2Qtn>("looptetra2qtn");
  expect_nan_reaches_every_norm<MandelbrotHC>("mandelbrothc");
  expect_nan_reaches_every_norm<PhoenixHC>("phoenixhc");
}

// A locale whose decimal point is ',' (generated by the build).
class CommaLocale : public testing::Test {
 protected:
  void SetUp() override {
    setenv("LOCPATH", PV_TEST_LOCALE_DIR, 1);
    ASSERT_NE(std::setlocale(LC_ALL, "de_DE.UTF-8"), nullptr)
        << "no de_DE.UTF-8 locale in " PV_TEST_LOCALE_DIR " (Debian: apt-get install locales)";
  }
  void TearDown() override {
    std::setlocale(LC_ALL, "C");
    unsetenv("LOCPATH");
  }
};

TEST_F(CommaLocale, OnlyAPointIsADecimalPoint) {
  ASSERT_STREQ(std::localeconv()->decimal_point, ",");
  struct Case { const char* cRe; Count expected; };
  for (const Case& c : {Case{"-0,75", -1047}, Case{",5", -1047}, Case{"2,5", -1047},
                        Case{"2.5,", -1047}, Case{"1,5e2", -1047}, Case{"2.5", 1},
                        Case{"1.5e2", 1}, Case{"nan", 1000}}) {
    for (const KernelEntry& k : kKernels) {
      const auto text = point(k.strings, {}, {c.cRe});
      auto [count, out] = captured([&] { return k.run(text.data(), 1000, 64); });
      EXPECT_EQ(count, c.expected) << k.tag << " " << c.cRe;
      if (c.expected == -1047) {
        EXPECT_NE(out.find("is not a base-10 number"), std::string::npos) << out;
      }
    }
  }
}

}  // namespace
}  // namespace pv
