// pv_bench_lanes [ROUNDS]: the row engine's 53-bit pixels one at a time
// (PV_LANES=scalar) against each vector level this processor has, on one
// thread, the levels in rotating order in every round, every run's counts and
// detail compared with the scalar run's. Prints tab-separated lines:
//   passes  KERNEL  ORBIT  LEVEL  PASSES_PER_SECOND  RATIO_TO_SCALAR  SAME
//     a block of 64 pixels on one orbit that runs to the cap without
//     repeating (the bounded orbit, Mandelbrot) or that escapes after a few
//     thousand passes (every kernel), cap 200000 or to the escape
//   view  NAME  LEVEL  SECONDS  RATIO_TO_SCALAR  SAME
//     whole views as the renderer's default colouring computes them (counts
//     and the continuation after the escape)
// Medians over the rounds; SAME is yes when every run gave the scalar run's
// counts and detail bit for bit.
#include <algorithm>
#include <chrono>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <memory>
#include <string>
#include <vector>

#include "bench/points.hpp"
#include "engine/kernels.hpp"

namespace {

using pv::rows::LaneLevel;
using Clock = std::chrono::steady_clock;

std::unique_ptr<pv::rows::Job> open_at(LaneLevel level, const char* tag, const pv::rows::JobRequest& r) {
  ::setenv("PV_LANES", pv::rows::lane_level_name(level), 1);
  std::string error;
  std::unique_ptr<pv::rows::Job> job = pv::rows::open(tag, r, &error);
  ::unsetenv("PV_LANES");
  if (!job || job->lanes() != level) {
    std::fprintf(stderr, "cannot open %s at %s: %s\n", tag, pv::rows::lane_level_name(level), error.c_str());
    std::exit(1);
  }
  return job;
}

// n decimals centre + step·(i − (n − 1)/2), direction ±1.
std::vector<std::string> axis(double centre, double step, int n, int direction) {
  std::vector<std::string> out;
  char text[40];
  for (int i = 0; i < n; ++i) {
    std::snprintf(text, sizeof text, "%.17g", centre + direction * step * (i - (n - 1) / 2.0));
    out.emplace_back(text);
  }
  return out;
}

struct Case {
  std::string name;
  const char* tag;
  pv::rows::JobRequest request;
  pv::Count cap;
  bool detail;
};

struct Timing {
  std::vector<double> seconds;
  bool same = true;
};

double median(std::vector<double> v) {
  std::sort(v.begin(), v.end());
  return v[v.size() / 2];
}

// Times every level on one case, rotating the order each round.
std::vector<Timing> time_levels(const Case& c, const std::vector<LaneLevel>& levels, int rounds) {
  std::vector<std::unique_ptr<pv::rows::Job>> jobs;
  for (LaneLevel l : levels) jobs.push_back(open_at(l, c.tag, c.request));
  const std::size_t w = c.request.columns.size(), h = c.request.rows.size(), n = w * h;
  std::vector<std::int32_t> rs(n), cs(n);
  for (std::size_t i = 0; i < n; ++i) {
    rs[i] = static_cast<std::int32_t>(i / w);
    cs[i] = static_cast<std::int32_t>(i % w);
  }
  std::vector<pv::Count> want(n), got(n);
  std::vector<double> wantDetail(c.detail ? n * pv::kDetailStride : 0), gotDetail(wantDetail.size());
  jobs[0]->run(rs.data(), cs.data(), n, c.cap, want.data(), c.detail ? wantDetail.data() : nullptr, 0);
  std::vector<Timing> out(levels.size());
  for (int r = 0; r < rounds; ++r) {
    for (std::size_t k = 0; k < levels.size(); ++k) {
      const std::size_t l = (k + static_cast<std::size_t>(r)) % levels.size();
      const auto t0 = Clock::now();
      // 1024 pixels per call, as the JNI entry feeds a block to the job.
      for (std::size_t at = 0; at < n; at += 1024) {
        const std::size_t m = std::min<std::size_t>(1024, n - at);
        jobs[l]->run(rs.data() + at, cs.data() + at, m, c.cap, got.data() + at,
                     c.detail ? gotDetail.data() + at * pv::kDetailStride : nullptr, 0);
      }
      out[l].seconds.push_back(std::chrono::duration<double>(Clock::now() - t0).count());
      if (got != want || (c.detail && std::memcmp(gotDetail.data(), wantDetail.data(),
                                                  gotDetail.size() * sizeof(double)) != 0)) {
        out[l].same = false;
      }
    }
  }
  return out;
}

}  // namespace

