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
    case LaneLevel::kAvx512: return __builtin_cpu_supports("avx512f");
#elif defined(__aarch64__)
    case LaneLevel::kNeon: return true;
#endif
    default: return false;
  }
}

// The widest level this processor has; the environment variable PV_LANES
// (scalar, sse2, avx2, avx512 or neon) forces one, for tests and
// benchmarks. A forced level the processor lacks gives the widest it has
// below it; any other value is ignored. Read when a job opens.
inline LaneLevel lane_level() {
  static constexpr LaneLevel kOrder[] = {LaneLevel::kAvx512, LaneLevel::kAvx2, LaneLevel::kNeon,
                                         LaneLevel::kSse2, LaneLevel::kScalar};
  std::size_t from = 0;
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
inline constexpr int kLaneChains = 4;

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

  static PV_ALWAYS_INLINE void copy(Num& x, const Num& a) { x = a; }
  static PV_ALWAYS_INLINE void swap(Num& x, Num& y) {
    const Num t = x;
    x = y;
    y = t;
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
    bool any = false;
    for (int j = 0; j < W; ++j) any |= o[j] != 0;
    return any;
  }
  // Lanes bit for bit equal: in a lane that raised no flag every value is a
  // number, and there equal bits are equal values of equal sign, the scalar
  // path's equality.
  static bool same(const Num& a, const Num& b, int lane) {
    const double x = a.lane(lane), y = b.lane(lane);
    return std::memcmp(&x, &y, sizeof x) == 0;
  }
  static constexpr bool fault() { return false; }
};

#undef PV_EACH_VECTOR

// Passes of kernel k on lanes: up to `passes` passes, each its test and its
// step, ending early at a pass where a lane escapes or has a norm that is no
// number; that pass's test is then done and its step not. Returns the passes
// whose step was taken. The kernel is copied in and out, so that its
// numbers stay in registers (as run_loop does on the scalar path).
template <class K, class L>
PV_ALWAYS_INLINE int lane_passes_body(K& kernel, L& a, int passes, bool& end) {
  K k = kernel;
  int p = 0;
  end = false;
  for (; p < passes; ++p) {
    const auto escaped = k.escapes(a);
    if (L::any_end(escaped, k.squared_norm())) {
      end = true;
      break;
    }
    k.step(a);
  }
  kernel = k;
  return p;
}

// The loops of each level: every operation of a pass inlined into one
// function compiled for the level's instructions. Only these functions use
// the wider instructions, so the library runs on any processor of its
// architecture, and takes them only where lane_level found them.
template <class K, class L>
struct LaneLoop {
  int (*passes)(K&, L&, int, bool&);
  void (*step)(K&, L&);
};

template <class K, class L>
__attribute__((flatten)) int lane_passes_base(K& k, L& a, int passes, bool& end) {
  return lane_passes_body(k, a, passes, end);
}
template <class K, class L>
__attribute__((flatten)) void lane_step_base(K& k, L& a) {
  k.step(a);
}
#if PV_LANE_TARGETS
template <class K, class L>
__attribute__((target("avx2"), flatten)) int lane_passes_avx2(K& k, L& a, int passes, bool& end) {
  return lane_passes_body(k, a, passes, end);
}
template <class K, class L>
__attribute__((target("avx2"), flatten)) void lane_step_avx2(K& k, L& a) {
  k.step(a);
}
template <class K, class L>
__attribute__((target("avx512f"), flatten)) int lane_passes_avx512(K& k, L& a, int passes,
                                                                   bool& end) {
  return lane_passes_body(k, a, passes, end);
}
template <class K, class L>
__attribute__((target("avx512f"), flatten)) void lane_step_avx512(K& k, L& a) {
  k.step(a);
}
#endif

}  // namespace pv::rows
