// 53-bit pixels in the lanes of vector registers: the arithmetic Lanes<W, U>
// of W·U doubles, which runs a kernel's own pass and step on that many
// pixels at once, and the loops that run them at each level of vector
// instructions. engine/job.hpp drives them (KernelJob::lane_pixels).
//
// Why a lane computes what the scalar hardware path computes. Every
// operation of a pass and a step is one IEEE double add, subtract or
// multiply (twice is a multiplication by 2, sqr one of a value by itself),
// rounded to nearest in the MXCSR (FPCR on 64-bit ARM) that FpState sets, the
// same register the scalar instructions read: a vector instruction does
// the scalar operation in each lane, with no fused multiply-add (the build
// compiles with -ffp-contract=off, and no level enables FMA) and no
// reassociation (each operation is written out, in the kernel's order). So
// lane i holds, pass for pass, the bits the scalar loop holds for its pixel.
// The escape test is one ordered comparison per lane, and a norm that is no
// number is a test of the exponent bits per lane; both are the scalar
// tests. What the lanes do not share is the fault flags: they are the
// thread's, set by any lane. engine/job.hpp therefore gives a count only
// while the flags are clear, and otherwise redoes every pixel in the lanes on
// the scalar path (see there).
#pragma once

#include <algorithm>
#include <cstdint>
#include <cstdlib>
#include <cstring>

#include "frame/frame.hpp"

// Whether the AVX2 and AVX-512 loops are compiled (GCC on x86-64).
#if defined(__x86_64__) && defined(__GNUC__) && !defined(__clang__)
#define PV_LANE_TARGETS 1
#else
#define PV_LANE_TARGETS 0
#endif

namespace pv::rows {

// The vector instructions a job's 53-bit pixels run in: none (one pixel at a
// time), SSE2 (2 doubles), AVX2 (4), AVX-512 (8), NEON (2).
enum class LaneLevel { kScalar, kSse2, kAvx2, kAvx512, kNeon };

inline const char* lane_level_name(LaneLevel level) {
  switch (level) {
    case LaneLevel::kScalar: return "scalar";
    case LaneLevel::kSse2: return "sse2";
    case LaneLevel::kAvx2: return "avx2";
    case LaneLevel::kAvx512: return "avx512";
    case LaneLevel::kNeon: return "neon";
  }
  return "scalar";
}

// Whether this processor runs a level.
inline bool lane_level_supported(LaneLevel level) {
  switch (level) {
    case LaneLevel::kScalar: return true;
#if defined(__x86_64__) && (defined(__GNUC__) || defined(__clang__))
    case LaneLevel::kSse2: return true;
#endif
#if PV_LANE_TARGETS
    case LaneLevel::kAvx2: return __builtin_cpu_supports("avx2");
    case LaneLevel::kAvx512: return __builtin_cpu_supports("avx512f") && __builtin_cpu_supports("avx512dq");
#elif defined(__aarch64__)
    case LaneLevel::kNeon: return true;
#endif
    default: return false;
  }
}

// The fastest level this processor has: AVX2, else NEON, else SSE2. AVX-512
// runs only where forced: GCC 12 compiles the comparisons of its eight-lane
// registers one lane at a time, which makes it slower than AVX2 (see
// docs/BENCHMARKS.md). The environment variable PV_LANES (scalar, sse2,
// avx2, avx512 or neon) forces a level, for tests and benchmarks; a forced
// level the processor lacks gives the next one below it in the order avx512,
// avx2, neon, sse2, scalar, and any other value is ignored. Read when a job
// opens.
inline LaneLevel lane_level() {
  static constexpr LaneLevel kOrder[] = {LaneLevel::kAvx512, LaneLevel::kAvx2, LaneLevel::kNeon,
                                         LaneLevel::kSse2, LaneLevel::kScalar};
  std::size_t from = 1;
  if (const char* forced = std::getenv("PV_LANES"); forced != nullptr) {
    for (std::size_t i = 0; i < std::size(kOrder); ++i) {
      if (std::strcmp(forced, lane_level_name(kOrder[i])) == 0) from = i;
    }
  }
  for (std::size_t i = from; i < std::size(kOrder); ++i) {
    if (lane_level_supported(kOrder[i])) return kOrder[i];
  }
  return LaneLevel::kScalar;
}

// One vector register of W doubles, and its mask of W 64-bit lanes.
template <int W>
struct VectorOf;
template <>
struct VectorOf<2> {
  typedef double V __attribute__((vector_size(16)));
  typedef std::int64_t M __attribute__((vector_size(16)));
};
template <>
struct VectorOf<4> {
  typedef double V __attribute__((vector_size(32)));
  typedef std::int64_t M __attribute__((vector_size(32)));
};
template <>
struct VectorOf<8> {
  typedef double V __attribute__((vector_size(64)));
  typedef std::int64_t M __attribute__((vector_size(64)));
};

// Registers per number: independent chains of operations per pass, enough
// to cover the latency of an add or a multiply at every level.
inline constexpr int kLaneChains = 2;

#define PV_EACH_VECTOR _Pragma("GCC unroll 8") for (int i = 0; i < U; ++i)

// The arithmetic of W·U lanes: a number is U registers of W doubles, so that
// one pass runs U independent chains of operations, which hides their
// latency. Only what a pass and a step use (frame/arithmetic.hpp): the
// setup runs on the scalar path, one pixel at a time, and its numbers are
// then put into a lane.
template <int W, int U>
class Lanes {
  using V = typename VectorOf<W>::V;
  using MV = typename VectorOf<W>::M;

