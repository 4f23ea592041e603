// Kernel benchmarks over the numeric core.
//
//   floor/exact/<bits>       a bare loop of the Mandelbrot pass (bench/floor.hpp)
//   floor/orbit/<bits>       the same on the orbit point of the Java comparison
//   floorpair/<what>/<bits>  the Mandelbrot kernel, or the floor in a slower
//                            equivalent form, timed in alternation with the
//                            floor; its counter "ratio" is that ÷ floor
//   pass/<tag>/<bits>        kNumPasses passes of one kernel struct, set up by
//                            the frame's pieces and run by pv::iterate
//   call0/<tag>/<bits>       one whole call through the registry at cap 0
//   callN/<tag>/<bits>       a whole call at cap kNumPasses - 1, for kernels in
//                            the registry that have no struct benchmark here;
//                            (callN - call0) / (kNumPasses - 1) is a pass
//   hwpass/<tag>/<bits>      a pass of the call as it ships (cycle detection
//                            on) with the hardware path and in MPFR alone at
//                            53 and 64 bits, on a point that escapes late, in
//                            alternation; "ratio" is hardware ÷ MPFR
//   hwcall0/<tag>/<bits>     a whole call at cap 0 with the hardware path and
//                            in MPFR alone, in alternating batches of 16
//                            calls; the same ratio
//   callerstate/<tag>/<bits> a whole call at cap 0 on 20-digit decimals by a
//                            caller rounding upward against one by a caller
//                            rounding to nearest, in alternating batches of
//                            16 calls; "ratio" is upward ÷ nearest
//   detectpair/<tag>/<bits>  whole calls with and without cycle detection on a
//                            point that escapes after a few thousand passes,
//                            in alternation; its counter "ratio" is with ÷
//                            without
//
// Every other pass benchmark runs on a point that never escapes and fails when
// it does, so that the loop always does kNumPasses full passes.
#include <benchmark/benchmark.h>
#include <mpfr.h>

#include <algorithm>
#include <cfenv>
#include <chrono>
#include <cstring>
#include <set>
#include <string>
#include <vector>

#include "bench/floor.hpp"
#include "bench/kernel_structs.hpp"
#include "bench/points.hpp"
#include "bench/prepared.hpp"
#include "frame/bounds.hpp"
#include "frame/frame.hpp"
#include "frame/hardware.hpp"
#include "support/kernel_registry.hpp"

