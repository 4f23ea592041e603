// The kernel frame: one call of one kernel, from C strings to escape count.
//
// A kernel is a class template over an arithmetic A (frame/arithmetic.hpp)
// holding its numbers and supplying
//   kParams        names of its string parameters, in argument order
//   numbers(f)     f(all numbers...) in initialisation order
//   constants()    its constants, ascending by value
//   inputs()       the numbers the strings are parsed into, in argument order
//   setup(a)       extra state, escape bound and one-time pre-loop work
//   escapes(a)     one pass: squares, squared norm and escape test
//   step(a)        the update to the next iterate
//   state()        the numbers the next pass depends on (the iterate, and
//                  the previous iterate for the Phoenix maps)
// The frame owns everything around that: the precision check, the one
// init/clear pair, constants, parsing, the loop and the capture of
// exceptions. The JNI layer (jni_frame.hpp) only pins strings.
#pragma once

#include <mpfr.h>

#include <array>
#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <optional>
#include <stdexcept>
#include <tuple>
#include <type_traits>
#include <string>
#include <utility>

#include "frame/arithmetic.hpp"
#include "frame/fixed_arith.hpp"
#include "frame/hardware.hpp"

// Exact cycle detection in the loop; the build can turn it off.
#ifndef PV_DETECT_CYCLES
#define PV_DETECT_CYCLES 1
#endif