 public:
  static constexpr int kLanes = W * U;
  struct Num {
    V v[U];
    PV_ALWAYS_INLINE double lane(int i) const { return v[i / W][i % W]; }
    PV_ALWAYS_INLINE void set_lane(int i, double d) { v[i / W][i % W] = d; }
  };
  struct Mask {
    MV v[U];
    PV_ALWAYS_INLINE bool lane(int i) const { return v[i / W][i % W] != 0; }
  };
  using Ref = Num&;
  using CRef = const Num&;
  static constexpr bool kExact = false;

  explicit Lanes(long) {}
  template <class... X> static void init(X&... x) { ((x = Num{}), ...); }
  template <class... X> static void clear(X&...) {}

  // Register by register: a copy of the whole struct would go through
  // general registers.
  static PV_ALWAYS_INLINE void copy(Num& x, const Num& a) { PV_EACH_VECTOR x.v[i] = a.v[i]; }
  static PV_ALWAYS_INLINE void swap(Num& x, Num& y) {
    PV_EACH_VECTOR {
      const V t = x.v[i];
      x.v[i] = y.v[i];
      y.v[i] = t;
    }
  }
  static PV_ALWAYS_INLINE void add(Num& x, const Num& a, const Num& b) {
    PV_EACH_VECTOR x.v[i] = a.v[i] + b.v[i];
  }
  static PV_ALWAYS_INLINE void sub(Num& x, const Num& a, const Num& b) {
    PV_EACH_VECTOR x.v[i] = a.v[i] - b.v[i];
  }
  static PV_ALWAYS_INLINE void mul(Num& x, const Num& a, const Num& b) {
    PV_EACH_VECTOR x.v[i] = a.v[i] * b.v[i];
  }
  static PV_ALWAYS_INLINE void sqr(Num& x, const Num& a) { PV_EACH_VECTOR x.v[i] = a.v[i] * a.v[i]; }
  static PV_ALWAYS_INLINE void twice(Num& x, const Num& a) { PV_EACH_VECTOR x.v[i] = a.v[i] * 2.0; }
  // a > b per lane, false where either is NaN, as the scalar comparison.
  static PV_ALWAYS_INLINE Mask greater(const Num& a, const Num& b) {
    Mask m;
    PV_EACH_VECTOR m.v[i] = a.v[i] > b.v[i];
    return m;
  }
  // Neither NaN nor infinite per lane: the exponent bits not all set. An
  // integer test, which raises no flag.
  static PV_ALWAYS_INLINE Mask is_number(const Num& a) {
    constexpr std::int64_t kExponent = std::int64_t{0x7ff} << 52;
    Mask m;
    PV_EACH_VECTOR m.v[i] = (__builtin_bit_cast(MV, a.v[i]) & kExponent) != kExponent;
    return m;
  }
  // Whether any lane escapes or has a norm that is no number.
  static PV_ALWAYS_INLINE bool any_end(const Mask& escaped, const Num& norm) {
    const Mask number = is_number(norm);
    MV o = escaped.v[0] | ~number.v[0];
    for (int i = 1; i < U; ++i) o |= escaped.v[i] | ~number.v[i];
    return any_lane(o);
  }
  // Whether any lane of a mask is set: the halves folded onto each other
  // in registers.
  static PV_ALWAYS_INLINE bool any_lane(MV o) {
    if constexpr (W == 8) o |= __builtin_shufflevector(o, o, 4, 5, 6, 7, 0, 1, 2, 3);
    if constexpr (W == 8) o |= __builtin_shufflevector(o, o, 2, 3, 0, 1, 6, 7, 4, 5);
    if constexpr (W == 4) o |= __builtin_shufflevector(o, o, 2, 3, 0, 1);
    if constexpr (W == 8) o |= __builtin_shufflevector(o, o, 1, 0, 3, 2, 5, 4, 7, 6);
    if constexpr (W == 4) o |= __builtin_shufflevector(o, o, 1, 0, 3, 2);
    if constexpr (W == 2) o |= __builtin_shufflevector(o, o, 1, 0);
    return o[0] != 0;
  }
  // Lanes bit for bit equal: in a lane that raised no flag every value is a
  // number, and there equal bits are equal values of equal sign, the scalar
  // path's equality.
  static bool same(const Num& a, const Num& b, int lane) {
    const double x = a.lane(lane), y = b.lane(lane);
    return std::memcmp(&x, &y, sizeof x) == 0;
  }
  static void set_lane(Mask& m, int i, std::int64_t v) { m.v[i / W][i % W] = v; }

