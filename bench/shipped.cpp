// The Mandelbrot library as built against its arithmetic floor, and the
// floor's own thread scaling.
//
//   pv_bench_shipped ratios LIB_ON LIB_OFF OUT.tsv
//     LIB_ON and LIB_OFF are the built libpv_*_mandelbrot shared libraries,
//     with cycle detection and without. Their one export is called through a
//     minimal JNI environment, as a JVM calls it. In every round, blocks of
//     floor runs and of calls of each library at cap N and at cap 0 are timed
//     back to back, in an order that rotates from round to round, so that
//     drifts of clock and load hit every side alike; a pass costs
//     (time at N − time at 0) / N on each side. Two points: one whose orbit is
//     bounded and never repeats (detection checks every pass and never stops
//     early) and one that escapes after a few thousand passes. One line per
//     point, precision and round: point, bits, round, passes, floor ns, on ns,
//     off ns (per pass).
//
//   pv_bench_shipped costs LIB OUT.tsv
//     The library (as built) per pass on the bounded orbit at precisions on
//     both sides of each limb boundary, all precisions timed in every round in
//     a rotating order: what the renderer's choice of precision rests on. One
//     line per precision and round: bits, round, ns per pass.
//
//   pv_bench_shipped kernels OUT.tsv
//     Every kernel per pass as the libraries run it (the registry's call, the
//     same code as the export, with whatever arithmetic the build picks for the
//     precision), on its escaping point: (call until it escapes − call at cap
//     0) ÷ escape count, every kernel and precision timed in each round in a
//     rotating order. One line per kernel, precision and round: tag, bits,
//     round, escape count, ns per pass.
//
//   pv_bench_shipped scale THREADS SECONDS
//     The floor at 128 bits on the bounded orbit on THREADS threads at once
//     for about SECONDS; prints the passes per second of all threads.
#include <dlfcn.h>
#include <jni.h>

#include <atomic>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <memory>
#include <stdexcept>
#include <string>
#include <thread>
#include <vector>

#include "bench/floor.hpp"
#include "bench/points.hpp"
#include "support/kernel_registry.hpp"

namespace {

using Clock = std::chrono::steady_clock;
using pv::Count;

constexpr int kBits[] = {53, 64, 128, 256, 512, 1024, 2048};
constexpr int kRounds = 9;
// About this long per timed block.
constexpr double kBlockSeconds = 0.015;

// A JNI environment with the string functions the kernels use: the
// "jstring" is the (ASCII) characters themselves. Short strings are copied
// out, as from a real JVM; long ones are pinned and released for free.
const char* JNICALL get_chars(JNIEnv*, jstring s, jboolean* copy) {
  if (copy != nullptr) *copy = JNI_FALSE;
  return reinterpret_cast<const char*>(s);
}
void JNICALL release_chars(JNIEnv*, jstring, const char*) {}
jsize JNICALL get_length(JNIEnv*, jstring s) {
  return static_cast<jsize>(std::strlen(reinterpret_cast<const char*>(s)));
}
void JNICALL get_region(JNIEnv*, jstring s, jsize start, jsize length, char* out) {
  std::memcpy(out, reinterpret_cast<const char*>(s) + start, static_cast<std::size_t>(length));
}

struct Env {
  Env() {
    std::memset(&table, 0, sizeof table);
    table.GetStringUTFChars = &get_chars;
    table.ReleaseStringUTFChars = &release_chars;
    table.GetStringLength = &get_length;
    table.GetStringUTFRegion = &get_region;
    env.functions = &table;
  }
  JNINativeInterface_ table;
  JNIEnv env;
};

using Export = jint(JNICALL*)(JNIEnv*, jclass, jstring, jstring, jstring, jstring, jint, jint);

class Library {
 public:
  explicit Library(const char* path) {
    // RTLD_LOCAL: both copies export the same name; each handle finds its own.
    handle_ = dlopen(path, RTLD_NOW | RTLD_LOCAL);
    if (handle_ == nullptr) throw std::runtime_error(dlerror());
    fn_ = reinterpret_cast<Export>(
        dlsym(handle_, "Java_plexivue_FractalLoops_Mandelbrot_compiledMandelbrot"));
    if (fn_ == nullptr) throw std::runtime_error(std::string("no export in ") + path);
  }
  ~Library() { dlclose(handle_); }
  Library(const Library&) = delete;
  Library& operator=(const Library&) = delete;