namespace pv {

inline constexpr bool kDetectCycles = PV_DETECT_CYCLES != 0;

using Count = std::int32_t;  // jint

#if defined(__GNUC__) || defined(__clang__)
#define PV_ALWAYS_INLINE inline __attribute__((always_inline))
#else
#define PV_ALWAYS_INLINE inline
#endif

inline constexpr Count kResultRuntimeError = -1047;
inline constexpr Count kResultUnknownError = -1046;

template <class A>
struct Constant {
  Num<A>* x;
  double value;  // 0.5 or a small integer
};

// The largest working precision a call accepts. The largest kernel (the
// four-component Phoenix maps with a checkpoint) holds 42 numbers, 5.25 MiB
// of significands at 2^20 bits, and a call there peaks at about 11 MiB with
// MPFR's scratch; 32 calls at once stay under 400 MiB. At 2^24 bits one call
// peaks at about 117 MiB, and GMP aborts the whole process when an
// allocation fails, so the limit sits where any host can afford a call.
inline constexpr std::int32_t kMaxPrecision = std::int32_t{1} << 20;

// A one-line message in a fixed buffer. The paths outside the guarded region
// build theirs without allocating: they may run just after the JVM failed to
// allocate.
struct Message {
  char text[160] = "";
  bool empty() const { return text[0] == '\0'; }
};

// Prints the runtime-error line, flushed so that it is neither lost nor
// overtaken by later output; used by the catch clause and by the checks
// that must run before any number exists.
inline Count report_runtime_error(const char* what) {
  std::printf("Caught an error: %s\n", what);
  std::fflush(stdout);
  return kResultRuntimeError;
}

inline Count report_unknown_error() {
  std::printf("Caught an unknown error.\n");
  std::fflush(stdout);
  return kResultUnknownError;
}

inline Message null_parameter(const char* name) {
  Message m;
  std::snprintf(m.text, sizeof m.text, "%s is null", name);
  return m;
}

// Empty when the precision is one a call accepts, else the message.
inline Message precision_error(std::int32_t precisionBits) {
  Message m;
  if (precisionBits < MPFR_PREC_MIN || precisionBits > kMaxPrecision) {
    std::snprintf(m.text, sizeof m.text, "precisionBits %ld is outside the accepted range %ld to %ld",
                  static_cast<long>(precisionBits), static_cast<long>(MPFR_PREC_MIN),
                  static_cast<long>(kMaxPrecision));
  }
  return m;
}

// A short, printable rendering of untrusted text for an error message.
inline std::string printable_prefix(const char* text) {
  constexpr std::size_t kMax = 40;
  std::string out;
  std::size_t i = 0;
  for (; text[i] != '\0' && i < kMax; ++i) {
    const auto ch = static_cast<unsigned char>(text[i]);
    out += (ch >= 0x20 && ch < 0x7f) ? static_cast<char>(ch) : '?';
  }
  if (text[i] != '\0') out += "...";
  return out;
}

inline std::runtime_error parse_error(const char* text, const char* name) {
  return std::runtime_error(std::string(name) + " is not a base-10 number: \"" +
                            printable_prefix(text) + "\"");
}

template <class K>
inline constexpr std::size_t kStringCount = std::size(K::kParams);

template <class K>
using Strings = std::array<const char*, kStringCount<K>>;

template <class K, class = void>
struct HasSquaredNorm : std::false_type {};
template <class K>
struct HasSquaredNorm<K, std::void_t<decltype(std::declval<K&>().squared_norm())>>
    : std::true_type {};

// True when a pass that did not escape leaves a squared norm that is not a
// number. The norm is NaN only when a component of the iterate is (the
// squares are never negative), and every map carries a NaN component into
// the next iterate's norm (its kernel file shows how); a norm of +inf that
// did not escape means a bound of +inf or NaN. Either way no later pass can
// escape, and the result is the cap. Kernels without a norm (test
// stand-ins) never stop early.
template <class K, class A>
inline bool cannot_escape(K& k, A& a) {
  if constexpr (HasSquaredNorm<K>::value) {
    return !a.is_number(k.squared_norm());
  } else {
    return false;
  }
}

// What a caller may watch of the loop, without taking part in it: start
// once the setup is done, before_step before every step, and escaped at the
// escape, with the kernel as the loop has it (for machine numbers, its
// copy). None of them may change the kernel, so no count depends on them;
// the ten libraries watch nothing, and this observer compiles to nothing.
struct NoObserver {
  template <class K, class A> PV_ALWAYS_INLINE void start(K&, A&) {}
  template <class K, class A> PV_ALWAYS_INLINE void before_step(K&, A&) {}
  template <class K, class A> PV_ALWAYS_INLINE void escaped(K&, A&, Count) {}
  // The cycle check found the state equal to the checkpoint saved `passes`
  // passes before, a multiple of the orbit's period; the result is the cap.
  template <class K, class A, class C, class St>
  PV_ALWAYS_INLINE void repeated(K&, A&, const C&, const St&, std::int64_t) {}
};

// Passes first..last of the loop, stopping at the first escape:
// the result when the loop ends in them (an escape, or no escape possible),
// else -1, with the state after the step of pass last.
template <class K, class A, class O>
inline Count run_passes(K& k, A& a, Count first, Count last, Count maxIterations, O& o) {
  for (Count pass = first;; ++pass) {
    if (k.escapes(a)) {
      o.escaped(k, a, pass);
      return pass;
    }
    if (cannot_escape(k, a)) return maxIterations;
    o.before_step(k, a);
    k.step(a);
    if (pass == last) return -1;
  }
}

// Runs the iteration loop: passes 0..maxIterations, stopping at the first
// escape. Written so that a cap of INT32_MAX ends without signed overflow.
template <class K, class A, class O>
inline Count iterate(K& k, A& a, Count maxIterations, O& o) {
  if (maxIterations < 0) return maxIterations;
  const Count end = run_passes(k, a, 0, maxIterations, maxIterations, o);
  return end >= 0 ? end : maxIterations;
}

// A saved copy of a kernel's state, for exact cycle detection.
template <class A, std::size_t S>
struct Checkpoint {
  // Zeroed before the arithmetic's init: the loop reads no checkpoint before
  // it stores one, but the compiler cannot always see that.
  Num<A> x[S]{};

  template <class F> void numbers(F&& f) { expand(f, std::make_index_sequence<S>{}); }
  // Both are unrolled over the state at compile time and always inlined:
  // a call that took the state's addresses would keep a kernel whose
  // numbers could live in registers (frame/hardware.hpp) in memory.
  PV_ALWAYS_INLINE void store(A& a, const std::array<Num<A>*, S>& state) {
    store(a, state, std::make_index_sequence<S>{});
  }
  // Bit for bit: NaN equals nothing, and the sign of zero counts. The cheap
  // test runs over every component first, which settles almost every pass.
  PV_ALWAYS_INLINE bool equals(A& a, const std::array<Num<A>*, S>& state) const {
    return equals(a, state, std::make_index_sequence<S>{});
  }