  // The cycle check's look (lane_look), on U registers at a time.
  template <class State, std::size_t S>
  static PV_ALWAYS_INLINE bool look(const State& state, Num (&saved)[S], Mask& left, Mask& window,
                                    const Mask& busy) {
    MV any = {};
    PV_EACH_VECTOR {
      MV equal = (left.v[i] != 0) & busy.v[i];
      for (std::size_t k = 0; k < S; ++k) {
        equal &= __builtin_bit_cast(MV, state[k]->v[i]) == __builtin_bit_cast(MV, saved[k].v[i]);
      }
      any |= equal;
    }
    if (any_lane(any)) return true;
    PV_EACH_VECTOR {
      const MV had = left.v[i] != 0;  // all ones where a checkpoint is compared
      const MV now = left.v[i] + had;  // one fewer look left there
      const MV ended = now == 0;
      window.v[i] += had & ended & ((window.v[i] + 3) >> 2);
      for (std::size_t k = 0; k < S; ++k) {
        const MV x = __builtin_bit_cast(MV, state[k]->v[i]), y = __builtin_bit_cast(MV, saved[k].v[i]);
        saved[k].v[i] = __builtin_bit_cast(V, (ended & x) | (~ended & y));
      }
      left.v[i] = (ended & window.v[i]) | (~ended & now);
    }
    return false;
  }
  static constexpr bool fault() { return false; }
};

#undef PV_EACH_VECTOR

// The cycle check of every lane, in vector registers: a checkpoint of the
// state per lane and Brent's schedule per lane (as iterate's: compared with
// the next `window` looks, then replaced, the window growing by a quarter),
// looked at every kCycleStride passes of the lanes, counted from whenever
// each pixel started. busy is all ones in the lanes that hold a pixel.
template <class L, std::size_t S>
struct LaneCycles {
  typename L::Num saved[S] = {};
  typename L::Mask left = {}, window = {}, busy = {};

  // A lane that takes a new pixel: no checkpoint yet.
  void start(int lane) {
    L::set_lane(left, lane, 0);
    L::set_lane(window, lane, kFirstWindow);
    L::set_lane(busy, lane, -1);
  }
  void stop(int lane) { L::set_lane(busy, lane, 0); }
};

// One look of the cycle check at the state: true, with nothing changed,
// where a busy lane's state equals its checkpoint bit for bit (the caller
// ends those lanes and looks again); otherwise every lane's schedule moves
// on, and the lanes whose window ended (or that had no checkpoint) store
// their state.
template <class L, std::size_t S, class State>
PV_ALWAYS_INLINE bool lane_look(const State& state, LaneCycles<L, S>& c) {
  return L::look(state, c.saved, c.left, c.window, c.busy);
}

// How the pixel in a lane ended inside the loop, since the caller last
// looked.
enum class LaneEnd : unsigned char { kRunning, kEscaped, kNoNumber, kRepeated };

// The lanes of one run: the kernel on them, the cycle check, and per lane
// the pixel's start and, once it ended inside the loop, how and at which
// pass, with the kernel's numbers of the lane at an escape (Snapshot: the
// kernel in the scalar arithmetic) when the detail needs them. A lane whose
// pixel ended holds zeros: a pass and a step are adds, subtracts and
// multiplies, which on zeros give zeros and raise no flag, and a norm of 0
// never exceeds a bound of 0, so such a lane never ends.
template <class K, class L, std::size_t S, class Snapshot>
struct LaneGroup {
  static constexpr int kN = L::kLanes;
  K k;
  LaneCycles<L, S> cycles;
  std::int64_t start[kN] = {};
  LaneEnd end[kN] = {};
  std::int64_t pass[kN] = {};
  Snapshot at[kN];
  bool snapshots = false;
  int free = kN;

