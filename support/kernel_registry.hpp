// Every kernel's numeric core by tag, for tests, benchmarks and fuzzing that
// drive the kernels without a JVM.
#pragma once

#include <cstddef>
#include <cstdint>

#include "frame/frame.hpp"
#include "support/kernel_instances.hpp"
#include "support/kernel_list.hpp"  // generated from kernels/kernels.cmake

namespace pv {

struct KernelEntry {
  const char* tag;        // library tag, e.g. "mandelbrot"
  std::size_t strings;    // number of string parameters: 4, 6, 8 or 12
  // The call as the library makes it.
  Count (*run)(const char* const* text, Count maxIterations, std::int32_t precisionBits);
  // The same call with cycle detection on and off, whatever the build's default.
  Count (*run_detecting)(const char* const* text, Count maxIterations, std::int32_t precisionBits);
  Count (*run_exhaustive)(const char* const* text, Count maxIterations, std::int32_t precisionBits);
  // The call without the hardware path (53 and 64 bits in MPFR), whatever
  // the build's switch.
  Count (*run_mpfr)(const char* const* text, Count maxIterations, std::int32_t precisionBits);
  // The hardware attempt alone (53 or 64 bits), in a fresh floating-point
  // state: false when it declines the call, else the count in *count.
  bool (*run_hardware)(const char* const* text, Count maxIterations, std::int32_t precisionBits,
                       Count* count);
};

template <template <class> class K, bool DetectCycles, bool HardwarePath = kHardwareArithmetic>
Count run_strings(const char* const* text, Count maxIterations, std::int32_t precisionBits) {
  Strings<K<Mpfr>> s{};
  for (std::size_t i = 0; i < s.size(); ++i) s[i] = text[i];
  return run<K, DetectCycles, HardwarePath>(s, maxIterations, precisionBits);
}

template <template <class> class K>
bool hardware_strings(const char* const* text, Count maxIterations, std::int32_t precisionBits,
                      Count* count) {
  Strings<K<Mpfr>> s{};
  for (std::size_t i = 0; i < s.size(); ++i) s[i] = text[i];
  const FpState state(precisionBits == 64);
  const std::optional<Count> c = run_hardware<K, kDetectCycles>(state, s, maxIterations, precisionBits);
  if (c) *count = *c;
  return c.has_value();
}

template <template <class> class K>
constexpr KernelEntry entry(const char* tag) {
  return {tag, kStringCount<K<Mpfr>>, &run_strings<K, kDetectCycles>, &run_strings<K, true>,
          &run_strings<K, false>, &run_strings<K, kDetectCycles, false>, &hardware_strings<K>};
}

inline constexpr KernelEntry kKernels[] = {PV_KERNEL_ENTRIES};

}  // namespace pv