namespace {

using pv::Count;

constexpr Count kNumPasses = 200;
constexpr int kKernelBits[] = {53, 128, 512, 2048};
// The floor and the Mandelbrot kernel also run at the precisions of the
// Java comparison.
constexpr int kFloorBits[] = {53, 64, 128, 256, 512, 1024, 2048};
constexpr int kFloorRepetitions = 9;
constexpr int kRepetitions = 3;
constexpr int kDetectRepetitions = 5;
// Far above the escape counts of the escaping points.
constexpr Count kEscapeCap = 1000000;

double min_of(const std::vector<double>& v) { return *std::min_element(v.begin(), v.end()); }
double median_of(std::vector<double> v) {
  std::nth_element(v.begin(), v.begin() + v.size() / 2, v.end());
  return v[v.size() / 2];
}

void set_pass_counters(benchmark::State& state) {
  state.SetItemsProcessed(state.iterations() * kNumPasses);
  state.counters["passes"] = kNumPasses;
}

template <template <class> class K>
void BM_Pass(benchmark::State& state) {
  const int bits = static_cast<int>(state.range(0));
  pv::bench::Prepared<K> p(pv::bench::calm_point(pv::kStringCount<K<pv::Mpfr>>), bits);
  for (auto _ : state) {
    if (p.iterate(kNumPasses - 1) != kNumPasses - 1) {
      state.SkipWithError("the point escaped");
      break;
    }
  }
  set_pass_counters(state);
}

template <pv::bench::FloorForm form>
void run_floor(benchmark::State& state, pv::bench::Floor& f) {
  for (auto _ : state) {
    if (f.iterate<form>(kNumPasses - 1) != kNumPasses - 1) {
      state.SkipWithError("the point escaped");
      break;
    }
  }
  set_pass_counters(state);
}

template <pv::bench::FloorForm form>
void BM_Floor(benchmark::State& state) {
  pv::bench::Floor f(static_cast<int>(state.range(0)));
  run_floor<form>(state, f);
}

// The floor on the orbit point, which the Java comparison also uses.
void BM_FloorOrbit(benchmark::State& state) {
  pv::bench::Floor f(static_cast<int>(state.range(0)), pv::bench::orbit_point());
  run_floor<pv::bench::FloorForm::kExact>(state, f);
}

// A loop against the floor, paired: each iteration times one block of floor
// passes and one block of the other loop's passes back to back, in
// alternating order, so that drifts of clock speed and load hit both alike.
// The counter "ratio" is other ÷ floor.
template <class Other>
void BM_FloorPair(benchmark::State& state) {
  using Clock = std::chrono::steady_clock;
  const int bits = static_cast<int>(state.range(0));
  pv::bench::Floor f(bits);
  Other other(bits);
  double floorNs = 0, otherNs = 0;
  bool floorFirst = true;
  for (auto _ : state) {
    const auto t0 = Clock::now();
    const Count a = floorFirst ? f.iterate(kNumPasses - 1) : other.iterate(kNumPasses - 1);
    const auto t1 = Clock::now();
    const Count b = floorFirst ? other.iterate(kNumPasses - 1) : f.iterate(kNumPasses - 1);
    const auto t2 = Clock::now();
    if (a != kNumPasses - 1 || b != kNumPasses - 1) {
      state.SkipWithError("the point escaped");
      break;
    }
    const double first = std::chrono::duration<double, std::nano>(t1 - t0).count();
    const double second = std::chrono::duration<double, std::nano>(t2 - t1).count();
    floorNs += floorFirst ? first : second;
    otherNs += floorFirst ? second : first;
    state.SetIterationTime((first + second) * 1e-9);
    floorFirst = !floorFirst;
  }
  const double passes = static_cast<double>(state.iterations()) * kNumPasses;
  state.counters["floor_ns"] = floorNs / passes;
  state.counters["other_ns"] = otherNs / passes;
  state.counters["ratio"] = otherNs / floorNs;
}

// The Mandelbrot kernel as the frame runs it.
struct KernelLoop {
  explicit KernelLoop(int bits) : m(pv::bench::calm_point(4), bits) {}
  Count iterate(Count cap) { return m.iterate(cap); }
  pv::bench::Prepared<pv::Mandelbrot> m;
};

// The floor in one of its slower equivalent forms.
template <pv::bench::FloorForm form>
struct FormLoop {
  explicit FormLoop(int bits) : f(bits) {}
  Count iterate(Count cap) { return f.iterate<form>(cap); }
  pv::bench::Floor f;
};

void BM_Call(benchmark::State& state, const pv::KernelEntry* entry, Count cap) {
  const int bits = static_cast<int>(state.range(0));
  const char* const* text = pv::bench::calm_point(entry->strings);
  for (auto _ : state) {
    if (entry->run(text, cap, bits) != cap) {
      state.SkipWithError("the point escaped or the call failed");
      break;
    }
  }
}

// The cost of cycle detection where it cannot pay off: a point that escapes
// late, so that every pass runs the comparison and the checkpoint moves at
// every power of two. Each iteration makes one whole call with detection and
// one without (the registry's run_detecting and run_exhaustive), in
// alternating order; both must return the same escape count. A call does
// count + 1 escape tests, its passes here.
void BM_DetectPair(benchmark::State& state, const pv::KernelEntry* entry) {
  using Clock = std::chrono::steady_clock;
  const int bits = static_cast<int>(state.range(0));
  const char* const* text = pv::bench::escaping_point(entry->tag);
  if (text == nullptr) {
    state.SkipWithError("no escaping point for this kernel");
    return;
  }
  const Count expected = entry->run_exhaustive(text, kEscapeCap, bits);
  if (expected < 0 || expected >= kEscapeCap) {
    state.SkipWithError("the escaping point does not escape");
    return;
  }
  double detectNs = 0, exhaustiveNs = 0;
  bool detectFirst = true;
  for (auto _ : state) {
    const auto t0 = Clock::now();
    const Count a = detectFirst ? entry->run_detecting(text, kEscapeCap, bits)
                                : entry->run_exhaustive(text, kEscapeCap, bits);
    const auto t1 = Clock::now();
    const Count b = detectFirst ? entry->run_exhaustive(text, kEscapeCap, bits)
                                : entry->run_detecting(text, kEscapeCap, bits);
    const auto t2 = Clock::now();
    if (a != expected || b != expected) {
      state.SkipWithError("detection changed the escape count");
      break;
    }
    const double first = std::chrono::duration<double, std::nano>(t1 - t0).count();
    const double second = std::chrono::duration<double, std::nano>(t2 - t1).count();
    detectNs += detectFirst ? first : second;
    exhaustiveNs += detectFirst ? second : first;
    state.SetIterationTime((first + second) * 1e-9);
    detectFirst = !detectFirst;
  }
  const double passes = static_cast<double>(state.iterations()) * (expected + 1.0);
  state.counters["passes"] = expected + 1.0;
  state.counters["detect_ns"] = detectNs / passes;
  state.counters["exhaustive_ns"] = exhaustiveNs / passes;
  state.counters["ratio"] = detectNs / exhaustiveNs;
}

// The hardware path against MPFR at 53 and 64 bits, both as the registry's
// whole calls: the call as built (hardware path, cycle detection as shipped)
// against the MPFR-only call, in alternating order, so that drifts of clock
// speed and load hit both alike. hwpass: on the kernel's late-escaping point,
// whose orbit never repeats, so that detection compares on every stride and
// never stops early; counters hw_ns and mpfr_ns per pass (count + 1 escape
// tests) from the median call of each side, ratio hw ÷ mpfr. The fixed cost of a call is included on both
// sides; the hardware path's is the larger share of its call, so the ratio
// is at most a little above the loop's own. hwcall0: the same calls at
// cap 0; counters per call and the same ratio.
template <class F, class G>
void time_pair(benchmark::State& state, F&& hw, G&& mpfr, double per,
               const char* hwName = "hw_ns", const char* mpfrName = "mpfr_ns") {
  using Clock = std::chrono::steady_clock;
  std::vector<double> hwNs, mpfrNs;
  bool hwFirst = true;
  for (auto _ : state) {
    const auto t0 = Clock::now();
    const bool a = hwFirst ? hw() : mpfr();
    const auto t1 = Clock::now();
    const bool b = hwFirst ? mpfr() : hw();
    const auto t2 = Clock::now();
    if (!a || !b) {
      state.SkipWithError("a count differs from the expected one");
      break;
    }
    const double first = std::chrono::duration<double, std::nano>(t1 - t0).count();
    const double second = std::chrono::duration<double, std::nano>(t2 - t1).count();
    hwNs.push_back(hwFirst ? first : second);
    mpfrNs.push_back(hwFirst ? second : first);
    state.SetIterationTime((first + second) * 1e-9);
    hwFirst = !hwFirst;
  }
  if (hwNs.empty()) return;
  // Medians, not sums: on a shared machine a call is now and then preempted
  // for a whole time slice, which the longer MPFR call suffers far more often.
  const double hw_ns = median_of(hwNs) / per, mpfr_ns = median_of(mpfrNs) / per;
  state.counters[hwName] = hw_ns;
  state.counters[mpfrName] = mpfr_ns;
  state.counters["ratio"] = hw_ns / mpfr_ns;
}

void BM_HardwarePass(benchmark::State& state, const pv::KernelEntry* entry) {
  const int bits = static_cast<int>(state.range(0));
  const char* const* text = pv::bench::escaping_point(entry->tag);
  if (text == nullptr) {
    state.SkipWithError("no escaping point for this kernel");
    return;
  }
  const Count expected = entry->run_mpfr(text, kEscapeCap, bits);
  Count taken = -1;
  if (expected < 0 || expected >= kEscapeCap) {
    state.SkipWithError("the escaping point does not escape");
    return;
  }
  if (!entry->run_hardware(text, kEscapeCap, bits, &taken) || taken != expected) {
    state.SkipWithError("the hardware path declined the call or differs");
    return;
  }
  state.counters["passes"] = expected + 1.0;
  time_pair(state, [&] { return entry->run(text, kEscapeCap, bits) == expected; },
            [&] { return entry->run_mpfr(text, kEscapeCap, bits) == expected; }, expected + 1.0);
}

void BM_HardwareCall(benchmark::State& state, const pv::KernelEntry* entry) {
  const int bits = static_cast<int>(state.range(0));
  const char* const* text = pv::bench::calm_point(entry->strings);
  Count taken = -1;
  if (!entry->run_hardware(text, 0, bits, &taken) || taken != 0) {
    state.SkipWithError("the hardware path declined the call");
    return;
  }
  // Timed kCallBatch calls at a time: one clock reading costs about 30 ns
  // here, a noticeable part of a 100 ns call, on both sides of the ratio.
  constexpr int kCallBatch = 16;
  const auto batch = [&](auto call) {
    bool ok = true;
    for (int i = 0; i < kCallBatch; ++i) ok = call(text, 0, bits) == 0 && ok;
    return ok;
  };
  time_pair(state, [&] { return batch(entry->run); }, [&] { return batch(entry->run_mpfr); },
            kCallBatch);
}

// callerstate: a whole call at cap 0 on the calm point with its nonzero
// components written with 20 digits (which the hardware path converts with
// the C library), made by a caller rounding upward in SSE and in the x87
// unit against the same call by a caller in the default state, in
// alternation; counters up_ns and nearest_ns per call, ratio up ÷ nearest.
// What the call sets and restores for the conversion and for the exact
// cubic bound costs the difference.
void BM_CallerState(benchmark::State& state, const pv::KernelEntry* entry) {
  const int bits = static_cast<int>(state.range(0));
  const char* const* calm = pv::bench::calm_point(entry->strings);
  std::vector<std::string> digits;
  for (std::size_t i = 0; i < entry->strings; ++i) {
    digits.push_back(std::strcmp(calm[i], "0") == 0 ? "0" : std::string(calm[i]) + "00000000000000000001");
  }
  std::vector<const char*> text;
  for (const std::string& d : digits) text.push_back(d.c_str());
  const Count expected = entry->run_mpfr(text.data(), 0, bits);
  constexpr int kCallBatch = 16;
  const auto batch = [&](int mode) {
    std::fesetround(mode);
    bool ok = true;
    for (int i = 0; i < kCallBatch; ++i) ok = entry->run(text.data(), 0, bits) == expected && ok;
    std::fesetround(FE_TONEAREST);
    return ok;
  };
  time_pair(state, [&] { return batch(FE_UPWARD); }, [&] { return batch(FE_TONEAREST); },
            kCallBatch, "up_ns", "nearest_ns");
}

template <class B>
B* with_stats(B* b, int repetitions) {
  return b->Repetitions(repetitions)
      ->ComputeStatistics("min", min_of)
      ->ReportAggregatesOnly(true)
      ->Unit(benchmark::kNanosecond);
}

template <template <class> class K>
void register_pass(std::set<std::string>& done, const char* tag) {
  const bool floorCompanion = std::strcmp(tag, "mandelbrot") == 0;
  auto* b = benchmark::RegisterBenchmark(("pass/" + std::string(tag)).c_str(), BM_Pass<K>);
  if (floorCompanion) {
    for (int bits : kFloorBits) b->Arg(bits);
  } else {
    for (int bits : kKernelBits) b->Arg(bits);
  }
  with_stats(b, floorCompanion ? kFloorRepetitions : kRepetitions);
  done.insert(tag);
}

void register_all() {
  std::set<std::string> withStruct;
  pv::bench::for_each_kernel([&withStruct](auto kernel) {
    register_pass<decltype(kernel)::template Kernel>(withStruct, kernel.tag);
  });

  for (auto* b : {benchmark::RegisterBenchmark("floor/exact", BM_Floor<pv::bench::FloorForm::kExact>),
                  benchmark::RegisterBenchmark("floor/orbit", BM_FloorOrbit)}) {
    for (int bits : kFloorBits) b->Arg(bits);
    with_stats(b, kRepetitions);
  }

  using pv::bench::FloorForm;
  struct Pair {
    const char* name;
    void (*fn)(benchmark::State&);
  };
  for (const Pair& p :
       {Pair{"floorpair/mandelbrot", BM_FloorPair<KernelLoop>},
        Pair{"floorpair/double_by_mul", BM_FloorPair<FormLoop<FloorForm::kDoubleByMul>>},
        Pair{"floorpair/square_by_mul", BM_FloorPair<FormLoop<FloorForm::kSquareByMul>>},
        Pair{"floorpair/test_by_greater_p", BM_FloorPair<FormLoop<FloorForm::kTestByGreaterP>>}}) {
    auto* b = benchmark::RegisterBenchmark(p.name, p.fn);
    for (int bits : kFloorBits) b->Arg(bits);
    with_stats(b->UseManualTime(), kFloorRepetitions);
  }

  for (const pv::KernelEntry& e : pv::kKernels) {
    const std::string tag = e.tag;
    auto* b = benchmark::RegisterBenchmark(("call0/" + tag).c_str(), BM_Call, &e, 0);
    for (int bits : kKernelBits) b->Arg(bits);
    with_stats(b, kRepetitions);
    if (withStruct.count(tag) == 0) {
      auto* n = benchmark::RegisterBenchmark(("callN/" + tag).c_str(), BM_Call, &e,
                                             kNumPasses - 1);
      for (int bits : kKernelBits) n->Arg(bits);
      with_stats(n, kRepetitions);
    }
    auto* pass = benchmark::RegisterBenchmark(("hwpass/" + tag).c_str(), BM_HardwarePass, &e);
    for (int bits : {53, 64}) pass->Arg(bits);
    with_stats(pass->UseManualTime(), kRepetitions);
    auto* hw = benchmark::RegisterBenchmark(("hwcall0/" + tag).c_str(), BM_HardwareCall, &e);
    for (int bits : {53, 64}) hw->Arg(bits);
    with_stats(hw->UseManualTime(), kRepetitions);
    auto* cs = benchmark::RegisterBenchmark(("callerstate/" + tag).c_str(), BM_CallerState, &e);
    for (int bits : {53, 64, 128}) cs->Arg(bits);
    with_stats(cs->UseManualTime(), kRepetitions);
    auto* d = benchmark::RegisterBenchmark(("detectpair/" + tag).c_str(), BM_DetectPair, &e);
    for (int bits : kKernelBits) d->Arg(bits);
    with_stats(d->UseManualTime(), kDetectRepetitions);
  }
}

}  // namespace

int main(int argc, char** argv) {
  register_all();
  benchmark::Initialize(&argc, argv);
  if (benchmark::ReportUnrecognizedArguments(argc, argv)) return 1;
  benchmark::RunSpecifiedBenchmarks();
  benchmark::Shutdown();
  return 0;
}