 private:
  template <std::size_t... I>
  PV_ALWAYS_INLINE void store(A& a, const std::array<Num<A>*, S>& state,
                              std::index_sequence<I...>) {
    (a.copy(x[I], *std::get<I>(state)), ...);
  }
  template <std::size_t... I>
  PV_ALWAYS_INLINE bool equals(A& a, const std::array<Num<A>*, S>& state,
                               std::index_sequence<I...>) const {
    return (a.may_equal(x[I], *std::get<I>(state)) && ...) &&
           (a.equal(x[I], *std::get<I>(state)) && ...);
  }
  template <class F, std::size_t... I>
  void expand(F& f, std::index_sequence<I...>) { f(x[I]...); }
};

template <class A, std::size_t S>
struct NoCheckpoint {
  template <class F> void numbers(F&& f) { f(); }
};

template <class K>
inline constexpr std::size_t kStateSize = std::tuple_size_v<decltype(std::declval<K&>().state())>;

// The loop with cycle detection (Brent's method, with windows that grow by a
// quarter). The map is a function of the state alone, so once the state
// after a step equals a saved one the orbit repeats passes that did not
// escape: none ever will, and the result is the cap, exactly as if every
// pass had run.
//
// The passes run in blocks of s = kCycleStride, each pass exactly as in the
// loop without detection, and the state is looked at only between blocks:
// the states seen there, y_j = z_(j·s) for j >= 1, are the orbit of the map
// applied s times. If z repeats from z_m on with period p, y repeats from
// y_j0 on, j0 the least j >= 1 with j·s >= m, with a period q that divides p.
// The schedule on y: y_1 is saved without a comparison; checkpoint k, y_c(k),
// is compared with the next w(k) states and then replaced by the last of
// them: c(0) = 1, w(0) = 4, c(k+1) = c(k) + w(k), w(k+1) = w(k) + ceil(w(k)/4).
// A checkpoint with c(k) >= j0 and w(k) >= q matches the q-th state after
// it, so every cycle is found. How soon: w(k+1) lies between 1.25·w(k) and
// 1.25·w(k) + 0.75, so by induction c(k) <= 4·w(k), and w(k) <= c(k) for
// k >= 1. Take the least k with both conditions: if k = 0 the match is at
// j <= 1 + q; else k - 1 failed one of them, and either c(k-1) < j0 and the
// match is at j <= c(k-1) + w(k-1) + q <= max(2·j0, 5) + q, or w(k-1) < q and
// it is at j <= 4·w(k) + q < 6·q + 3. So detection takes at most
// s·(max(2·j0, 5·q + 3, 5) + q) passes, about twice the pass where the cycle
// starts or 6·s times its period. For short periods the match follows the
// first checkpoint at or after j0, and as c(k+1)/c(k) tends to 1.25 that
// lies about a quarter past j0 (doubling windows would give up to twice):
// most of what interior points cost. An orbit that ends within the first
// block stores no checkpoint, the block that ends at the cap is followed by
// no check (none could change the result), and the others pay one
// comparison per s passes, which the first number settles almost always.
inline constexpr Count kCycleStride = 8;
inline constexpr std::int64_t kFirstWindow = 4;  // w(0)

template <class K, class A, std::size_t S, class O>
inline Count iterate(K& k, A& a, Checkpoint<A, S>& saved, Count maxIterations, O& o) {
  if (maxIterations < 0) return maxIterations;
  constexpr Count s = kCycleStride;
  const std::array<Num<A>*, S> state = k.state();
  std::int64_t window = kFirstWindow, left = 0;  // left == 0: no checkpoint yet
  // One call site of the passes, so that the kernel's pass is inlined as in
  // the loop without detection.
  for (Count first = 0;;) {
    // The block's last pass, without overflow at a cap of INT32_MAX.
    const Count last = maxIterations - first < s ? maxIterations : first + (s - 1);
    if (const Count end = run_passes(k, a, first, last, maxIterations, o); end >= 0) return end;
    if (last == maxIterations) return maxIterations;
    first = last + 1;
    if (left != 0) {
      if (saved.equals(a, state)) {
        o.repeated(k, a, saved, state, (window - left + 1) * s);
        return maxIterations;
      }
      if (--left != 0) continue;
      window += (window + 3) / 4;
    }
    saved.store(a, state);
    left = window;
  }
}

template <class K, class A, std::size_t S, class O>
inline Count iterate(K& k, A& a, NoCheckpoint<A, S>&, Count maxIterations, O& o) {
  return iterate(k, a, maxIterations, o);
}

// The loops unwatched.
template <class K, class A>
inline Count iterate(K& k, A& a, Count maxIterations) {
  NoObserver o;
  return iterate(k, a, maxIterations, o);
}
template <class K, class A, class C>
inline Count iterate(K& k, A& a, C& saved, Count maxIterations) {
  NoObserver o;
  return iterate(k, a, saved, maxIterations, o);
}

// Where a loop that reached its cap without an escape stands, so that it can
// go on to a higher cap: the next pass, and the cycle check's schedule
// (the block of passes the next pass lies in, the window and the states
// left to compare with the checkpoint, as iterate keeps them).
struct LoopPoint {
  std::int64_t next = 0;
  std::int64_t block = 0;
  std::int64_t window = kFirstWindow;
  std::int64_t left = 0;
};

// How a loop run up to a cap ended: an escape (its pass is the count), an
// orbit that can never escape (it repeats exactly, or its squared norm is no
// number; the count is the cap, whatever the cap), or the cap reached.
enum class LoopEnd { kEscaped, kNeverEscapes, kAtCap };

// Passes at.next..maxIterations of the loop, stopping at the first escape,
// with the cycle detection of iterate when C is a Checkpoint, from the point
// where the same loop at a lower cap stopped (a LoopPoint{} for pass 0);
// count is the escape pass, else the cap.
// Why the result is iterate's at this cap: a loop's passes, and the
// checkpoints it stores and compares, are a function of the pass number
// alone, not of the cap, which only ends the loop. At a cap the loop stops
// after the step of pass cap, in the block of passes that pass lies in, and
// makes no comparison at that block's end (iterate's "no check after the
// block that ends at the cap"); from that point the passes go on one by one
// as at a higher cap, and the block ends, with its comparison, where it
// would have had the loop never stopped. So the loop from 0 to a cap C1 and
// from there to C2 runs the very passes and comparisons of the loop from 0
// to C2, in the same order.
template <class K, class A, class C, class O>
inline LoopEnd iterate_from(K& k, A& a, C& saved, LoopPoint& at, Count maxIterations, O& o,
                            Count& count) {
  constexpr bool detect = !std::is_same_v<C, NoCheckpoint<A, kStateSize<K>>>;
  constexpr std::int64_t s = kCycleStride;
  const auto state = k.state();
  count = maxIterations;
  for (;;) {
    // The block's last pass, as iterate takes it; one block without detection.
    std::int64_t last = maxIterations;
    if constexpr (detect) {
      if (maxIterations - at.block >= s) last = at.block + (s - 1);
    }
    for (std::int64_t pass = at.next; pass <= last; ++pass) {
      if (k.escapes(a)) {
        o.escaped(k, a, static_cast<Count>(pass));
        count = static_cast<Count>(pass);
        return LoopEnd::kEscaped;
      }
      if (cannot_escape(k, a)) return LoopEnd::kNeverEscapes;
      o.before_step(k, a);
      k.step(a);
    }
    if (last == maxIterations) {
      at.next = last + 1;
      return LoopEnd::kAtCap;
    }
    if constexpr (detect) {
      at.block = last + 1;
      at.next = at.block;
      if (at.left != 0) {
        if (saved.equals(a, state)) {
          o.repeated(k, a, saved, state, (at.window - at.left + 1) * s);
          return LoopEnd::kNeverEscapes;
        }
        if (--at.left != 0) continue;
        at.window += (at.window + 3) / 4;
      }
      saved.store(a, state);
      at.left = at.window;
    }
  }
}

// The loop as iterate runs it. Where the numbers are machine floating-point
// values, it runs on a copy of the kernel made here: the kernel's own
// numbers have had their addresses taken (parsing, state()), so the
// compiler keeps them in memory, and every pass would store its results
// there (for x87 long doubles, slow 80-bit stores), while the copy's
// numbers can stay in registers. The copy is exact and the loop the same
// code, so the count is the same; the kernel keeps its state from before
// the loop, which no caller reads.
template <class K, class A, class C, class O>
inline Count run_loop(K& k, A& a, C& saved, Count maxIterations, O& o) {
  if constexpr (std::is_floating_point_v<Num<A>>) {
    K copy = k;
    return iterate(copy, a, saved, maxIterations, o);
  } else {
    return iterate(k, a, saved, maxIterations, o);
  }
}

// Takes a call's inputs by parsing its strings, each rounded to nearest at
// the working precision: false when the arithmetic does not take one; a
// string that MPFR does not take is an error.
template <class K>
struct ParseStrings {
  const Strings<K>& text;

