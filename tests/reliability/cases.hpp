// Inputs for every kernel, built from the number of its string parameters:
// 4 (complex z, c), 6 (complex z, c, p), 8 (four-component z, c) or 12
// (four-component z, c, p).
#pragma once

#include <climits>
#include <cstddef>
#include <cstdint>
#include <initializer_list>
#include <string>
#include <vector>

#include "frame/frame.hpp"

namespace pv::reliability {

inline constexpr Count kError = kResultRuntimeError;
// Expected value meaning "an ordinary escape count, 0 to cap".
inline constexpr Count kSomeCount = INT32_MIN;

inline std::size_t components(std::size_t strings) { return strings <= 6 ? 2 : 4; }

// String arguments for z, c and p, each given by its leading components
// (the rest "0"); p is dropped for kernels without it.
inline std::vector<const char*> point(std::size_t strings, std::initializer_list<const char*> z,
                                      std::initializer_list<const char*> c,
                                      std::initializer_list<const char*> p = {}) {
  const std::size_t d = components(strings);
  std::vector<const char*> out(strings, "0");
  std::size_t group = 0;
  for (auto part : {z, c, p}) {
    std::size_t i = 0;
    for (const char* x : part) {
      if (group * d + i < strings && i < d) out[group * d + i] = x;
      ++i;
    }
    ++group;
  }
  return out;
}

inline std::vector<const char*> with(std::vector<const char*> text, std::size_t at, const char* x) {
  text[at] = x;
  return text;
}

// The same decimals with 100 more zero digits: too long for the export's own
// buffer (see PinnedStrings), so that each is pinned with GetStringUTFChars.
struct Padded {
  std::vector<std::string> storage;
  std::vector<const char*> text;

  explicit Padded(const std::vector<const char*>& decimals) {
    for (const char* d : decimals) {
      std::string s(d);
      storage.push_back(s + (s.find('.') == std::string::npos ? "." : "") + std::string(100, '0'));
    }
    for (const std::string& s : storage) text.push_back(s.c_str());
  }
};

struct Case {
  std::string name;
  std::vector<const char*> text;  // a null entry is a null string reference
  Count cap;
  std::int32_t precision;
  Count expected;  // kSomeCount, or the exact result
};

inline const std::string& long_tiny() {  // 0.000…01 with 20000 zeros
  static const std::string s = "0." + std::string(20000, '0') + "1";
  return s;
}
inline const std::string& long_huge() {  // 20000 ones
  static const std::string s(20000, '1');
  return s;
}
inline const std::string& long_garbage() {
  static const std::string s = std::string(20000, '1') + "x";
  return s;
}

// Normal, escaping, error, NaN/infinite and odd inputs, each with the result
// every kernel gives for it. With c = 0 and p = 0 an iterate on the real
// axis is squared (or cubed) in place by every map, so it stays bounded
// below 1 and escapes on pass 0 above the bound.
inline std::vector<Case> cases(std::size_t n) {
  const auto origin = point(n, {}, {});
  const auto outside = point(n, {"2"}, {});
  const std::size_t last = n - 1;
  const std::size_t c0 = components(n);  // first component of c
  return {
      {"bounded orbit", point(n, {}, {"-0.5", "0.25"}, {"-0.25"}), 200, 96, kSomeCount},
      {"escaping orbit", point(n, {}, {"0.5", "0.5"}, {"0.5"}), 200, 64, kSomeCount},
      {"escape on pass 0 at high precision", outside, 50, 3000, 0},
      {"origin never escapes", origin, 300, 53, 300},
      {"precision 1", point(n, {"0.5"}, {}), 40, 1, 40},
      {"precision 2", outside, 40, 2, 0},
      {"precision 0", origin, 10, 0, kError},
      {"precision -1", origin, 10, -1, kError},
      {"precision INT_MIN", origin, 10, INT_MIN, kError},
      {"precision above the largest", origin, 10, kMaxPrecision + 1, kError},
      {"precision INT_MAX", origin, 10, INT_MAX, kError},
      {"parameter whose square overflows", with(origin, c0, "1e161614249"), 25, 64, 1},
      {"nan iterate, largest cap", with(origin, 0, "nan"), INT_MAX, 53, INT_MAX},
      {"null first string", with(origin, 0, nullptr), 10, 53, kError},
      {"null last string", with(origin, last, nullptr), 10, 53, kError},
      {"empty string", with(origin, last, ""), 10, 53, kError},
      {"letters", with(origin, 0, "abc"), 10, 53, kError},
      {"trailing garbage", with(origin, c0, "1.5xyz"), 10, 53, kError},
      {"trailing newline", with(origin, last, "1\n"), 10, 53, kError},
      {"control character", with(origin, 0, "\x01"), 10, 53, kError},
      {"non-ASCII", with(origin, last, "\xc3\xa9"), 10, 53, kError},
      {"embedded NUL as modified UTF-8", with(origin, 0, "1\xc0\x80"), 10, 53, kError},
      {"long garbage", with(origin, 0, long_garbage().c_str()), 10, 53, kError},
      {"nan iterate", with(origin, 0, "nan"), 25, 53, 25},
      {"nan parameter", with(outside, c0, "nan"), 25, 53, 25},
      {"infinite iterate", with(origin, 0, "inf"), 25, 53, 0},
      {"negative infinite iterate", with(origin, 1, "-inf"), 25, 53, 0},
      {"infinite parameter", with(outside, c0, "inf"), 25, 53, 25},
      {"signed zeros", point(n, {"-0", "+0.0"}, {"-0e10", "-0"}, {"-0"}), 30, 53, 30},
      {"leading white space", with(origin, 0, "  0.5"), 30, 53, 30},
      {"tiny exponent", with(origin, 0, "1e-30"), 30, 53, 30},
      {"large exponent", with(origin, 0, "1E+3"), 30, 53, 0},
      {"20000-digit tiny number", with(origin, 0, long_tiny().c_str()), 30, 200, 30},
      {"20000-digit huge number", with(origin, 0, long_huge().c_str()), 30, 200, 0},
      {"negative cap", outside, -1, 53, -1},
      {"cap -1047", outside, -1047, 53, -1047},
      {"cap -1046", outside, -1046, 53, -1046},
      {"cap 0", origin, 0, 53, 0},
  };
}

}  // namespace pv::reliability