int main(int argc, char** argv) {
  const int rounds = argc > 1 ? std::atoi(argv[1]) : 5;
  // A second argument runs only the cases of that name (bounded, escaping or a view's name).
  const std::string only = argc > 2 ? argv[2] : "";
  // A third argument times only that level against the scalar path.
  std::vector<LaneLevel> levels = {LaneLevel::kScalar};
  for (LaneLevel l : {LaneLevel::kSse2, LaneLevel::kAvx2, LaneLevel::kAvx512, LaneLevel::kNeon}) {
    if (argc > 3 && std::strcmp(argv[3], pv::rows::lane_level_name(l)) != 0) continue;
    if (pv::rows::lane_level_supported(l)) levels.push_back(l);
  }

  // Blocks of 64 pixels on one orbit: every column string the same.
  std::vector<Case> orbits;
  const auto block = [](const char* const* text, std::size_t strings, std::size_t across) {
    pv::rows::JobRequest r;
    r.arguments.assign(text, text + strings);
    r.across = across;
    r.up = across + 1;
    r.columns.assign(64, text[across]);
    r.rows.assign(1, text[across + 1]);
    r.precisionBits = 53;
    return r;
  };
  orbits.push_back({"bounded", "mandelbrot", block(pv::bench::orbit_point(), 4, 0), 200000, false});
  for (const pv::rows::JobKernel& k : pv::rows::kJobKernels) {
    orbits.push_back({"escaping", k.tag, block(pv::bench::escaping_point(k.tag), k.strings, k.components), 200000, false});
  }
  for (const Case& c : orbits) {
    if (!only.empty() && only != c.name) continue;
    const std::vector<Timing> t = time_levels(c, levels, rounds);
    // The passes of one run: each pixel's count plus one (its last test), as
    // no orbit here repeats.
    const auto job = open_at(LaneLevel::kScalar, c.tag, c.request);
    std::vector<std::int32_t> rs(64, 0), cs(64);
    for (int i = 0; i < 64; ++i) cs[i] = i;
    std::vector<pv::Count> counts(64);
    job->run(rs.data(), cs.data(), 64, c.cap, counts.data(), nullptr, 0);
    double passes = 0;
    for (pv::Count n : counts) passes += static_cast<double>(n) + 1;
    const double scalar = median(t[0].seconds);
    for (std::size_t l = 0; l < levels.size(); ++l) {
      std::printf("passes\t%s\t%s\t%s\t%.4g\t%.3f\t%s\n", c.tag, c.name.c_str(),
                  pv::rows::lane_level_name(levels[l]), passes / median(t[l].seconds),
                  scalar / median(t[l].seconds), t[l].same ? "yes" : "no");
    }
    std::fflush(stdout);
  }

  // Views: the default at 1600x1200 (cap 500), a view inside the set at cap
  // 20000, and the Julia set of c = -0.8 + 0.156i at 800x600 (cap 500).
  std::vector<Case> views;
  {
    pv::rows::JobRequest r;
    r.arguments = {"0", "0", "0", "0"};
    r.across = 2;
    r.up = 3;
    r.columns = axis(-0.75, 3.5 / 1600, 1600, 1);
    r.rows = axis(0, 3.5 / 1600, 1200, -1);
    views.push_back({"default-1600x1200", "mandelbrot", r, 500, true});
    views.push_back({"default-counts-only", "mandelbrot", r, 500, false});
    r.columns = axis(-0.2, 0.3 / 400, 400, 1);
    r.rows = axis(0.1, 0.3 / 400, 300, -1);
    views.push_back({"inside-cap-20000", "mandelbrot", r, 20000, true});
    r.arguments = {"0", "0", "-0.8", "0.156"};
    r.across = 0;
    r.up = 1;
    r.columns = axis(0, 3.5 / 800, 800, 1);
    r.rows = axis(0, 3.5 / 800, 600, -1);
    views.push_back({"julia-800x600", "mandelbrot", r, 500, true});
  }
  for (const Case& c : views) {
    if (!only.empty() && only != c.name) continue;
    const std::vector<Timing> t = time_levels(c, levels, rounds);
    const double scalar = median(t[0].seconds);
    for (std::size_t l = 0; l < levels.size(); ++l) {
      std::printf("view\t%s\t%s\t%.4f\t%.3f\t%s\n", c.name.c_str(), pv::rows::lane_level_name(levels[l]),
                  median(t[l].seconds), scalar / median(t[l].seconds), t[l].same ? "yes" : "no");
    }
    std::fflush(stdout);
  }
  return 0;
}
