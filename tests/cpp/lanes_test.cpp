// The row engine's 53-bit pixels in vector lanes against the same pixels one
// at a time: every count and every detail bit for bit, at every level this
// processor has, each forced in turn (PV_LANES), for all ten kernels.
#include <gtest/gtest.h>

#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <memory>
#include <string>
#include <vector>

#include "engine/kernels.hpp"
#include "support/kernel_registry.hpp"
#include "test_support.hpp"

namespace pv {
namespace {

using rows::LaneLevel;

// The levels with lanes that this processor has.
std::vector<LaneLevel> vector_levels() {
  std::vector<LaneLevel> out;
  for (LaneLevel l : {LaneLevel::kSse2, LaneLevel::kAvx2, LaneLevel::kAvx512, LaneLevel::kNeon}) {
    if (rows::lane_level_supported(l)) out.push_back(l);
  }
  return out;
}

std::unique_ptr<rows::Job> open_at(LaneLevel level, const KernelEntry& k, const rows::JobRequest& r) {
  ::setenv("PV_LANES", rows::lane_level_name(level), 1);
  std::string error;
  std::unique_ptr<rows::Job> job = rows::open(k.tag, r, &error);
  ::unsetenv("PV_LANES");
  EXPECT_TRUE(job) << error;
  return job;
}

// Coordinates that end every way: at once, late, at the cap without
// repeating, by repeating exactly (0; -1, period 2; a period-3 centre), by a
// flag in a pass (an overflow at 3e154, an underflow at 1e-170), by a string
// the hardware does not take (1e-400), or near the boundary after many passes.
const std::vector<std::string> kColumns = {
    "-2.5", "-1.7548776662466927", "-1.25", "-1", "-0.75", "-0.1011", "0", "0.25",
    "0.2501", "0.3", "0.45", "1e-170", "3e154", "1e-400", "-0.7436438870371587254", "0.38"};
const std::vector<std::string> kRows = {"0", "0.1", "-0.65", "0.6", "1e-160", "2e-154", "-1e-3"};

struct Plane {
  const char* name;
  bool cPlane;
};

rows::JobRequest request(const KernelEntry& k, const Plane& p) {
  const bool four = k.strings >= 8, phoenix = k.strings == 6 || k.strings == 12;
  const std::size_t n = four ? 4 : 2;
  rows::JobRequest r;
  // z (0.01 in its third component where there is one), c (a Julia c on the z
  // plane) and p for the Phoenix maps.
  r.arguments.assign(k.strings, "0");
  if (four) r.arguments[2] = "0.01";
  if (!p.cPlane) {
    r.arguments[n] = phoenix ? "0.5667" : "-0.8";
    r.arguments[n + 1] = phoenix ? "0.01" : "0.156";
  }
  if (phoenix) {
    const char* pv[] = {"-0.5", "0.1", "0.05", "-0.02"};
    for (std::size_t i = 0; i < n; ++i) r.arguments[2 * n + i] = pv[i];
  }
  r.across = p.cPlane ? n : 0;
  r.up = r.across + 1;
  r.columns = kColumns;
  r.rows = kRows;
  r.precisionBits = 53;
  return r;
}

struct Result {
  std::vector<Count> counts;
  std::vector<double> detail;
};

Result run(const rows::Job& job, const std::vector<std::int32_t>& rs,
           const std::vector<std::int32_t>& cs, Count cap, int what) {
  Result out;
  out.counts.assign(rs.size(), -7);
  if (what >= 0) out.detail.assign(rs.size() * kDetailStride, -7);
  job.run(rs.data(), cs.data(), rs.size(), cap, out.counts.data(),
          what >= 0 ? out.detail.data() : nullptr, what >= 0 ? static_cast<unsigned>(what) : 0);
  return out;
}

// Every pixel of the grid, in order, in reverse order, and in blocks narrower
// than any level's lanes; with no detail, with the continuation, and with the
// period; at a low cap and at a high one.
TEST(Lanes, EveryCountAndDetailIsTheScalarPathsAtEveryLevel) {
  const std::vector<LaneLevel> levels = vector_levels();
  ASSERT_FALSE(levels.empty());
  std::vector<std::int32_t> rs, cs;
  for (std::int32_t r = 0; r < static_cast<std::int32_t>(kRows.size()); ++r) {
    for (std::int32_t c = 0; c < static_cast<std::int32_t>(kColumns.size()); ++c) {
      rs.push_back(r);
      cs.push_back(c);
    }
  }
  const std::vector<std::int32_t> rsBack(rs.rbegin(), rs.rend()), csBack(cs.rbegin(), cs.rend());
  for (const KernelEntry& k : kKernels) {
    for (const Plane& plane : {Plane{"c plane", true}, Plane{"z plane", false}}) {
      const rows::JobRequest r = request(k, plane);
      const auto scalar = open_at(LaneLevel::kScalar, k, r);
      ASSERT_TRUE(scalar);
      ASSERT_EQ(scalar->lanes(), LaneLevel::kScalar);
      for (LaneLevel level : levels) {
        const auto job = open_at(level, k, r);
        ASSERT_TRUE(job);
        ASSERT_EQ(job->lanes(), level);
        for (const Count cap : {Count{0}, Count{40}, Count{3000}}) {
          for (const int what : {-1, 0, static_cast<int>(kDetailPeriod)}) {
            const std::string where = std::string(k.tag) + ", " + plane.name + ", " +
                                      rows::lane_level_name(level) + ", cap " +
                                      std::to_string(cap) + ", detail " + std::to_string(what);
            const Result want = run(*scalar, rs, cs, cap, what);
            const Result got = run(*job, rs, cs, cap, what);
            ASSERT_EQ(got.counts, want.counts) << where;
            ASSERT_EQ(got.detail.size(), want.detail.size()) << where;
            ASSERT_TRUE(got.detail.empty() ||
                        std::memcmp(got.detail.data(), want.detail.data(), got.detail.size() * sizeof(double)) == 0)
                << where << ": the detail";
            const Result back = run(*job, rsBack, csBack, cap, what);
            for (std::size_t i = 0; i < rs.size(); ++i) {
              ASSERT_EQ(back.counts[rs.size() - 1 - i], want.counts[i]) << where << ", reversed, pixel " << i;
            }
            for (std::size_t at = 0; at < rs.size(); at += 3) {
              const std::size_t m = std::min<std::size_t>(3, rs.size() - at);
              const std::vector<std::int32_t> r3(rs.begin() + at, rs.begin() + at + m),
                  c3(cs.begin() + at, cs.begin() + at + m);
              const Result narrow = run(*job, r3, c3, cap, what);
              for (std::size_t i = 0; i < m; ++i) {
                ASSERT_EQ(narrow.counts[i], want.counts[at + i]) << where << ", narrow, pixel " << at + i;
              }
            }
          }
        }
      }
    }
  }
}

// The grid holds what the lanes must get right: pixels that escape at the
// first pass and after hundreds, that reach the cap with and without an
// exact repeat, and that leave the hardware path (a flag or a string), so
// that the table above is not one kind of pixel.
TEST(Lanes, TheGridHoldsEveryKindOfPixel) {
  const KernelEntry& k = kKernels[0];
  ASSERT_STREQ(k.tag, "mandelbrot");
  const rows::JobRequest r = request(k, Plane{"c plane", true});
  const auto job = open_at(LaneLevel::kScalar, k, r);
  std::vector<std::int32_t> rs, cs;
  for (std::int32_t c = 0; c < static_cast<std::int32_t>(kColumns.size()); ++c) {
    rs.push_back(0);
    cs.push_back(c);
  }
  const Result plain = run(*job, rs, cs, 3000, static_cast<int>(kDetailPeriod));
  const auto at = [&](const char* column) {
    for (std::size_t i = 0; i < kColumns.size(); ++i) {
      if (kColumns[i] == column) return i;
    }
    return kColumns.size();
  };
  EXPECT_EQ(plain.counts[at("-2.5")], 1);
  EXPECT_GT(plain.counts[at("0.2501")], 50);
  EXPECT_LT(plain.counts[at("0.2501")], 3000);
  EXPECT_EQ(plain.counts[at("0")], 3000);
  EXPECT_EQ(plain.detail[at("-1") * kDetailStride + 1], 2) << "the period of c = -1";
  EXPECT_EQ(plain.counts[at("0.25")], 3000);
  EXPECT_EQ(plain.detail[at("0.25") * kDetailStride + 1], 0) << "0.25 converges without repeating";
  // The flags: a count still comes, from the scalar path (MPFR there).
  EXPECT_EQ(plain.counts[at("3e154")], 1);
  EXPECT_EQ(plain.counts[at("1e-170")], 3000);
}

// The level a job takes: the fastest this processor has by default; one
// forced by PV_LANES where the processor has it, the next below it where
// not; an unknown name ignored.
TEST(Lanes, TheLevelIsTheFastestUnlessForced) {
  const auto with = [](const char* forced) {
    if (forced != nullptr) ::setenv("PV_LANES", forced, 1);
    const LaneLevel l = rows::lane_level();
    ::unsetenv("PV_LANES");
    return l;
  };
  const LaneLevel fastest = rows::lane_level_supported(LaneLevel::kAvx2)   ? LaneLevel::kAvx2
                            : rows::lane_level_supported(LaneLevel::kNeon) ? LaneLevel::kNeon
                            : rows::lane_level_supported(LaneLevel::kSse2) ? LaneLevel::kSse2
                                                                           : LaneLevel::kScalar;
  EXPECT_EQ(with(nullptr), fastest);
  EXPECT_EQ(with("no such level"), fastest);
  EXPECT_EQ(with("scalar"), LaneLevel::kScalar);
  for (LaneLevel l : {LaneLevel::kSse2, LaneLevel::kAvx2, LaneLevel::kAvx512, LaneLevel::kNeon}) {
    const LaneLevel got = with(rows::lane_level_name(l));
    if (rows::lane_level_supported(l)) {
      EXPECT_EQ(got, l);
    } else {
      EXPECT_NE(got, l);
      EXPECT_TRUE(rows::lane_level_supported(got));
    }
  }
  // Only 53-bit jobs have lanes.
  rows::JobRequest r = request(kKernels[0], Plane{"c plane", true});
  r.precisionBits = 64;
  EXPECT_EQ(open_at(fastest, kKernels[0], r)->lanes(), LaneLevel::kScalar);
}

}  // namespace
}  // namespace pv
