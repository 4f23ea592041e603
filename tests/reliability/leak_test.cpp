// Every kernel called over and over, through the core and through the JNI
// path, on every case: the heap in use must not grow from one round to the
// next. Under valgrind and LeakSanitizer the same run also proves that
// nothing is left unfreed at exit.
#include <gtest/gtest.h>
#include <malloc.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <memory>
#include <string>
#include <vector>

#include "cases.hpp"
#include "fake_jni.hpp"
#include "support/kernel_registry.hpp"

#if defined(__SANITIZE_ADDRESS__) || defined(__SANITIZE_THREAD__)
// From the sanitizer runtime (GCC ships no header for it).
extern "C" std::size_t __sanitizer_get_current_allocated_bytes();
#endif

namespace pv::reliability {
namespace {

// Bytes handed out by the allocator and not yet freed. glibc counts the
// chunks parked in its per-thread cache as in use, which makes the figure
// wander by a few hundred bytes; with that cache off it is exact.
constexpr bool kExactHeap =
#if defined(__SANITIZE_ADDRESS__) || defined(__SANITIZE_THREAD__)
    true;
#else
    false;
#endif

std::size_t heap_in_use() {
#if defined(__SANITIZE_ADDRESS__) || defined(__SANITIZE_THREAD__)
  return __sanitizer_get_current_allocated_bytes();
#else
  return mallinfo2().uordblks;
#endif
}

bool glibc_cache_off() {
  const char* t = std::getenv("GLIBC_TUNABLES");
  return t != nullptr && std::string(t).find("glibc.malloc.tcache_count=0") != std::string::npos;
}

int rounds() {
  const char* env = std::getenv("PV_LEAK_ROUNDS");
  return env != nullptr ? std::atoi(env) : 20;
}

// Sends standard output to a temporary file while alive; lines() reads it.
class StdoutToFile {
 public:
  StdoutToFile() : file_(std::tmpfile()) {
    std::fflush(stdout);
    saved_ = dup(1);
    dup2(fileno(file_), 1);
  }
  ~StdoutToFile() {
    restore();
    std::fclose(file_);
  }
  void restore() {
    if (saved_ < 0) return;
    std::fflush(stdout);
    dup2(saved_, 1);
    close(saved_);
    saved_ = -1;
  }
  std::size_t lines_starting_with(const std::string& prefix) {
    restore();
    std::rewind(file_);
    std::size_t n = 0;
    bool atStart = true;
    std::string head;
    for (int ch; (ch = std::fgetc(file_)) != EOF;) {
      if (atStart) head += static_cast<char>(ch);
      if (atStart && head.size() == prefix.size()) {
        if (head == prefix) ++n;
        atStart = false;
      }
      if (ch == '\n') {
        atStart = true;
        head.clear();
      }
    }
    return n;
  }

 private:
  std::FILE* file_;
  int saved_ = -1;
};

TEST(Leaks, RepeatedCallsThroughTheCoreAndTheJniPathKeepTheHeapFlat) {
  ASSERT_TRUE(kExactHeap || glibc_cache_off())
      << "run with GLIBC_TUNABLES=glibc.malloc.tcache_count=0 (CTest sets it)";
  struct Kernel {
    const KernelEntry* entry = nullptr;
    std::unique_ptr<Library> library;
    std::vector<Case> cases;
    std::vector<std::unique_ptr<CallStrings>> strings;
    // The first case with strings long enough to be pinned, for the failed pins.
    std::unique_ptr<Padded> padded;
    std::unique_ptr<CallStrings> pinned;
  };
  std::vector<Kernel> kernels;
  for (const LibraryInfo& info : kLibraries) {
    Kernel k;
    for (const KernelEntry& e : kKernels) {
      if (std::string(e.tag) == info.tag) k.entry = &e;
    }
    ASSERT_NE(k.entry, nullptr) << info.tag;
    k.library = std::make_unique<Library>(info.tag, info.path, info.symbol);
    ASSERT_TRUE(k.library->error().empty()) << k.library->error();
    k.cases = cases(k.entry->strings);
    for (const Case& c : k.cases) k.strings.push_back(std::make_unique<CallStrings>(c.text));
    k.padded = std::make_unique<Padded>(k.cases.front().text);
    k.pinned = std::make_unique<CallStrings>(k.padded->text);
    kernels.push_back(std::move(k));
  }
  ASSERT_FALSE(kernels.empty());

  const int warmup = 2, measured = rounds();
  std::size_t callsPerRound = 0, errorsPerRound = 0;
  for (const Kernel& k : kernels) {
    callsPerRound += 2 * k.cases.size() + k.entry->strings;
    for (const Case& c : k.cases) errorsPerRound += 2 * (c.expected == kError && c.cap != kError);
    errorsPerRound += k.entry->strings;
  }
  // Everything the measured rounds store is allocated before them.
  std::vector<Count> results(static_cast<std::size_t>(warmup + measured) * callsPerRound);
  std::vector<std::size_t> heap(static_cast<std::size_t>(warmup + measured));
  FakeJni jni;

  StdoutToFile out;
  std::size_t r = 0;
  for (int round = 0; round < warmup + measured; ++round) {
    for (Kernel& k : kernels) {
      for (std::size_t i = 0; i < k.cases.size(); ++i) {
        const Case& c = k.cases[i];
        results[r++] = k.entry->run(c.text.data(), c.cap, c.precision);
        jni.reset();
        results[r++] = k.library->call(jni.env(), k.strings[i]->refs, c.cap, c.precision);
      }
      // A failed pin at each position in turn.
      const CallStrings& first = *k.pinned;
      for (std::size_t failing = 0; failing < k.entry->strings; ++failing) {
        jni.reset();
        jni.fail_pin(static_cast<int>(failing));
        results[r++] = k.library->call(jni.env(), first.refs, 10, 53);
      }
      jni.fail_pin(-1);
      jni.reset();
    }
    std::fflush(stdout);
    heap[static_cast<std::size_t>(round)] = heap_in_use();
  }
  const std::size_t errorLines = out.lines_starting_with("Caught an error: ");

  for (int round = warmup; round < warmup + measured; ++round) {
    EXPECT_LE(heap[static_cast<std::size_t>(round)], heap[warmup - 1])
        << "heap grew by " << heap[static_cast<std::size_t>(round)] - heap[warmup - 1]
        << " bytes after " << round + 1 << " rounds of " << callsPerRound << " calls";
  }
  // Every round returned the same results, and the right ones.
  for (std::size_t i = callsPerRound; i < results.size(); ++i) {
    ASSERT_EQ(results[i], results[i % callsPerRound]) << "call " << i % callsPerRound;
  }
  std::size_t at = 0;
  for (const Kernel& k : kernels) {
    for (const Case& c : k.cases) {
      if (c.expected != kSomeCount) {
        EXPECT_EQ(results[at], c.expected) << k.entry->tag << ": " << c.name;
      }
      EXPECT_EQ(results[at + 1], results[at]) << k.entry->tag << ": " << c.name;
      at += 2;
    }
    for (std::size_t failing = 0; failing < k.entry->strings; ++failing) {
      EXPECT_EQ(results[at++], kError) << k.entry->tag << ": failed pin " << failing;
    }
  }
  EXPECT_EQ(errorLines, errorsPerRound * static_cast<std::size_t>(warmup + measured));
}

}  // namespace
}  // namespace pv::reliability