  // Whether lane j holds a pixel.
  bool busy(int j) const { return cycles.busy.lane(j); }

  // Lane j takes a pixel whose scalar kernel is ks, at pass g of the lanes.
  void put(int j, Snapshot& ks, std::int64_t g) {
    k.numbers([&](auto&... y) { ks.numbers([&](auto&... x) { (y.set_lane(j, x), ...); }); });
    cycles.start(j);
    start[j] = g;
    end[j] = LaneEnd::kRunning;
    --free;
  }
  // Lane j ends; on kernel kk, the caller's copy of k or k itself.
  void empty(K& kk, int j) {
    kk.numbers([&](auto&... y) { (y.set_lane(j, 0.0), ...); });
    cycles.stop(j);
    ++free;
  }
  // A pass's test ended some lane (escaped, the kernel's test, or a norm
  // that is no number), at pass g of the lanes, before the step.
  template <class Mask>
  void ended(K& kk, L& a, const Mask& escaped, std::int64_t g) {
    const auto number = a.is_number(kk.squared_norm());
    for (int j = 0; j < kN; ++j) {
      if (!busy(j) || (!escaped.lane(j) && number.lane(j))) continue;
      end[j] = escaped.lane(j) ? LaneEnd::kEscaped : LaneEnd::kNoNumber;
      pass[j] = g - start[j];
      if (snapshots && end[j] == LaneEnd::kEscaped) {
        kk.numbers([&](auto&... y) { at[j].numbers([&](auto&... x) { ((x = y.lane(j)), ...); }); });
      }
      empty(kk, j);
    }
  }
  // The cycle check found a busy lane whose state equals its checkpoint.
  void repeated(K& kk) {
    const auto state = kk.state();
    for (int j = 0; j < kN; ++j) {
      if (!busy(j) || !cycles.left.lane(j)) continue;
      bool same = true;
      for (std::size_t c = 0; c < S; ++c) same = same && L::same(*state[c], cycles.saved[c], j);
      if (!same) continue;
      end[j] = LaneEnd::kRepeated;
      empty(kk, j);
    }
  }
};

// Passes on the lanes of group grp, at pass g of theirs when they begin:
// up to `passes` passes, each its test and its step, and the cycle check
// every kCycleStride passes when detect; a lane whose pixel ends is
// emptied, and the run stops early once `wantFree` lanes are free. Returns
// the passes run. The kernel is copied in and out, so that its numbers stay
// in registers (as run_loop does on the scalar path).
template <class G, class L>
inline int lane_run_body(G& grp, L& a, std::int64_t g, int passes, bool detect, int wantFree) {
  auto k = grp.k;
  int p = 0;
  while (p < passes && grp.free < wantFree) {
    // The passes up to the next look of the cycle check, in a loop of their
    // own, left only where a lane ends.
    const int look = detect ? static_cast<int>(kCycleStride - (g + p) % kCycleStride) : passes;
    const int last = std::min(passes, p + look);
    decltype(k.escapes(a)) ends{};
    for (; p < last; ++p) {
      const auto escaped = k.escapes(a);
      if (__builtin_expect(L::any_end(escaped, k.squared_norm()), 0)) {
        ends = escaped;
        break;
      }
      k.step(a);
    }
    if (p < last) {
      grp.ended(k, a, ends, g + p);
      k.step(a);
      ++p;
    }
    if (detect && (g + p) % kCycleStride == 0 && __builtin_expect(lane_look(k.state(), grp.cycles), 0)) {
      grp.repeated(k);
      lane_look(k.state(), grp.cycles);  // the others' schedules move on
    }
  }
  grp.k = k;
  return p;
}

// The loop of each level: every operation of a pass inlined into one
// function compiled for the level's instructions. Only these functions use
// the wider instructions, so the library runs on any processor of its
// architecture, and takes them only where lane_level found them.
#define PV_LANE_LOOP(LEVEL, ATTRIBUTES)                                                       \
  template <class G, class L>                                                               \
  ATTRIBUTES int lane_run_##LEVEL(G& grp, L& a, std::int64_t g, int passes, bool detect,      \
                                  int wantFree) {                                           \
    return lane_run_body(grp, a, g, passes, detect, wantFree);                              \
  }
PV_LANE_LOOP(base, __attribute__((flatten)))
#if PV_LANE_TARGETS
PV_LANE_LOOP(avx2, __attribute__((target("avx2"), flatten)))
PV_LANE_LOOP(avx512, __attribute__((target("avx512f,avx512dq"), flatten)))
#endif
#undef PV_LANE_LOOP

}  // namespace pv::rows
