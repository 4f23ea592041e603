// The hardware path at 53 and 64 bits: the same counts as MPFR, the calls it
// must decline, the caller's floating-point state, and decimal conversion.
#include <cfenv>
#include <cstdint>
#include <random>
#include <string>
#include <vector>

#include "frame/hardware.hpp"
#include "kernels/complex/mandelbrot.hpp"
#include "support/kernel_registry.hpp"
#include "test_support.hpp"

namespace pv {
namespace {

using test::random_decimal;

// The strings of one call: z, c and (Phoenix maps) p, component by component.
struct Point {
  std::vector<std::string> text;
  std::vector<const char*> ptrs() const {
    std::vector<const char*> p;
    for (const std::string& s : text) p.push_back(s.c_str());
    return p;
  }
};

std::size_t components(const KernelEntry& k) { return k.strings == 4 || k.strings == 6 ? 2 : 4; }

// z, c, p as given (missing components 0), laid out for kernel k.
Point point(const KernelEntry& k, std::vector<std::string> z, std::vector<std::string> c,
            std::vector<std::string> p = {}) {
  Point out;
  const std::size_t n = components(k);
  for (auto* part : {&z, &c, &p}) {
    if (part == &p && k.strings != 6 && k.strings != 12) break;
    part->resize(n, "0");
    out.text.insert(out.text.end(), part->begin(), part->end());
  }
  return out;
}

// The hardware path gives MPFR's count, was really taken, and is what the
// call (given as "called", or made here) returns.
void expect_same(const KernelEntry& k, const Point& x, Count cap, int bits, Count called = -1) {
  const auto p = x.ptrs();
  Count hardware = -1;
  ASSERT_TRUE(k.run_hardware(p.data(), cap, bits, &hardware)) << k.tag << " " << bits;
  ASSERT_EQ(hardware, k.run_mpfr(p.data(), cap, bits))
      << k.tag << " " << bits << " cap " << cap << " z0 " << x.text[0] << " c0 " << x.text[components(k)];
  ASSERT_EQ(called < 0 ? k.run(p.data(), cap, bits) : called, hardware);
}

// Every kernel at both precisions, over c and over z (c fixed): random
// points at small caps, and late-escaping points (100 to 1999 passes at cap
// 2000, found by sampling) where the orbit comes near the bound many times.
// Only there can a difference of one rounding change a count: a precision
// control left at 53 bits changes about 2 % of them at 64 bits.
TEST(HardwarePath, GivesMpfrsCountOnEveryKernel) {
  std::mt19937_64 rng(12);
  std::uniform_real_distribution<double> re(-2, 0.5), im(-1.2, 1.2);
  const auto decimal = [&rng](double v) {
    char buf[40];
    std::snprintf(buf, sizeof buf, "%.19g", v);
    return std::string(buf);
  };
  for (const KernelEntry& k : kKernels) {
    for (int bits : {53, 64}) {
      if (!hardware_precision(bits)) continue;  // 64-bit ARM: no 64-bit format
      for (int i = 0; i < 100; ++i) {
        const Count cap = std::vector<Count>{0, 1, 7, 100}[i % 4];
        expect_same(k, point(k, {}, {decimal(re(rng)), decimal(im(rng)), random_decimal(rng, 0.5),
                                     random_decimal(rng, 0.5)},
                             {random_decimal(rng, 0.4), random_decimal(rng, 0.4)}), cap, bits);
      }
      int late = 0;
      for (long tries = 0; late < 100 && tries < 60000; ++tries) {
        const bool julia = tries % 2 == 1;
        const std::vector<std::string> p = {random_decimal(rng, 0.4), random_decimal(rng, 0.4)};
        const Point x = julia ? point(k, {decimal(re(rng) + 0.8), decimal(im(rng)),
                                          random_decimal(rng, 0.3)}, {"-0.8", "0.156", "0.05"}, p)
                              : point(k, {}, {decimal(re(rng)), decimal(im(rng)),
                                              random_decimal(rng, 0.3)}, p);
        const auto ptrs = x.ptrs();
        const Count n = k.run(ptrs.data(), 2000, bits);
        if (n < 100 || n == 2000) continue;
        ++late;
        expect_same(k, x, 2000, bits, n);
        if (HasFatalFailure()) return;
      }
      EXPECT_GE(late, 60) << k.tag << " " << bits << ": too few late-escaping points found";
    }
  }
}

// Values that leave the hardware format's normal range, in z, c or p, at
// the precision given; every call agrees with MPFR. kDeclined marks those
// that every kernel must hand to MPFR at cap 100 (inputs that do not
// convert, squares or bounds that overflow or underflow), kTaken those it
// must keep (signed zeros, values normal in the wider format). A tiny c or
// p is declined where its square is taken and may be kept where only the
// complex Phoenix kernel's hypot sees it.
enum Path { kDeclined, kTaken, kEither };
TEST(HardwarePath, FallsBackToMpfrOutsideTheNormalRange) {
  struct Case { int bits; char slot; const char* value; Path path; };
  const Case cases[] = {
      {53, 'z', "1e-160", kDeclined},  {53, 'z', "1e-310", kDeclined},
      {53, 'z', "1e155", kDeclined},   {53, 'z', "1e200", kDeclined},
      {53, 'z', "1e309", kDeclined},   {53, 'z', "1e-400", kDeclined},
      {53, 'c', "1e-160", kEither},  {53, 'c', "1e-310", kDeclined},
      {53, 'c', "1e155", kDeclined},   {53, 'c', "-1e200", kDeclined},
      {53, 'c', "1e309", kDeclined},   {53, 'p', "1e-160", kEither},
      {53, 'p', "1e-320", kDeclined},  {53, 'p', "1e200", kDeclined},
      {53, 'z', "-0", kTaken},         {53, 'c', "-0.0e7", kTaken},
      {53, 'z', "2.2250738585072014e-308", kDeclined},  // the smallest normal
      {64, 'z', "1e-2470", kDeclined}, {64, 'z', "1e-4940", kDeclined},
      {64, 'z', "1e2470", kDeclined},  {64, 'z', "1e4933", kDeclined},
      {64, 'c', "1e-2470", kEither}, {64, 'c', "1e2470", kDeclined},
      {64, 'c', "1e4933", kDeclined},  {64, 'p', "1e-2470", kEither},
      {64, 'p', "1e3000", kDeclined},  {64, 'z', "1e-400", kTaken},
      {64, 'z', "1e309", kTaken},   {64, 'p', "-0", kTaken},
  };
  for (const KernelEntry& k : kKernels) {
    const bool phoenix = k.strings == 6 || k.strings == 12;
    for (const Case& c : cases) {
      if (c.slot == 'p' && !phoenix) continue;
      std::vector<std::string> z = {"0.1"}, cc = {"-0.3", "0.2"}, p = {"0.2"};
      (c.slot == 'z' ? z : c.slot == 'c' ? cc : p)[0] = c.value;
      const Point x = point(k, z, cc, p);
      const auto ptrs = x.ptrs();
      for (Count cap : {0, 100}) {
        const Count mpfr = k.run_mpfr(ptrs.data(), cap, c.bits);
        EXPECT_EQ(k.run(ptrs.data(), cap, c.bits), mpfr) << k.tag << " " << c.bits << " " << c.value;
        Count hardware = -1;
        const bool taken = k.run_hardware(ptrs.data(), cap, c.bits, &hardware);
        if (!hardware_precision(c.bits)) {
          EXPECT_FALSE(taken) << k.tag << " " << c.bits << ": no hardware format";
          continue;
        }
        if (c.path == kDeclined && cap == 100) {
          EXPECT_FALSE(taken) << k.tag << " " << c.bits << " " << c.value;
        }
        if (c.path == kTaken) {
          EXPECT_TRUE(taken) << k.tag << " " << c.bits << " " << c.value;
        }
        if (taken) {
          EXPECT_EQ(hardware, mpfr) << k.tag << " " << c.bits << " " << c.value;
        }
      }
    }
  }
}

#if defined(__x86_64__)
// The x87 control and status words and the MXCSR, as the caller left them.
struct FpWords {
  unsigned short control, status;
  unsigned int mxcsr;
  static FpWords now() {
    FpWords w;
    asm volatile("fnstcw %0" : "=m"(w.control));
    asm volatile("fnstsw %0" : "=m"(w.status));
    asm volatile("stmxcsr %0" : "=m"(w.mxcsr));
    return w;
  }
  bool operator==(const FpWords& o) const {
    return control == o.control && status == o.status && mxcsr == o.mxcsr;
  }
};

// A caller that rounds upward, has flags raised in both units and runs the
// x87 at 53 bits gets MPFR's count and its own state back, on the hardware
// path, the fallback path and an error path; its flags do not make the
// hardware path decline.
TEST(HardwarePath, KeepsTheCallersFloatingPointState) {
  const KernelEntry& mandelbrot = kKernels[0];
  const KernelEntry& phoenix = kKernels[2];
  const char* calm[] = {"0", "0", "-0.7454", "0.1130"};
  const char* overflowing[] = {"1e155", "0", "0.25", "0"};
  const char* bad[] = {"0", "0", "abc", "0"};
  const char* phoenixPoint[] = {"0", "0", "0.56667", "0", "-0.5", "0"};
  struct Call { const KernelEntry* k; const char* const* text; int bits; bool hardware; };
  const Call calls[] = {{&mandelbrot, calm, 53, true}, {&mandelbrot, calm, 64, true},
                        {&mandelbrot, overflowing, 53, false}, {&mandelbrot, bad, 53, false},
                        {&phoenix, phoenixPoint, 64, true}};
  std::vector<Count> expected;
  for (const Call& c : calls) {
    expected.push_back(test::captured([&] { return c.k->run_mpfr(c.text, 500, c.bits); }).first);
  }
  EXPECT_EQ(expected[3], kResultRuntimeError);

  for (std::size_t i = 0; i < std::size(calls); ++i) {
    std::fesetround(FE_UPWARD);
    volatile double big = 1e300;
    volatile long double bigx = std::numeric_limits<long double>::max();
    big = big * big;     // overflow and inexact flagged in SSE
    bigx = bigx * bigx;  // and in the x87 unit
    const unsigned short pc53 = 0x027f;  // x87: all masked, 53-bit precision, nearest
    asm volatile("fldcw %0" : : "m"(pc53));
    Count hardware = -1;
    const bool taken = calls[i].k->run_hardware(calls[i].text, 500, calls[i].bits, &hardware);
    if (calls[i].hardware) {
      EXPECT_TRUE(taken && hardware == expected[i]) << i;
    }
    const FpWords before = FpWords::now();
    EXPECT_EQ(before.mxcsr & 0x08, 0x08u) << "overflow flagged in SSE";
    EXPECT_EQ(before.status & 0x08, 0x08) << "overflow flagged in the x87 unit";
    const Count count = test::captured([&] { return calls[i].k->run(calls[i].text, 500, calls[i].bits); }).first;
    const FpWords after = FpWords::now();
    std::fesetenv(FE_DFL_ENV);
    EXPECT_EQ(count, expected[i]) << i;
    EXPECT_TRUE(before == after) << i << std::hex << " control " << before.control << "/" << after.control
                                 << " status " << before.status << "/" << after.status << " mxcsr "
                                 << before.mxcsr << "/" << after.mxcsr;
    EXPECT_EQ(before.mxcsr & 0x6000, 0x4000u) << "the test set upward rounding";
  }
}

// Loads the x87 status word: flags and condition codes as given, the
// register stack top kept (the only way to write the status word).
void set_x87_status(unsigned short status) {
  struct { unsigned short control, unused0, status, unused1, tag, unused2; unsigned int pointers[4]; } env;
  asm volatile("fnstenv %0" : "=m"(env));
  env.status = static_cast<unsigned short>((env.status & 0x3800) | (status & ~0x3800));
  asm volatile("fldenv %0" : : "m"(env));
}

// Every combination of the x87 condition codes C3 C2 C1 C0, with no flag
// and with the precision flag set, comes back exactly (the whole status
// word, the control word and the MXCSR) from a 64-bit call on the hardware
// path, one that falls back to MPFR and one that fails, and from 53-bit
// calls that fall back or fail. The restore sets most of these states by
// instructions that write the codes and checks the result; the others go
// through the whole environment.
TEST(HardwarePath, KeepsEveryX87StatusOfTheCaller) {
  const KernelEntry& mandelbrot = kKernels[0];
  const char* calm[] = {"0", "0", "-0.7454", "0.1130"};
  const char* overflowing64[] = {"1e2470", "0", "0.25", "0"};
  const char* overflowing53[] = {"1e155", "0", "0.25", "0"};
  const char* bad[] = {"0", "0", "abc", "0"};
  struct Call { const char* const* text; int bits; bool hardware; };
  const Call calls[] = {{calm, 64, true}, {overflowing64, 64, false}, {bad, 64, false},
                        {overflowing53, 53, false}, {bad, 53, false}};
  std::vector<Count> expected;
  for (const Call& c : calls) {
    expected.push_back(test::captured([&] { return mandelbrot.run_mpfr(c.text, 200, c.bits); }).first);
    Count hardware = -1;
    EXPECT_EQ(mandelbrot.run_hardware(c.text, 200, c.bits, &hardware), c.hardware) << c.bits;
  }
  constexpr unsigned short kCodes[] = {0x0100, 0x0200, 0x0400, 0x4000};  // C0, C1, C2, C3
  const unsigned short pc53 = 0x0a7f;  // x87: all masked, 53-bit precision, upward
  for (std::size_t i = 0; i < std::size(calls); ++i) {
    for (unsigned short flags : {0x00, 0x20}) {
      for (unsigned combination = 0; combination < 16; ++combination) {
        unsigned short status = flags;
        for (int bit = 0; bit < 4; ++bit) {
          if (combination & (1u << bit)) status |= kCodes[bit];
        }
        std::fesetround(FE_DOWNWARD);
        asm volatile("fldcw %0" : : "m"(pc53));
        set_x87_status(status);
        const FpWords before = FpWords::now();
        const Count count =
            test::captured([&] { return mandelbrot.run(calls[i].text, 200, calls[i].bits); }).first;
        const FpWords after = FpWords::now();
        std::fesetenv(FE_DFL_ENV);
        EXPECT_EQ(before.status & ~0x3800, status) << "the test set the status word";
        EXPECT_EQ(count, expected[i]) << i;
        EXPECT_TRUE(before == after) << "call " << i << std::hex << " status " << before.status << "/"
                                     << after.status << " control " << before.control << "/"
                                     << after.control << " mxcsr " << before.mxcsr << "/" << after.mxcsr;
      }
    }
  }
}

#endif  // defined(__x86_64__)

// What the hardware conversion of text gives, or nothing when it declines.
template <class T>
bool hardware_value(const char* text, T& x) {
  const FpState state(std::numeric_limits<T>::digits == 64);
  return Hardware<T>::parse(x, text);
}

// The exact decimal of the midpoint between x and the next number up of T,
// and the decimals just below and just above it.
template <class T>
std::vector<std::string> around_midpoint(T x) {
  constexpr int bits = std::numeric_limits<T>::digits;
  test::Number mid(bits + 1), back(2000);
  if constexpr (bits == 53) {
    mpfr_set_d(mid, x, MPFR_RNDN);
  } else {
    mpfr_set_ld(mid, x, MPFR_RNDN);
  }
  mpfr_nextabove(mid);  // at one more bit: the midpoint, exactly
  mpfr_exp_t e;
  char* digits = mpfr_get_str(nullptr, &e, 10, 400, mid, MPFR_RNDN);
  std::string d(digits);
  mpfr_free_str(digits);
  while (d.size() > 1 && d.back() == '0') d.pop_back();
  const std::string exact = "0." + d + "e" + std::to_string(e);
  mpfr_set_str(back, exact.c_str(), 10, MPFR_RNDN);
  EXPECT_EQ(mpfr_cmp(back, mid), 0) << "400 digits hold the midpoint " << exact;
  std::string below = d;
  below.back() = static_cast<char>(below.back() - 1);  // a midpoint's last digit is 5
  return {exact, "0." + below + "999e" + std::to_string(e), "0." + d + "001e" + std::to_string(e)};
}

// An MPFR number of the format's precision, as that format (exact).
template <class T>
T in_format(mpfr_srcptr x) {
  if constexpr (std::numeric_limits<T>::digits == 53) {
    return mpfr_get_d(x, MPFR_RNDN);
  } else {
    return mpfr_get_ld(x, MPFR_RNDN);
  }
}

// On halfway cases and their neighbours, strtod and strtold round exactly as
// MPFR does at 53 and 64 bits (ties to even).
template <class T>
void check_halfway_cases() {
  constexpr int bits = std::numeric_limits<T>::digits;
  std::mt19937_64 rng(bits);
  std::uniform_real_distribution<double> mantissa(1, 10);
  std::uniform_int_distribution<int> exponent(-30, 30);
  test::Number ref(bits);
  int checked = 0;
  for (int i = 0; i < 3000; ++i) {
    const T x = static_cast<T>(mantissa(rng)) * std::pow(static_cast<T>(10), exponent(rng)) +
                static_cast<T>(i % 7) / 1024;  // odd and even last bits
    for (const std::string& s : around_midpoint(x)) {
      ASSERT_EQ(mpfr_set_str(ref, s.c_str(), 10, MPFR_RNDN), 0) << s;
      T got = 0;
      ASSERT_TRUE(hardware_value(s.c_str(), got)) << s;
      ASSERT_EQ(got, in_format<T>(ref)) << bits << " bits: " << s;
      ++checked;
    }
  }
  EXPECT_EQ(checked, 9000);
}

// Short plain decimals (up to 19 digits, up to 19 after the point), which
// take one exact division, round as MPFR does; so do the 16- to 19-digit
// ones at 53 bits, which take the general conversion.
template <class T>
void check_short_decimals() {
  constexpr int bits = std::numeric_limits<T>::digits;
  std::mt19937_64 rng(bits + 1);
  test::Number ref(bits);
  for (int i = 0; i < 20000; ++i) {
    const int digits = 1 + static_cast<int>(rng() % 19);
    std::string s = rng() % 2 ? "-" : "";
    std::string d;
    for (int j = 0; j < digits; ++j) d += static_cast<char>('0' + rng() % 10);
    const std::size_t point = rng() % (d.size() + 1);
    s += point == 0 ? d : point == d.size() ? d : d.substr(0, point) + "." + d.substr(point);
    if (point == 0) s = (s[0] == '-' ? "-0." : "0.") + d;
    ASSERT_EQ(mpfr_set_str(ref, s.c_str(), 10, MPFR_RNDN), 0) << s;
    T got = 0;
    ASSERT_TRUE(hardware_value(s.c_str(), got)) << s;
    ASSERT_EQ(got, in_format<T>(ref)) << bits << " bits: " << s;
    ASSERT_EQ(std::signbit(got), mpfr_signbit(ref) != 0) << s;
  }
}

TEST(HardwareConversion, ShortDecimalsRoundAsMpfrAt53Bits) { check_short_decimals<double>(); }
TEST(HardwareConversion, HalfwayCasesRoundAsMpfrAt53Bits) { check_halfway_cases<double>(); }
#if defined(__x86_64__)  // the x87 format; 64-bit ARM has no 64-bit hardware format
TEST(HardwareConversion, ShortDecimalsRoundAsMpfrAt64Bits) { check_short_decimals<long double>(); }
TEST(HardwareConversion, HalfwayCasesRoundAsMpfrAt64Bits) { check_halfway_cases<long double>(); }
#endif

// The plain decimal grammar: whatever it takes, MPFR takes with the same
// value; everything else is left to MPFR.
TEST(HardwareConversion, TakesOnlyPlainDecimals) {
  struct Case { const char* text; bool taken; };
  for (const Case& c : {Case{"1", true}, Case{"+1.5", true}, Case{"-0", true}, Case{"1.", true},
                        Case{".5", true}, Case{"00012.50", true}, Case{"1e5", true},
                        Case{"1E+5", true}, Case{"-2.5e-3", true}, Case{"0e999999999999", true},
                        Case{"", false}, Case{".", false}, Case{"-", false}, Case{"e5", false},
                        Case{"1e", false}, Case{"1e+", false}, Case{" 1", false},
                        Case{"1 ", false}, Case{"inf", false}, Case{"nan", false},
                        Case{"0x10", false}, Case{"1,5", false}, Case{"1.5.2", false},
                        Case{"--1", false}, Case{"1@5", false}, Case{"1e5.5", false},
                        Case{"1e-99999999999", false}}) {
    double x = 0;
    EXPECT_EQ(hardware_value(c.text, x), c.taken) << '"' << c.text << '"';
    if (c.taken) {
      test::Number m(53);
      ASSERT_EQ(mpfr_set_str(m, c.text, 10, MPFR_RNDN), 0) << c.text;
      EXPECT_EQ(x, mpfr_get_d(m, MPFR_RNDN)) << c.text;
      EXPECT_EQ(std::signbit(x), mpfr_signbit(m) != 0) << c.text;
    }
  }
}

#if defined(__aarch64__)
// No 64-bit hardware format here, and the fixed-width arithmetic starts at
// 65 bits: a 64-bit call is declined by both, and computed in MPFR.
TEST(HardwarePath, SixtyFourBitsTakeMpfrOn64BitArm) {
  for (const KernelEntry& k : kKernels) {
    const std::vector<const char*> p(k.strings, "0.1");
    Count count = -1;
    EXPECT_FALSE(k.run_hardware(p.data(), 100, 64, &count)) << k.tag;
    EXPECT_TRUE(k.run_hardware(p.data(), 100, 53, &count)) << k.tag;
  }
  const char* text[] = {"0", "0", "-0.7454", "0.113"};
  Strings<Mandelbrot<Mpfr>> s{};
  for (std::size_t i = 0; i < s.size(); ++i) s[i] = text[i];
  const MpfrEnvironment environment;
  const auto fixed_width = [&s](mpfr_prec_t bits) {
    return compute_fixed_width<Mandelbrot, kDetectCycles>(s, 100, bits).has_value();
  };
  EXPECT_FALSE(fixed_width(64));
  EXPECT_TRUE(fixed_width(65));
}
#endif

}  // namespace
}  // namespace pv
