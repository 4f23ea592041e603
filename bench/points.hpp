// Points that no kernel escapes from: a start of 0 and a small parameter with
// every component non-zero, so that the orbit settles on an attracting fixed
// point whose components all carry full-precision mantissas (an orbit of
// exact zeros would time MPFR's special-value shortcuts instead).
#pragma once

#include <array>
#include <cstddef>
#include <stdexcept>

namespace pv::bench {

// Strings for a kernel with the given number of string parameters, in
// argument order: z, then c, then p for the Phoenix maps.
inline const char* const* calm_point(std::size_t strings) {
  static constexpr const char* k4[] = {"0", "0", "-0.1", "0.1"};
  static constexpr const char* k6[] = {"0", "0", "-0.1", "0.1", "0.1", "0.05"};
  static constexpr const char* k8[] = {"0", "0", "0", "0", "-0.1", "0.05", "0.05", "0.05"};
  static constexpr const char* k12[] = {"0",    "0",    "0",    "0",   "-0.1", "0.05",
                                        "0.05", "0.05", "0.1",  "0.05", "0.05", "0.05"};
  switch (strings) {
    case 4: return k4;
    case 6: return k6;
    case 8: return k8;
    case 12: return k12;
  }
  throw std::invalid_argument("no calm point for this many string parameters");
}

// A Mandelbrot start and parameter whose orbit never escapes and never
// repeats: c is the centre of the golden-mean Siegel disk and z starts 0.1
// from its fixed point, so the orbit turns on an invariant curve. A loop that
// stops at exact cycles cannot cut it short, which the calm point allows.
inline const char* const* orbit_point() {
  static constexpr const char* k[] = {"-0.2686844390392", "-0.3377451471308",
                                      "-0.3905408702184", "-0.5867879073470"};
  return k;
}

}  // namespace pv::bench