  template <class A, class In>
  bool operator()(A& a, const In& in) const {
    for (std::size_t i = 0; i < in.size(); ++i) {
      if (!a.parse(*in[i], text[i])) {
        if constexpr (A::kExact) throw parse_error(text[i], K::kParams[i]);
        return false;
      }
    }
    return true;
  }
};

// The call in arithmetic A with inputs from load (ParseStrings, or values
// parsed before): numbers, constants, inputs, setup and loop, watched by o.
// Empty when A declines the call (an input it does not take, or a fault),
// after which the caller redoes the call in MPFR; the MPFR arithmetic never
// declines.
template <template <class> class K, bool DetectCycles, class A, class Load, class O>
std::optional<Count> compute_with(A& a, const Load& load, Count maxIterations, O& o) {
  using Kernel = K<A>;
  std::optional<Count> count = maxIterations;
  Kernel k;
  std::conditional_t<DetectCycles, Checkpoint<A, kStateSize<Kernel>>,
                     NoCheckpoint<A, kStateSize<Kernel>>>
      saved;
  // One list for all numbers of the call: the kernel's, then the checkpoint's.
  const auto all_numbers = [&k, &saved](auto&& f) {
    k.numbers([&](auto&... x) { saved.numbers([&](auto&... y) { f(x..., y...); }); });
  };
  all_numbers([&a](auto&... x) { a.init(x...); });
  try {
    for (const Constant<A>& c : k.constants()) a.set(*c.x, c.value);
    const bool taken = load(a, k.inputs());
    if (taken) {
      k.setup(a);
      o.start(k, a);
      // No squared norm exceeds a bound of +inf or NaN (an infinite or NaN
      // parameter): the result is the cap, whatever the passes would do.
      if (a.is_number(k.escape_bound())) count = run_loop(k, a, saved, maxIterations, o);
    }
    if (!taken || a.fault()) count.reset();
  } catch (const std::runtime_error& e) {
    count = report_runtime_error(e.what());
  } catch (...) {
    count = report_unknown_error();
  }
  all_numbers([&a](auto&... x) { a.clear(x...); });
  return count;
}

// The call in arithmetic A on strings already checked for null.
template <template <class> class K, bool DetectCycles, class A>
std::optional<Count> compute(A& a, const Strings<K<A>>& text, Count maxIterations) {
  NoObserver o;
  return compute_with<K, DetectCycles>(a, ParseStrings<K<A>>{text}, maxIterations, o);
}

// The call in the fixed-width arithmetic where it takes the precision; empty
// where it does not, or when it declines the call.
template <template <class> class K, bool DetectCycles>
std::optional<Count> compute_fixed_width(const Strings<K<Mpfr>>& text, Count maxIterations,
                                         mpfr_prec_t precision) {
  if (precision < fw::kMinPrecision || precision > fw::kMaxPrecision) return std::nullopt;
  return fw::with_limbs(precision, [&](auto limbs) {
    FixedWidth<decltype(limbs)::value> a(precision);
    return compute<K, DetectCycles>(a, text, maxIterations);
  });
}

// The call in hardware arithmetic at 53 or 64 bits, inside the given state.
// Every operation of the kernels rounds to nearest-even in MPFR and in the
// hardware format with the same significand, so the counts agree while no
// value leaves the format's normal range; the hardware arithmetic declines
// the call (empty) when one might have (frame/hardware.hpp).
template <template <class> class K, bool DetectCycles>
std::optional<Count> run_hardware(const FpState&, const Strings<K<Mpfr>>& text,
                                  Count maxIterations, std::int32_t precisionBits) {
  if (!FpState::faithful()) return std::nullopt;
  const auto in = [&](auto a) { return compute<K, DetectCycles>(a, text, maxIterations); };
  if (precisionBits == 53) return in(Hardware<double>(precisionBits));
  if constexpr (kHardwareLongDouble) {
    if (precisionBits == 64) return in(Hardware<long double>(precisionBits));
  }
  return std::nullopt;
}

// The call in MPFR, in the default exponent range set by the caller's
// MpfrEnvironment.
template <template <class> class K, bool DetectCycles, class O = NoObserver>
Count run_mpfr(const Strings<K<Mpfr>>& text, Count maxIterations, mpfr_prec_t precision,
               O&& o = O()) {
  Mpfr a(precision);
  const ParseStrings<K<Mpfr>> parse{text};
  Count count = *compute_with<K, DetectCycles>(a, parse, maxIterations, o);
  // A finite value beyond the default range (a decimal, a bound or a square)
  // became infinite, and the count may be wrong: a bound of +inf lets
  // nothing escape. The call is made again in the widest range, where
  // nothing has overflowed unless the overflow flag says so; up to the first
  // overflow the two runs are the same computation. Errors and negative
  // caps (count < 0) stand as they are.
  if (count >= 0 && mpfr_overflow_p()) {
    MpfrEnvironment::widen();
    count = *compute_with<K, DetectCycles>(a, parse, maxIterations, o);
    if (count >= 0 && mpfr_overflow_p()) {
      count = report_runtime_error("a value exceeds MPFR's widest exponent range");
    }
  }
  return count;
}

// The whole call on C strings: the numeric core that the JNI export wraps
// and that tests and benchmarks drive directly. Precisions of 53 and 64 bits
// run in hardware arithmetic (53 only on 64-bit ARM, which has no 64-bit
// format: 64 bits run in MPFR there), and 65 to 4096 bits in the fixed-width
// arithmetic; both give MPFR's counts wherever they answer, and a call that
// either declines is made again in MPFR from the start.
//
// No count depends on the calling thread's floating-point state (the
// MXCSR's rounding, flush-to-zero and flags; the x87 unit's rounding,
// precision and flags), and the call gives it back exactly. What each path
// calls outside this project, and what that reads of the state:
// - MPFR (parsing, bounds and conversions on every path; the hardware path's
//   undecided hypot): its results depend on neither the machine's rounding
//   mode nor its precision. Its conversion from double raises the inexact
//   flag, which outside an FpState only the exact cubic bound reaches, inside
//   NearestDoubles.
// - The hardware arithmetic: SSE at 53 bits, the x87 unit at 64, both inside
//   FpState, which sets round to nearest, masks, no flush to zero and (64
//   bits) 64-bit x87 precision, and restores the caller's words.
// - The C library's decimal conversion (strtod_l, strtold_l: the hardware
//   path's decimals that are long or have an exponent): it rounds in the mode
//   fegetround reports, on x86-64 the x87 rounding control, set to nearest by
//   FpState at 64 bits and by NearestConversion, for the conversion alone, at
//   53; it computes in integers, so the x87 precision does not matter, and
//   the overflow or underflow it flags makes the hardware path decline.
// - The C math library's sqrt, acos, cbrt and cos in the exact cubic bound
//   (every path): SSE only, so the MXCSR, which NearestDoubles sets for the
//   bound's evaluation; nothing of the x87 unit.
// - The fixed-width arithmetic computes in integers.
// On 64-bit ARM one register, FPCR, holds the rounding, flush-to-zero and
// default-NaN settings, and FPSR the flags; there is no x87 unit. FpState
// (53-bit calls) and NearestDoubles save both, set FPCR to IEEE's default
// and restore both; glibc's strtod there reads the rounding from FPCR, so
// FpState makes it round to nearest, and the math library's functions
// compute in the same registers.
template <template <class> class K, bool DetectCycles = kDetectCycles,
          bool HardwarePath = kHardwareArithmetic>
Count run(const Strings<K<Mpfr>>& text, Count maxIterations, std::int32_t precisionBits) {
  for (std::size_t i = 0; i < text.size(); ++i) {
    if (text[i] == nullptr) return report_runtime_error(null_parameter(K<Mpfr>::kParams[i]).text);
  }
  if (const Message bad = precision_error(precisionBits); !bad.empty()) {
    return report_runtime_error(bad.text);
  }
  const auto precision = static_cast<mpfr_prec_t>(precisionBits);
  if constexpr (HardwarePath) {
    if (hardware_precision(precisionBits)) {
      // A declined call is redone in MPFR inside the same state, so that the
      // exact cubic bound's double evaluation rounds as on the hardware path.
      const FpState state(precisionBits == 64);
      if (const auto count = run_hardware<K, DetectCycles>(state, text, maxIterations, precisionBits)) {
        return *count;
      }
      MpfrEnvironment environment;
      return run_mpfr<K, DetectCycles>(text, maxIterations, precision);
    }
  }
  MpfrEnvironment environment;
  if constexpr (kFixedWidth) {
    if (const auto count = compute_fixed_width<K, DetectCycles>(text, maxIterations, precision)) {
      return *count;
    }
    mpfr_clear_flags();  // what the declined call's MPFR work raised
  }
  return run_mpfr<K, DetectCycles>(text, maxIterations, precision);
}

}  // namespace pv
