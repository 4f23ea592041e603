// Counts do not depend on the calling thread's floating-point state, and the
// call gives that state back exactly: every kernel, at the two hardware
// precisions, one fixed-width and one MPFR precision, under every rounding
// mode in SSE, in the x87 unit and in both, x87 precision control at 24 and
// 53 bits, flush to zero, and flags raised in both units; on 64-bit ARM,
// under every rounding mode of FPCR, with flush-to-zero, default-NaN or
// both, and flags raised in FPSR. The row engine too, its detail included.
#include <cfenv>
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <limits>
#include <string>
#include <vector>

#include "kernels/quaternion/mandelcubeqtnexactbound.hpp"
#if PV_TEST_ROW_ENGINE
#include "engine/kernels.hpp"
#endif
#include "support/kernel_registry.hpp"
#include "test_support.hpp"

namespace pv {
namespace {

#if defined(__x86_64__)

// The MXCSR, the x87 control word and the x87 status word (flags and
// condition codes; the register stack top is the compiler's).
struct FpWords {
  unsigned int mxcsr;
  unsigned short control, status;

  static FpWords now() {
    FpWords w;
    asm volatile("stmxcsr %0" : "=m"(w.mxcsr));
    asm volatile("fnstcw %0" : "=m"(w.control));
    asm volatile("fnstsw %0" : "=m"(w.status));
    w.status &= static_cast<unsigned short>(~0x3800);
    return w;
  }
  // Loads all three; the status word goes in with a whole environment, the
  // only way to write it.
  void load() const {
    struct { unsigned short control, unused0, status, unused1, tag, unused2; unsigned int pointers[4]; } env;
    asm volatile("fnstenv %0" : "=m"(env));
    env.control = control;
    env.status = static_cast<unsigned short>((env.status & 0x3800) | status);
    asm volatile("fldenv %0" : : "m"(env));
    asm volatile("ldmxcsr %0" : : "m"(mxcsr));
  }
  bool operator==(const FpWords& o) const {
    return mxcsr == o.mxcsr && control == o.control && status == o.status;
  }
  std::string text() const {
    char buf[64];
    std::snprintf(buf, sizeof buf, "mxcsr %x control %x status %x", mxcsr, control, status);
    return buf;
  }
};

// SSE rounding control (MXCSR bits 13-14) and x87 rounding control (bits
// 10-11) of each mode, and the default words.
struct Mode { const char* name; unsigned int sse; unsigned short x87; };
constexpr Mode kModes[] = {{"nearest", 0x0000, 0x0000}, {"down", 0x2000, 0x0400},
                           {"up", 0x4000, 0x0800}, {"toward zero", 0x6000, 0x0c00}};
constexpr unsigned int kMxcsr = 0x1f80;     // all masked, nearest, no flag
constexpr unsigned short kControl = 0x037f;  // all masked, 64-bit precision, nearest

struct CallerState { std::string name; FpWords words; };

std::vector<CallerState> caller_states() {
  std::vector<CallerState> states;
  for (const Mode& m : kModes) {
    states.push_back({std::string("SSE ") + m.name, {kMxcsr | m.sse, kControl, 0}});
    states.push_back({std::string("x87 ") + m.name, {kMxcsr, static_cast<unsigned short>(kControl | m.x87), 0}});
    states.push_back({std::string("both ") + m.name,
                      {kMxcsr | m.sse, static_cast<unsigned short>(kControl | m.x87), 0}});
  }
  states.push_back({"x87 precision 24 bits", {kMxcsr, 0x007f, 0}});
  states.push_back({"x87 precision 53 bits", {kMxcsr, 0x027f, 0}});
  states.push_back({"flush to zero, denormals are zero", {kMxcsr | 0x8040, kControl, 0}});
  // Every flag of both units (x87: invalid, denormal, divide by zero,
  // overflow, underflow, precision, and C1), rounding up, x87 at 53 bits.
  states.push_back({"all flags, up, x87 at 53 bits", {kMxcsr | 0x4000 | 0x3f, 0x0a7f, 0x023f}});
  return states;
}

#elif defined(__aarch64__)

// FPCR (rounding, flush-to-zero, default-NaN, trap enables) and FPSR (the
// cumulative flags).
struct FpWords {
  std::uint64_t fpcr, fpsr;

