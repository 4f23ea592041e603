// Fuzz entry: arbitrary bytes become one call of one kernel's numeric core.
//
// Layout of an input (missing bytes read as 0):
//   byte 0     kernel, an index into the registry (modulo its size)
//   byte 1     cap: 0-239 give -8..231; 240-255 pick a special cap
//   bytes 2-3  precision (little endian): 1..4096, or every 16th value a
//              special one (0, -1, INT32_MIN, 1, 2, ...)
//   byte 4     bit 7 set: the string at index (byte 4 mod N) is null
//   the rest   the string arguments, separated by NUL bytes; absent ones "0"
// Precision and cap stay small so that every input runs in milliseconds and
// a few megabytes.
//
// Every result must be one the frame can give: -1047 after an error,
// otherwise the cap itself when it is negative, else 0..cap. Anything else,
// and every crash, leak or sanitizer report, is a finding.
#include <climits>
#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <vector>

#include "support/kernel_registry.hpp"

namespace {

constexpr std::int32_t kSpecialCaps[] = {-1047, -1046, -1, 0, 1, INT32_MIN, 500, 1000};
constexpr std::int32_t kSpecialPrecisions[] = {0, -1, INT32_MIN, 1, 2, -2, 3, 53,
                                               64, -1047, 4096, 5000, 8, 17, -65536, 113};

std::uint8_t byte_at(const std::uint8_t* data, std::size_t size, std::size_t i) {
  return i < size ? data[i] : 0;
}

}  // namespace

extern "C" int LLVMFuzzerInitialize(int*, char***) {
  // The error lines the kernels print are expected; keep them out of the log.
  if (std::freopen("/dev/null", "w", stdout) == nullptr) std::abort();
  return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  constexpr std::size_t kCount = std::size(pv::kKernels);
  const pv::KernelEntry& kernel = pv::kKernels[byte_at(data, size, 0) % kCount];

  const std::uint8_t capByte = byte_at(data, size, 1);
  const std::int32_t cap = capByte < 240 ? capByte - 8 : kSpecialCaps[capByte % std::size(kSpecialCaps)];

  const unsigned precisionWord = byte_at(data, size, 2) | (byte_at(data, size, 3) << 8);
  const std::int32_t precision =
      precisionWord % 16 == 0 ? kSpecialPrecisions[(precisionWord / 16) % std::size(kSpecialPrecisions)]
                              : static_cast<std::int32_t>(1 + precisionWord % 4096);

  const std::uint8_t nullByte = byte_at(data, size, 4);

  std::vector<std::string> text(kernel.strings, "0");
  std::size_t at = 5;
  for (std::size_t i = 0; i < kernel.strings && at < size; ++i) {
    std::size_t end = at;
    while (end < size && data[end] != 0) ++end;
    text[i].assign(reinterpret_cast<const char*>(data + at), end - at);
    at = end + 1;
  }
  std::vector<const char*> args;
  for (const std::string& s : text) args.push_back(s.c_str());
  if (nullByte & 0x80) args[nullByte % kernel.strings] = nullptr;

  const pv::Count result = kernel.run(args.data(), cap, precision);

  const bool valid = result == pv::kResultRuntimeError ||
                     (cap < 0 ? result == cap : result >= 0 && result <= cap);
  if (!valid) {
    std::fprintf(stderr, "%s returned %d for cap %d, precision %d\n", kernel.tag, result, cap,
                 precision);
    std::abort();
  }
  return 0;
}
