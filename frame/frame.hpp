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

// Exact cycle detection in the loop; the build can turn it off.
#ifndef PV_DETECT_CYCLES
#define PV_DETECT_CYCLES 1
#endif

namespace pv {

inline constexpr bool kDetectCycles = PV_DETECT_CYCLES != 0;

using Count = std::int32_t;  // jint

inline constexpr Count kResultRuntimeError = -1047;
inline constexpr Count kResultUnknownError = -1046;

template <class A>
struct Constant {
  Num<A>* x;
  double value;  // 0.5 or a small integer
};

// Prints the runtime-error line; used by the catch clause and by the checks
// that must run before any MPFR number exists.
inline Count report_runtime_error(const char* what) {
  std::printf("Caught an error: %s\n", what);
  return kResultRuntimeError;
}

inline Count report_unknown_error() {
  std::printf("Caught an unknown error.\n");
  return kResultUnknownError;
}

inline std::string null_parameter(const char* name) { return std::string(name) + " is null"; }

// Empty when the precision is one MPFR accepts, else the message.
inline std::string precision_error(std::int32_t precisionBits) {
  const auto widened = static_cast<mpfr_prec_t>(precisionBits);
  if (widened >= MPFR_PREC_MIN && widened <= MPFR_PREC_MAX) return {};
  return "precisionBits " + std::to_string(precisionBits) +
         " is outside the accepted range " + std::to_string(MPFR_PREC_MIN) + " to " +
         std::to_string(static_cast<long long>(MPFR_PREC_MAX));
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

// Runs the iteration loop: passes 0..maxIterations, stopping at the first
// escape. Written so that a cap of INT32_MAX ends without signed overflow.
template <class K, class A>
inline Count iterate(K& k, A& a, Count maxIterations) {
  if (maxIterations < 0) return maxIterations;
  for (Count pass = 0;; ++pass) {
    if (k.escapes(a)) return pass;
    k.step(a);
    if (pass == maxIterations) return maxIterations;
  }
}

// A saved copy of a kernel's state, for exact cycle detection.
template <class A, std::size_t S>
struct Checkpoint {
  Num<A> x[S];

  template <class F> void numbers(F&& f) { expand(f, std::make_index_sequence<S>{}); }
  void store(A& a, const std::array<Num<A>*, S>& state) {
    for (std::size_t i = 0; i < S; ++i) a.copy(x[i], *state[i]);
  }
  // Bit for bit: NaN equals nothing, and the sign of zero counts. The cheap
  // test runs over every component first, which settles almost every pass.
  bool equals(A& a, const std::array<Num<A>*, S>& state) const {
    for (std::size_t i = 0; i < S; ++i) {
      if (!a.may_equal(x[i], *state[i])) return false;
    }
    for (std::size_t i = 0; i < S; ++i) {
      if (!a.equal(x[i], *state[i])) return false;
    }
    return true;
  }

 private:
  template <class F, std::size_t... I>
  void expand(F& f, std::index_sequence<I...>) { f(x[I]...); }
};

template <class A, std::size_t S>
struct NoCheckpoint {
  template <class F> void numbers(F&& f) { f(); }
};

template <class K>
inline constexpr std::size_t kStateSize = std::tuple_size_v<decltype(std::declval<K&>().state())>;

// The loop with Brent's cycle detection. The map is a function of the state
// alone, so once the state after a step equals a saved one the orbit repeats
// passes that did not escape: none ever will, and the result is the cap,
// exactly as if every pass had run.
template <class K, class A, std::size_t S>
inline Count iterate(K& k, A& a, Checkpoint<A, S>& saved, Count maxIterations) {
  if (maxIterations < 0) return maxIterations;
  const std::array<Num<A>*, S> state = k.state();
  saved.store(a, state);
  std::int64_t power = 1, distance = 0;
  for (Count pass = 0;; ++pass) {
    if (k.escapes(a)) return pass;
    k.step(a);
    if (pass == maxIterations) return maxIterations;
    if (saved.equals(a, state)) return maxIterations;
    if (++distance == power) {
      saved.store(a, state);
      power *= 2;
      distance = 0;
    }
  }
}

template <class K, class A, std::size_t S>
inline Count iterate(K& k, A& a, NoCheckpoint<A, S>&, Count maxIterations) {
  return iterate(k, a, maxIterations);
}

// The call in arithmetic A on strings already checked for null: numbers,
// constants, parsing, setup and loop. Empty when A declines the call (a
// string it does not take, or a fault), after which the caller redoes the
// call in MPFR; the MPFR arithmetic never declines.
template <template <class> class K, bool DetectCycles, class A>
std::optional<Count> compute(A& a, const Strings<K<A>>& text, Count maxIterations) {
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
    const auto in = k.inputs();
    bool taken = true;
    for (std::size_t i = 0; i < in.size() && taken; ++i) {
      taken = a.parse(*in[i], text[i]);
      if constexpr (A::kExact) {
        if (!taken) throw parse_error(text[i], Kernel::kParams[i]);
      }
    }
    if (taken) {
      k.setup(a);
      count = iterate(k, a, saved, maxIterations);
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

// The whole call on C strings: the numeric core that the JNI export wraps
// and that tests and benchmarks drive directly.
template <template <class> class K, bool DetectCycles = kDetectCycles>
Count run(const Strings<K<Mpfr>>& text, Count maxIterations, std::int32_t precisionBits) {
  for (std::size_t i = 0; i < text.size(); ++i) {
    if (text[i] == nullptr) {
      return report_runtime_error(null_parameter(K<Mpfr>::kParams[i]).c_str());
    }
  }
  if (const std::string bad = precision_error(precisionBits); !bad.empty()) {
    return report_runtime_error(bad.c_str());
  }
  Mpfr a(static_cast<mpfr_prec_t>(precisionBits));
  return *compute<K, DetectCycles>(a, text, maxIterations);
}

}  // namespace pv