  static FpWords now() {
    FpWords w;
    asm volatile("mrs %0, fpcr" : "=r"(w.fpcr) : : "memory");
    asm volatile("mrs %0, fpsr" : "=r"(w.fpsr) : : "memory");
    return w;
  }
  void load() const {
    asm volatile("msr fpcr, %0" : : "r"(fpcr) : "memory");
    asm volatile("msr fpsr, %0" : : "r"(fpsr) : "memory");
  }
  bool operator==(const FpWords& o) const { return fpcr == o.fpcr && fpsr == o.fpsr; }
  std::string text() const {
    char buf[64];
    std::snprintf(buf, sizeof buf, "fpcr %llx fpsr %llx", static_cast<unsigned long long>(fpcr),
                  static_cast<unsigned long long>(fpsr));
    return buf;
  }
};

// FPCR's rounding mode (RMode, bits 22-23) of each mode.
struct Mode { const char* name; std::uint64_t rmode; };
constexpr Mode kModes[] = {{"nearest", 0u << 22}, {"up", 1u << 22}, {"down", 2u << 22},
                           {"toward zero", 3u << 22}};
constexpr std::uint64_t kFlushToZero = 1u << 24, kDefaultNaN = 1u << 25;

struct CallerState { std::string name; FpWords words; };

std::vector<CallerState> caller_states() {
  std::vector<CallerState> states;
  for (const Mode& m : kModes) {
    states.push_back({m.name, {m.rmode, 0}});
    states.push_back({std::string(m.name) + ", flush to zero", {m.rmode | kFlushToZero, 0}});
    states.push_back({std::string(m.name) + ", default NaN", {m.rmode | kDefaultNaN, 0}});
    states.push_back({std::string(m.name) + ", flush to zero, default NaN",
                      {m.rmode | kFlushToZero | kDefaultNaN, 0}});
  }
  // Every cumulative flag (invalid, divide by zero, overflow, underflow,
  // inexact, input denormal), rounding up.
  states.push_back({"all flags, up", {1u << 22, 0x9f}});
  return states;
}

#endif

#if defined(__x86_64__) || defined(__aarch64__)

// The strings of one call for kernel k: z, c and (Phoenix maps) p, the
// missing components 0.
std::vector<std::string> point(const KernelEntry& k, std::vector<std::string> z,
                               std::vector<std::string> c = {}) {
  const std::size_t n = k.strings == 4 || k.strings == 6 ? 2 : 4;
  std::vector<std::string> text;
  for (auto* part : {&z, &c}) {
    part->resize(n, "0");
    text.insert(text.end(), part->begin(), part->end());
  }
  if (k.strings == 6 || k.strings == 12) text.resize(text.size() + n, "0");
  return text;
}

// 1 + 0.3 ulp at p bits: 1 when converted to nearest, the next number up
// when converted upward. With c (and p) 0 every bound but the exact cubic
// one is 1 and the orbit of 1 stays at 1, so that one ulp decides between
// escaping at once and the cap. digits: more than 19; exponent: the same
// digits as an integer times a power of ten.
std::string just_above_one(int p, bool exponent) {
  test::Number x(256, 0.3);
  mpfr_mul_2si(x, x, 1 - p, MPFR_RNDN);
  mpfr_add_ui(x, x, 1, MPFR_RNDN);
  char buf[64];
  mpfr_snprintf(buf, sizeof buf, "%.30Rf", x.x);
  if (!exponent) return buf;
  std::string digits = std::string(buf).erase(1, 1);
  return digits + "e-30";
}

// A component of c for the exact cubic bound whose double evaluation, in
// the upward rounding mode, gives a bound other than the one to nearest,
// and a z between the two: whether z escapes at pass 0 depends on the mode
// the bound was computed in.
struct BoundFixture { std::string c0, z0; };
BoundFixture bound_between_modes() {
  for (double m = 0.1;; m += 0.001) {
    const double near = exact_cubic_radius(m);
    std::fesetround(FE_UPWARD);
    const double up = exact_cubic_radius(m);
    std::fesetround(FE_TONEAREST);
    if (near * near == up * up) continue;
    const long double lo = std::fmin(near * near, up * up), hi = std::fmax(near * near, up * up);
    char c0[64], z0[64];
    std::snprintf(c0, sizeof c0, "%.17g", m);
    std::snprintf(z0, sizeof z0, "%.30Lf", std::sqrt(lo + 0.75L * (hi - lo)));
    return {c0, z0};
  }
}

// Every parsing route: short decimals, more than 19 digits, exponents, the
// neighbours of the smallest normal number of the format, a late escape.
std::vector<std::vector<std::string>> points(const KernelEntry& k, int bits, const BoundFixture& bound) {
  const int p = bits == 64 ? 64 : 53;
  const char* belowMin = p == 64 ? "3.3621031431120935062e-4932" : "2.2250738585072009e-308";
  const char* aboveMin = p == 64 ? "3.3621031431120935064e-4932" : "2.2250738585072019e-308";
  std::vector<std::vector<std::string>> out = {
      point(k, {"0", "0"}, {"-0.7454", "0.1130"}),
      point(k, {just_above_one(p, false)}),
      point(k, {just_above_one(p, true)}),
      point(k, {"0", belowMin}, {"-0.7454", "0.1130"}),
      point(k, {"0", aboveMin}, {"-0.7454", "0.1130"}),
      point(k, {"0", "0"}, {"-0.7436438870371587254", "0.1318259042053988"}),
  };
  if (std::string(k.tag) == "mandelcubeqtnexactbound") out.push_back(point(k, {bound.z0}, {bound.c0}));
  return out;
}

// Each call under each caller state gives the count of the same call in the
// default state without the hardware path (MPFR at 53 and 64 bits), and the
// caller's words come back exactly.
TEST(CallerState, NeitherChangesACountNorIsChanged) {
  const BoundFixture bound = bound_between_modes();
  const std::vector<CallerState> states = caller_states();
  struct Precision { int bits; Count cap; };
  const Precision precisions[] = {{53, 3000}, {64, 3000}, {128, 1000}, {1100, 150}};
  for (const KernelEntry& k : kKernels) {
    for (const Precision& prec : precisions) {
      for (const std::vector<std::string>& text : points(k, prec.bits, bound)) {
        std::vector<const char*> ptrs;
        for (const std::string& s : text) ptrs.push_back(s.c_str());
        std::fesetenv(FE_DFL_ENV);
        const Count expected =
            test::captured([&] { return k.run_mpfr(ptrs.data(), prec.cap, prec.bits); }).first;
        for (const CallerState& state : states) {
          state.words.load();
          const FpWords before = FpWords::now();
          const Count count = test::captured([&] { return k.run(ptrs.data(), prec.cap, prec.bits); }).first;
          const FpWords after = FpWords::now();
          std::fesetenv(FE_DFL_ENV);
          ASSERT_TRUE(before == state.words) << state.name << ": the test's own state";
          EXPECT_EQ(count, expected) << k.tag << " " << prec.bits << " bits, " << state.name << ", "
                                     << text[0] << " " << text[1] << " c0 " << text[k.strings == 4 || k.strings == 6 ? 2 : 4];
          EXPECT_TRUE(before == after) << k.tag << " " << prec.bits << " bits, " << state.name << ": "
                                       << before.text() << " / " << after.text();
        }
      }
    }
  }
}

#if PV_TEST_ROW_ENGINE
// The row engine the same way, each call a job of one pixel whose column and
// row strings are the call's first two (z0 and z1): its count and its escape
// detail, bit for bit, are those of the default state, and the caller's
// words come back exactly. With the derivative the pixel runs one at a time;
// without it, at 53 bits, in vector lanes, at every level this processor
// has, each forced in turn.
TEST(CallerState, TheRowEngineNeitherChangesACountOrADetailNorIsChanged) {
  const BoundFixture bound = bound_between_modes();
  const std::vector<CallerState> states = caller_states();
  struct Precision { int bits; Count cap; };
  const Precision precisions[] = {{53, 3000}, {64, 3000}, {128, 1000}, {1100, 150}};
  std::vector<const char*> levels = {nullptr};
  for (rows::LaneLevel l : {rows::LaneLevel::kSse2, rows::LaneLevel::kAvx2,
                            rows::LaneLevel::kAvx512, rows::LaneLevel::kNeon}) {
    if (rows::lane_level_supported(l)) levels.push_back(rows::lane_level_name(l));
  }
  const std::int32_t zero = 0;
  for (const KernelEntry& k : kKernels) {
    for (const Precision& prec : precisions) {
      for (const std::vector<std::string>& text : points(k, prec.bits, bound)) {
        const rows::JobRequest request{text, 0, 1, {text[0]}, {text[1]}, prec.bits};
        std::fesetenv(FE_DFL_ENV);
        std::vector<const char*> ptrs;
        for (const std::string& s : text) ptrs.push_back(s.c_str());
        const Count expected =
            test::captured([&] { return k.run_mpfr(ptrs.data(), prec.cap, prec.bits); }).first;
        for (const char* level : levels) {
          if (level != nullptr) ::setenv("PV_LANES", level, 1);
          std::string error;
          const auto job = rows::open(k.tag, request, &error);
          ::unsetenv("PV_LANES");
          ASSERT_TRUE(job) << error;
          for (const unsigned what : {pv::kDetailDerivative, 0u}) {
            double want[kDetailStride];
            Count count = 0;
            job->run(&zero, &zero, 1, prec.cap, &count, want, what);
            for (const CallerState& state : states) {
              double got[kDetailStride];
              state.words.load();
              const FpWords before = FpWords::now();
              job->run(&zero, &zero, 1, prec.cap, &count, got, what);
              const FpWords after = FpWords::now();
              std::fesetenv(FE_DFL_ENV);
              const std::string where = std::string(k.tag) + " " + std::to_string(prec.bits) +
                                        " bits, " + state.name + ", " + text[0] + " " + text[1] +
                                        ", lanes " + rows::lane_level_name(job->lanes()) +
                                        ", detail " + std::to_string(what);
              EXPECT_EQ(count, expected) << where;
              EXPECT_EQ(std::memcmp(got, want, sizeof got), 0) << where << ": the detail";
              EXPECT_TRUE(before == after) << where << ": " << before.text() << " / " << after.text();
            }
          }
        }
      }
    }
  }
}
#endif

// The fixtures do what they are for: one ulp of the conversion, and the
// rounding mode of the exact cubic bound, each change a count.
TEST(CallerState, FixturesDependOnTheRounding) {
  const KernelEntry& mandelbrot = kKernels[0];
  for (int bits : {53, 64}) {
    for (bool exponent : {false, true}) {
      const std::vector<std::string> one = point(mandelbrot, {"1"});
      const std::vector<std::string> above = point(mandelbrot, {just_above_one(bits, exponent)});
      std::vector<const char*> a, b;
      for (const std::string& s : one) a.push_back(s.c_str());
      for (const std::string& s : above) b.push_back(s.c_str());
      EXPECT_EQ(mandelbrot.run_mpfr(a.data(), 100, bits), 100);
      EXPECT_EQ(mandelbrot.run_mpfr(b.data(), 100, bits), 100) << "rounds to 1";
      EXPECT_EQ(mandelbrot.run_mpfr(b.data(), 100, bits + 1), 0) << "one more bit keeps it above 1";
    }
  }
  const BoundFixture bound = bound_between_modes();
  const double m = std::stod(bound.c0);
  const double near = exact_cubic_radius(m);
  std::fesetround(FE_UPWARD);
  const double up = exact_cubic_radius(m);
  std::fesetround(FE_TONEAREST);
  const long double z = std::stold(bound.z0);
  EXPECT_NE(z * z > near * near, z * z > up * up) << bound.c0 << " " << bound.z0;
}

#endif  // __x86_64__ || __aarch64__

}  // namespace
}  // namespace pv