  Count call(Env& e, const char* const* text, Count cap, int bits) const {
    auto s = [](const char* t) { return reinterpret_cast<jstring>(const_cast<char*>(t)); };
    return fn_(&e.env, nullptr, s(text[0]), s(text[1]), s(text[2]), s(text[3]), cap, bits);
  }

 private:
  void* handle_;
  Export fn_;
};

struct Point {
  const char* name;
  const char* const* text;
  Count cap;  // the cap of the long call: far above an escape, or the passes of a bounded orbit
};

// Seconds for `reps` runs of body.
template <class F>
double timed(int reps, F&& body) {
  const auto t0 = Clock::now();
  for (int i = 0; i < reps; ++i) body();
  return std::chrono::duration<double>(Clock::now() - t0).count();
}

template <class F>
int reps_for(F&& body) {
  int reps = 1;
  while (timed(reps, body) < kBlockSeconds && reps < (1 << 20)) reps *= 2;
  return reps;
}

void check(Count got, Count want, const char* what) {
  if (got != want) {
    std::fprintf(stderr, "%s returned %d, expected %d\n", what, got, want);
    std::exit(1);
  }
}

int ratios(const char* onPath, const char* offPath, const char* outPath) {
  Library on(onPath), off(offPath);
  Env env;
  std::ofstream out(outPath);
  const Point points[] = {{"bounded", pv::bench::orbit_point(), 2000},
                          {"escaping", pv::bench::escaping_point("mandelbrot"), 1000000}};
  for (const Point& p : points) {
    for (int bits : kBits) {
      const Count n = on.call(env, p.text, p.cap, bits);
      check(off.call(env, p.text, p.cap, bits), n, "the library without detection");
      {
        pv::bench::Floor f(bits, p.text);
        check(f.iterate(p.cap), n, "the floor");
      }
      // The floor is made and run afresh each time, like a call; at cap 0 it
      // measures the fixed part, as a call at cap 0 does for the libraries.
      auto floorN = [&] { pv::bench::Floor f(bits, p.text); check(f.iterate(p.cap), n, "floor"); };
      auto floor0 = [&] { pv::bench::Floor f(bits, p.text); check(f.iterate(0), 0, "floor"); };
      auto onN = [&] { check(on.call(env, p.text, p.cap, bits), n, "on"); };
      auto on0 = [&] { check(on.call(env, p.text, 0, bits), 0, "on"); };
      auto offN = [&] { check(off.call(env, p.text, p.cap, bits), n, "off"); };
      auto off0 = [&] { check(off.call(env, p.text, 0, bits), 0, "off"); };
      const int repsN = reps_for(onN);
      const int reps0 = reps_for(on0);
      for (int round = 0; round < kRounds; ++round) {
        double t[6] = {};
        // Rotate which side goes first.
        for (int k = 0; k < 3; ++k) {
          switch ((k + round) % 3) {
            case 0:
              t[0] = timed(repsN, floorN) / repsN;
              t[1] = timed(reps0, floor0) / reps0;
              break;
            case 1:
              t[2] = timed(repsN, onN) / repsN;
              t[3] = timed(reps0, on0) / reps0;
              break;
            case 2:
              t[4] = timed(repsN, offN) / repsN;
              t[5] = timed(reps0, off0) / reps0;
              break;
          }
        }
        const double passes = n;
        out << p.name << '\t' << bits << '\t' << round << '\t' << n << '\t'
            << (t[0] - t[1]) / passes * 1e9 << '\t' << (t[2] - t[3]) / passes * 1e9 << '\t'
            << (t[4] - t[5]) / passes * 1e9 << '\n';
      }
      std::fprintf(stderr, "shipped: %s %d bits done\n", p.name, bits);
    }
  }
  return 0;
}

int costs(const char* path, const char* outPath) {
  const int bits[] = {53, 64, 65, 127, 128, 129, 191, 192, 193, 255, 256, 319, 320, 511, 512};
  constexpr int n = sizeof bits / sizeof bits[0];
  Library lib(path);
  Env env;
  std::ofstream out(outPath);
  const char* const* text = pv::bench::orbit_point();
  const Count cap = 2000;
  int repsN[n], reps0[n];
  for (int i = 0; i < n; ++i) {
    check(lib.call(env, text, cap, bits[i]), cap, "the library");
    repsN[i] = reps_for([&] { lib.call(env, text, cap, bits[i]); });
    reps0[i] = reps_for([&] { lib.call(env, text, 0, bits[i]); });
  }
  for (int round = 0; round < kRounds; ++round) {
    for (int k = 0; k < n; ++k) {
      const int i = (k + round) % n;
      const double tN = timed(repsN[i], [&] { lib.call(env, text, cap, bits[i]); }) / repsN[i];
      const double t0 = timed(reps0[i], [&] { lib.call(env, text, 0, bits[i]); }) / reps0[i];
      out << bits[i] << '\t' << round << '\t' << (tN - t0) / cap * 1e9 << '\n';
    }
  }
  return 0;
}

int kernels(const char* outPath) {
  struct Case {
    const pv::KernelEntry* entry;
    int bits;
    const char* const* text;
    Count escape;
    int repsN, reps0;
  };
  std::vector<Case> cases;
  for (const pv::KernelEntry& e : pv::kKernels) {
    const char* const* text = pv::bench::escaping_point(e.tag);
    if (text == nullptr) continue;
    for (int bits : {53, 128, 512, 2048}) {
      const Count n = e.run(text, 1000000, bits);
      if (n < 0 || n >= 1000000) continue;
      Case c{&e, bits, text, n, 0, 0};
      c.repsN = reps_for([&] { e.run(text, 1000000, bits); });
      c.reps0 = reps_for([&] { e.run(text, 0, bits); });
      cases.push_back(c);
    }
  }
  std::ofstream out(outPath);
  const std::size_t n = cases.size();
  for (int round = 0; round < 5; ++round) {
    for (std::size_t k = 0; k < n; ++k) {
      const Case& c = cases[(k + round * 7) % n];
      const double tN = timed(c.repsN, [&] {
        check(c.entry->run(c.text, 1000000, c.bits), c.escape, c.entry->tag);
      }) / c.repsN;
      const double t0 = timed(c.reps0, [&] { c.entry->run(c.text, 0, c.bits); }) / c.reps0;
      out << c.entry->tag << '\t' << c.bits << '\t' << round << '\t' << c.escape << '\t'
          << (tN - t0) / c.escape * 1e9 << '\n';
    }
  }
  return 0;
}

int scale(int threads, double seconds) {
  std::atomic<bool> stop{false};
  std::atomic<long long> passes{0};
  std::vector<std::thread> pool;
  const Count cap = 2000;
  for (int t = 0; t < threads; ++t) {
    pool.emplace_back([&] {
      long long mine = 0;
      while (!stop.load(std::memory_order_relaxed)) {
        pv::bench::Floor f(128, pv::bench::orbit_point());
        if (f.iterate(cap) != cap) std::abort();
        mine += cap + 1;
      }
      passes += mine;
    });
  }
  const auto t0 = Clock::now();
  std::this_thread::sleep_for(std::chrono::duration<double>(seconds));
  stop = true;
  for (auto& th : pool) th.join();
  const double elapsed = std::chrono::duration<double>(Clock::now() - t0).count();
  std::printf("%d\t%.0f\n", threads, passes.load() / elapsed);
  return 0;
}

}  // namespace

int main(int argc, char** argv) {
  if (argc == 5 && std::strcmp(argv[1], "ratios") == 0) return ratios(argv[2], argv[3], argv[4]);
  if (argc == 4 && std::strcmp(argv[1], "costs") == 0) return costs(argv[2], argv[3]);
  if (argc == 3 && std::strcmp(argv[1], "kernels") == 0) return kernels(argv[2]);
  if (argc == 4 && std::strcmp(argv[1], "scale") == 0) {
    return scale(std::atoi(argv[2]), std::atof(argv[3]));
  }
  std::fprintf(stderr,
               "usage: %s ratios LIB_ON LIB_OFF OUT.tsv | costs LIB OUT.tsv | kernels OUT.tsv | scale THREADS SECONDS\n", argv[0]);
  return 2;
}
