// Many threads calling every kernel at once, each on its own shuffled list
// of points, through the core and through the JNI path (one fake
// environment per thread, as JNI requires): every result equals the
// single-threaded one. Built with ThreadSanitizer, the same run looks for
// data races.
#include <gtest/gtest.h>
#include <mpfr.h>

#include <algorithm>
#include <cmath>
#include <array>
#include <cstdlib>
#include <memory>
#include <random>
#include <set>
#include <string>
#include <thread>
#include <vector>

#include "cases.hpp"
#include "engine/kernels.hpp"
#include "fake_jni.hpp"
#include "support/kernel_registry.hpp"

namespace pv::reliability {
namespace {

// Checks first that MPFR was built with thread-local state, which the comparisons after it rely
// on. The two larger tests share one pattern: a single thread computes the expected results,
// worker threads repeat the work from shared inputs that no longer change, and the main thread
// compares after joining them. Each worker writes only to its own slot of the result or failure
// vectors, so the tests need no lock.
TEST(Concurrency, MpfrKeepsItsStatePerThread) {
  ASSERT_TRUE(mpfr_buildopt_tls_p())
      << "MPFR is not built thread-safe; concurrent kernel calls would share its state";
}

// A value that is not a number becomes 0 through atoi; no grid points are then run, and the check
// for at least four distinct counts fails.
int points_per_kernel() {
  const char* env = std::getenv("PV_CONCURRENCY_POINTS");
  return env != nullptr ? std::atoi(env) : 60;
}

// Owns its strings, so threads can share a call read-only while each builds its own pointer array
// from it. The kernel index selects from both the kernels and the libraries vector, which are
// filled in step.
struct Call {
  std::size_t kernel;
  std::vector<std::string> text;
  Count cap;
  std::int32_t precision;
  Count alone = 0;  // the single-threaded result
};

// The pointers borrow from text, which must outlive the result and stay unmodified.
std::vector<const char*> c_strings(const std::vector<std::string>& text) {
  std::vector<const char*> out;
  for (const std::string& s : text) out.push_back(s.c_str());
  return out;
}

TEST(Concurrency, ThirtyTwoThreadsGetTheAnswersOfOneThread) {
  std::vector<std::unique_ptr<Library>> libraries;
  std::vector<const KernelEntry*> kernels;
  for (const LibraryInfo& info : kLibraries) {
    libraries.push_back(std::make_unique<Library>(info.tag, info.path, info.symbol));
    ASSERT_TRUE(libraries.back()->error().empty()) << libraries.back()->error();
    const KernelEntry* entry = nullptr;
    for (const KernelEntry& e : kKernels) {
      if (std::string(e.tag) == info.tag) entry = &e;
    }
    ASSERT_NE(entry, nullptr) << info.tag;
    kernels.push_back(entry);
  }

  // A grid of c over the region where orbits escape at many different
  // passes, at several precisions (53 and 64 bits on the hardware path),
  // plus one error call per kernel.
  const int perKernel = points_per_kernel();
  std::vector<Call> calls;
  for (std::size_t k = 0; k < kernels.size(); ++k) {
    const std::size_t n = kernels[k]->strings;
    std::set<Count> distinct;
    for (int i = 0; i < perKernel; ++i) {
      // The grid is 8 by 8 and repeats after 64 points. For i = 13, column 5 and row 1 give c =
      // (-0.185714, -0.785714), and 13 % 4 = 1 selects 64 bits.
      const std::string re = std::to_string(-1.9 + 2.4 * (i % 8) / 7.0);
      const std::string im = std::to_string(-1.1 + 2.2 * (i / 8 % 8) / 7.0);
      const auto text = point(n, {"0"}, {re.c_str(), im.c_str()}, {"0.1"});
      const std::int32_t precision = std::array<std::int32_t, 4>{53, 64, 101, 175}[i % 4];
      // Copies the text, because some of its pointers refer to re and im, which end with this
      // iteration.
      Call call{k, std::vector<std::string>(text.begin(), text.end()), 300, precision};
      call.alone = kernels[k]->run(c_strings(call.text).data(), call.cap, call.precision);
      distinct.insert(call.alone);
      calls.push_back(std::move(call));
    }
    // If nearly all counts were equal, a result mixed up between calls could go unnoticed.
    EXPECT_GE(distinct.size(), 4u) << kernels[k]->tag << ": too few different counts to compare";
    Call bad{k, std::vector<std::string>(n, "0"), 150, 0};
    bad.alone = kError;
    calls.push_back(std::move(bad));
  }

  constexpr int kThreads = 32;
  std::vector<std::vector<std::size_t>> order(kThreads);
  // Sized in full before any thread starts, so no vector reallocates while workers write to it.
  std::vector<std::vector<Count>> got(kThreads, std::vector<Count>(calls.size()));
  std::vector<std::thread> threads;
  for (int t = 0; t < kThreads; ++t) {
    order[t].resize(calls.size());
    for (std::size_t i = 0; i < calls.size(); ++i) order[t][i] = i;
    std::shuffle(order[t].begin(), order[t].end(), std::mt19937(static_cast<unsigned>(t)));
  }
  for (int t = 0; t < kThreads; ++t) {
    threads.emplace_back([&, t] {
      FakeJni jni;
      for (std::size_t j = 0; j < calls.size(); ++j) {
        const Call& c = calls[order[t][j]];
        const std::vector<const char*> text = c_strings(c.text);
        // Alternates the two paths by position and thread: at j = 0 thread 0 calls the core and
        // thread 1 the library. As the expected values come from the core, this also compares the
        // JNI path with it.
        if ((j + t) % 2 == 0) {
          got[t][order[t][j]] = kernels[c.kernel]->run(text.data(), c.cap, c.precision);
        } else {
          CallStrings strings(text);
          jni.reset();
          got[t][order[t][j]] = libraries[c.kernel]->call(jni.env(), strings.refs, c.cap, c.precision);
        }
      }
    });
  }
  for (std::thread& th : threads) th.join();

  for (int t = 0; t < kThreads; ++t) {
    for (std::size_t i = 0; i < calls.size(); ++i) {
      ASSERT_EQ(got[t][i], calls[i].alone)
          << "thread " << t << ", " << kernels[calls[i].kernel]->tag << " call " << i;
    }
  }
}

// One row-engine job per kernel and precision, its pixels computed by many
// threads at once in blocks of different sizes, with and without escape
// detail: every count and every detail bit equals one thread's.
TEST(Concurrency, RowEngineJobsShareNothingButTheirParsedStrings) {
  std::vector<std::unique_ptr<rows::Job>> jobs;
  for (const rows::JobKernel& k : rows::kJobKernels) {
    for (const std::int32_t precision : {53, 64, 101, 300}) {
      rows::JobRequest request;
      request.arguments.assign(k.strings, "0");
      // Sets the first component of p, which follows z and c: with 6 strings and 2 components that
      // is index 4.
      if (k.strings == 6 || k.strings == 12) request.arguments[2 * k.components] = "0.1";
      request.across = k.components;
      request.up = k.components + 1;
      for (int i = 0; i < 8; ++i) request.columns.push_back(std::to_string(-1.9 + 2.4 * i / 7.0));
      for (int i = 0; i < 6; ++i) request.rows.push_back(std::to_string(-1.1 + 2.2 * i / 5.0));
      request.precisionBits = precision;
      std::string error;
      jobs.push_back(rows::open(k.tag, request, &error));
      ASSERT_TRUE(jobs.back()) << error;
    }
  }
  constexpr std::size_t kPixels = 48;
  std::vector<std::int32_t> rs(kPixels), cs(kPixels);
  // Pixels run row by row over the 8 columns and 6 rows requested above, so pixel 13 is row 1,
  // column 5. kPixels must stay their product.
  for (std::size_t i = 0; i < kPixels; ++i) rs[i] = static_cast<std::int32_t>(i / 8), cs[i] = i % 8;
  std::vector<std::vector<Count>> alone(jobs.size(), std::vector<Count>(kPixels));
  std::vector<std::vector<double>> detail(jobs.size(), std::vector<double>(kPixels * kDetailStride));
  for (std::size_t j = 0; j < jobs.size(); ++j) {
    jobs[j]->run(rs.data(), cs.data(), kPixels, 300, alone[j].data(), detail[j].data(),
                 kDetailDerivative | kDetailPeriod);
  }

  constexpr int kThreads = 16;
  std::vector<int> failures(kThreads, 0);
  std::vector<std::thread> threads;
  for (int t = 0; t < kThreads; ++t) {
    threads.emplace_back([&, t] {
      std::mt19937 rng(static_cast<unsigned>(t));
      for (std::size_t j : std::vector<std::size_t>{0, 7, 13, 22, 31, 39, jobs.size() - 1}) {
        // The shift by t makes threads meet on the same job: thread 0's second entry and thread
        // 7's first both select job 7 % jobs.size(). The modulo keeps the index in range.
        j = (j + static_cast<std::size_t>(t)) % jobs.size();
        // A block has 1 to 20 pixels and ends within the 48: with block = 20, first is at most 28.
        const std::size_t block = 1 + rng() % 20, first = rng() % (kPixels - block + 1);
        std::vector<Count> counts(block);
        std::vector<double> d(block * kDetailStride);
        const bool withDetail = (t + j) % 2 == 0;
        jobs[j]->run(rs.data() + first, cs.data() + first, block, 300, counts.data(),
                     withDetail ? d.data() : nullptr, kDetailDerivative | kDetailPeriod);
        for (std::size_t i = 0; i < block; ++i) {
          if (counts[i] != alone[j][first + i]) ++failures[t];
          for (std::size_t x = 0; withDetail && x < kDetailStride; ++x) {
            const double want = detail[j][(first + i) * kDetailStride + x], got = d[i * kDetailStride + x];
            // NaN never compares equal to itself, so a NaN in both places is accepted explicitly.
            if (!(want == got || (std::isnan(want) && std::isnan(got)))) ++failures[t];
          }
        }
      }
    });
  }
  for (std::thread& th : threads) th.join();
  for (int t = 0; t < kThreads; ++t) EXPECT_EQ(failures[t], 0) << "thread " << t;
}

}  // namespace
}  // namespace pv::reliability
