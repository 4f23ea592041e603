// The row engine's counts against the kernels' library calls, pixel by
// pixel: every kernel, both planes, the hardware, fixed-width and MPFR paths,
// the MPFR redo of pixels the first arithmetic declines, and strings that do
// not parse or leave MPFR's default exponent range.
#include <gtest/gtest.h>
#include <mpfr.h>

#include <cmath>
#include <cstdint>
#include <cstring>
#include <string>
#include <vector>

#include "engine/kernels.hpp"
#include "support/kernel_registry.hpp"
#include "test_support.hpp"

namespace pv {
namespace {

// The decimal of centre + step·(i − (n − 1)/2) with digits for the precision.
std::vector<std::string> axis(const char* centre, const char* width, int n, int precision,
                              int direction) {
  const mpfr_prec_t p = precision + 64;
  mpfr_t c, s, x;
  mpfr_inits2(p, c, s, x, static_cast<mpfr_ptr>(nullptr));
  mpfr_set_str(c, centre, 10, MPFR_RNDN);
  mpfr_set_str(s, width, 10, MPFR_RNDN);
  mpfr_div_ui(s, s, 8, MPFR_RNDN);  // every view is 8 pixels wide
  const int digits = static_cast<int>(precision * 0.30103) + 6;
  std::vector<std::string> out;
  for (int i = 0; i < n; ++i) {
    mpfr_mul_d(x, s, direction * (i - (n - 1) / 2.0), MPFR_RNDN);
    mpfr_add(x, x, c, MPFR_RNDN);
    char* text = nullptr;
    mpfr_asprintf(&text, "%.*Re", digits, x);
    out.emplace_back(text);
    mpfr_free_str(text);
  }
  mpfr_clears(c, s, x, static_cast<mpfr_ptr>(nullptr));
  return out;
}

struct View {
  const char* name;
  bool cPlane;
  const char* cx;
  const char* cy;
  const char* width;
  std::vector<std::string> fixed;  // z, c and p in argument order; the varying two unread
};

// A view of each kind for a kernel with n strings.
std::vector<View> views(const KernelEntry& k) {
  const bool four = k.strings >= 8, phoenix = k.strings == 6 || k.strings == 12;
  const bool cubic = std::string(k.tag).find("cube") != std::string::npos;
  const auto number = [&](std::vector<std::string> v) {
    v.resize(four ? 4 : 2, "0");
    return v;
  };
  const auto args = [&](std::vector<std::string> z, std::vector<std::string> c) {
    std::vector<std::string> out = number(z), cc = number(c);
    out.insert(out.end(), cc.begin(), cc.end());
    if (phoenix) {
      const std::vector<std::string> p = number({"-0.5", "0.1", "0.05", "-0.02"});
      out.insert(out.end(), p.begin(), p.end());
    }
    return out;
  };
  const char* cx = cubic ? "0.05" : phoenix ? "-0.45" : "-0.7";
  const std::vector<std::string> juliaC =
      cubic ? std::vector<std::string>{"0.55", "0.35", "0.05", "0"}
            : phoenix ? std::vector<std::string>{"0.5667", "0.01", "0", "0.02"}
                      : std::vector<std::string>{"-0.8", "0.156", "0.03", "0"};
  return {
      {"c plane", true, cx, "0.1", "3", args({"0", "0", "0.02", "0"}, {"0", "0", "0.1", "0"})},
      {"z plane", false, "0.05", "0.02", "3", args({"0", "0", "0.01", "0"}, juliaC)},
  };
}

// The counts of every pixel of a view through the library calls and the engine.
struct Both {
  std::vector<Count> library, exhaustive, engine, withDetail;
};

Both compute(const KernelEntry& k, const View& v, int precision, Count cap, int w = 8,
             int h = 6) {
  rows::JobRequest request;
  request.arguments = v.fixed;
  const std::size_t n = k.strings <= 6 ? 2 : 4;
  request.across = v.cPlane ? n : 0;
  request.up = request.across + 1;
  request.columns = axis(v.cx, v.width, w, precision, 1);
  request.rows = axis(v.cy, v.width, h, precision, -1);
  request.precisionBits = precision;
  Both out;
  std::vector<std::int32_t> rs, cs;
  for (int r = 0; r < h; ++r) {
    for (int c = 0; c < w; ++c) {
      std::vector<const char*> text;
      for (const std::string& s : request.arguments) text.push_back(s.c_str());
      text[request.across] = request.columns[c].c_str();
      text[request.up] = request.rows[r].c_str();
      out.library.push_back(k.run_detecting(text.data(), cap, precision));
      out.exhaustive.push_back(k.run_exhaustive(text.data(), cap, precision));
      rs.push_back(r);
      cs.push_back(c);
    }
  }
  std::string error;
  const auto job = rows::open(k.tag, request, &error);
  EXPECT_TRUE(job) << error;
  if (!job) return out;
  out.engine.resize(rs.size());
  out.withDetail.resize(rs.size());
  std::vector<double> detail(rs.size() * kDetailStride);
  job->run(rs.data(), cs.data(), rs.size(), cap, out.engine.data(), nullptr, 0);
  job->run(rs.data(), cs.data(), rs.size(), cap, out.withDetail.data(), detail.data(), pv::kDetailDerivative);
  return out;
}

TEST(RowEngine, CountsEqualTheLibraryCallsOnEveryPathAndPlane) {
  for (const KernelEntry& k : kKernels) {
    for (const int precision : {53, 64, 127, 256, 1024, 1100}) {
      for (const View& v : views(k)) {
        const Both b = compute(k, v, precision, 150);
        const std::string where = std::string(k.tag) + ", " + v.name + ", " +
                                  std::to_string(precision) + " bits";
        EXPECT_EQ(b.library, b.exhaustive) << where;
        EXPECT_EQ(b.engine, b.library) << where;
        EXPECT_EQ(b.withDetail, b.library) << where << ", with detail";
        // Not a view of one colour: some pixels escape early, some late or never.
        Count lo = b.library[0], hi = b.library[0];
        for (const Count c : b.library) lo = std::min(lo, c), hi = std::max(hi, c);
        EXPECT_LT(lo, hi) << where;
      }
    }
  }
}

// Squares of iterates near 1e-190 underflow in double, near 1e-2470 in the
// x87 format: every pixel is declined there and redone in MPFR.
TEST(RowEngine, PixelsTheHardwareDeclinesAreRedoneInMpfr) {
  for (const KernelEntry& k : kKernels) {
    const std::size_t n = k.strings <= 6 ? 2 : 4;
    for (const int precision : {53, 64}) {
      if (!hardware_precision(precision)) continue;
      View v = precision == 53
                   ? View{"tiny z", false, "3e-190", "-2e-190", "1e-189", {}}
                   : View{"tiny z", false, "3e-2470", "-2e-2470", "1e-2469", {}};
      v.fixed.assign(k.strings, "0");
      v.fixed[n] = "0.25";  // c
      std::vector<const char*> centre;
      for (const std::string& s : v.fixed) centre.push_back(s.c_str());
      centre[0] = v.cx;
      centre[1] = v.cy;
      Count hardware = 0;
      EXPECT_FALSE(kHardwareArithmetic && FpState::faithful() &&
                   k.run_hardware(centre.data(), 40, precision, &hardware))
          << k.tag << ": the hardware path takes the view";
      const Both b = compute(k, v, precision, 40, 4, 3);
      EXPECT_EQ(b.engine, b.library) << k.tag << " at " << precision;
      EXPECT_EQ(b.withDetail, b.library) << k.tag << " at " << precision;
    }
  }
}

// A job's pixels run to one cap after another, each run going on from the
// states the run before kept: the counts and the detail are those of runs
// from pass 0 at each cap, on every kernel and path, both planes, with
// detail (derivative and periods) and without; pixels reported settled are
// at the cap at every later cap; pixels the hardware declines (their state
// kept in MPFR) and views whose pixels the fast arithmetic takes alike.
TEST(RowEngine, KeptStatesGoOnToHigherCapsAsRunsFromPassZero) {
  const Count caps[] = {5, 37, 64, 201, 700};
  for (const KernelEntry& k : kKernels) {
    const std::size_t n = k.strings <= 6 ? 2 : 4;
    for (const int precision : {53, 64, 127, 1100}) {
      std::vector<View> vs = views(k);
      if (precision == 53) {
        View tiny{"tiny z", false, "3e-190", "-2e-190", "1e-189", {}};
        tiny.fixed.assign(k.strings, "0");
        tiny.fixed[n] = "0.25";
        vs.push_back(tiny);
      }
      for (const View& v : vs) {
        rows::JobRequest request;
        request.arguments = v.fixed;
        request.across = v.cPlane ? n : 0;
        request.up = request.across + 1;
        request.columns = axis(v.cx, v.width, 12, precision, 1);
        request.rows = axis(v.cy, v.width, 9, precision, -1);
        request.precisionBits = precision;
        std::string error;
        const auto job = rows::open(k.tag, request, &error);
        ASSERT_TRUE(job) << error;
        std::vector<std::int32_t> rs, cs;
        for (int r = 0; r < 9; ++r) {
          for (int c = 0; c < 12; ++c) rs.push_back(r), cs.push_back(c);
        }
        const std::size_t m = rs.size();
        for (const unsigned what : {0u, kDetailDerivative | kDetailPeriod}) {
          const std::string where = std::string(k.tag) + ", " + v.name + ", " +
                                    std::to_string(precision) + " bits, what " + std::to_string(what);
          std::vector<std::uint8_t> settled(m), ever(m, 0);
          bool goneOn = false;  // some pixel kept at one cap and run on at the next
          for (const Count cap : caps) {
            std::vector<Count> kept(m), direct(m);
            std::vector<double> keptDetail(m * kDetailStride), directDetail(m * kDetailStride);
            job->run_kept(rs.data(), cs.data(), m, cap, kept.data(), what ? keptDetail.data() : nullptr,
                          what, settled.data());
            job->run(rs.data(), cs.data(), m, cap, direct.data(), what ? directDetail.data() : nullptr, what);
            EXPECT_EQ(kept, direct) << where << ", cap " << cap;
            if (what) {
              EXPECT_EQ(std::memcmp(keptDetail.data(), directDetail.data(), m * kDetailStride * sizeof(double)), 0)
                  << where << ", cap " << cap;
            }
            // Kept: the pixels at the cap that neither escape at it nor are settled.
            std::vector<Count> above(m);
            job->run(rs.data(), cs.data(), m, cap + 1, above.data(), nullptr, 0);
            std::size_t atCap = 0;
            for (std::size_t i = 0; i < m; ++i) atCap += kept[i] == cap && above[i] != cap && !settled[i];
            EXPECT_EQ(job->kept(), atCap) << where << ", cap " << cap;
            for (std::size_t i = 0; i < m; ++i) {
              if (ever[i]) {
                EXPECT_EQ(kept[i], cap) << where << ", cap " << cap << ", settled before";
              }
              if (settled[i]) {
                EXPECT_EQ(kept[i], cap) << where;
                ever[i] = 1;
              } else if (kept[i] == cap && cap != caps[std::size(caps) - 1]) {
                goneOn = true;
              }
            }
          }
          if (v.cPlane) {
            EXPECT_TRUE(goneOn) << where;
          }
        }
      }
    }
  }
}

// A value beyond MPFR's default exponent range makes its pixels take the
// library's own MPFR call, which widens the range; a string that does not
// parse gives the error count, with its message once, when the job opens.
TEST(RowEngine, StringsOutsideTheRangeOrNotNumbers) {
  const KernelEntry& k = kKernels[0];  // mandelbrot
  for (const int precision : {53, 200, 2000}) {
    rows::JobRequest request;
    request.arguments = {"0", "0", "x", "y"};
    request.across = 2;
    request.up = 3;
    request.columns = {"-0.5", "1e400000000", "0.25"};
    request.rows = {"0", "zz", "1e-400000000"};
    request.precisionBits = precision;
    std::string error;
    const auto [job, printed] = [&] {
      testing::internal::CaptureStdout();
      auto j = rows::open(k.tag, request, &error);
      return std::make_pair(std::move(j), testing::internal::GetCapturedStdout());
    }();
    ASSERT_TRUE(job) << error;
    EXPECT_EQ(printed, "Caught an error: cIm is not a base-10 number: \"zz\"\n");
    for (std::int32_t r = 0; r < 3; ++r) {
      for (std::int32_t c = 0; c < 3; ++c) {
        const char* text[] = {"0", "0", request.columns[c].c_str(), request.rows[r].c_str()};
        const auto [expected, libraryOut] =
            test::captured([&] { return k.run(text, 50, precision); });
        Count got = 0;
        testing::internal::CaptureStdout();
        job->run(&r, &c, 1, 50, &got, nullptr, 0);
        const std::string engineOut = testing::internal::GetCapturedStdout();
        EXPECT_EQ(got, expected) << request.columns[c] << ", " << request.rows[r] << " at " << precision;
        if (r != 1) {
          EXPECT_EQ(engineOut, libraryOut);
        }
      }
    }
  }
}

TEST(RowEngine, PrecisionOutsideTheAcceptedRangeGivesTheErrorCount) {
  rows::JobRequest request{{"0", "0", "0", "0"}, 2, 3, {"0.1"}, {"0.2"}, kMaxPrecision + 1};
  std::string error;
  testing::internal::CaptureStdout();
  const auto job = rows::open("mandelbrot", request, &error);
  const std::string printed = testing::internal::GetCapturedStdout();
  ASSERT_TRUE(job) << error;
  EXPECT_NE(printed.find("precisionBits"), std::string::npos);
  const std::int32_t zero = 0;
  Count count = 0;
  std::vector<double> detail(kDetailStride);
  job->run(&zero, &zero, 1, 10, &count, detail.data(), pv::kDetailDerivative);
  EXPECT_EQ(count, kResultRuntimeError);
  EXPECT_TRUE(std::isnan(detail[0]));
}

TEST(RowEngine, OpenRefusesWhatNoCallCouldTake) {
  std::string error;
  const auto request = [](std::vector<std::string> a, std::size_t across, std::size_t up) {
    return rows::JobRequest{std::move(a), across, up, {"0"}, {"0"}, 53};
  };
  EXPECT_FALSE(rows::open("nosuch", request({"0", "0", "0", "0"}, 2, 3), &error));
  EXPECT_EQ(error, "no kernel nosuch");
  EXPECT_FALSE(rows::open("mandelbrot", request({"0", "0", "0"}, 2, 3), &error));
  EXPECT_EQ(error, "mandelbrot takes 4 strings, not 3");
  EXPECT_FALSE(rows::open("mandelbrot", request({"0", "0", "0", "0"}, 2, 2), &error));
  EXPECT_FALSE(rows::open("mandelbrot", request({"0", "0", "0", "0"}, 1, 2), &error));
  EXPECT_FALSE(rows::open("phoenix", request({"0", "0", "0", "0", "0", "0"}, 4, 5), &error));
  EXPECT_TRUE(rows::open("phoenix", request({"0", "0", "0", "0", "0", "0"}, 1, 0), &error));
}

}  // namespace
}  // namespace pv
