// Points that no kernel escapes from: a start of 0 and a small parameter with
// every component non-zero, so that the orbit settles on an attracting fixed
// point whose components all carry full-precision mantissas (an orbit of
// exact zeros would time MPFR's special-value shortcuts instead).
#pragma once

#include <array>
#include <cstddef>
#include <cstring>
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

// For each kernel by registry tag, a start and parameter that escape only after
// a few thousand passes at every precision from 53 to 2048 bits: just outside
// the main component, where the orbit lingers near a neutral fixed point. An
// escaping orbit never repeats a state, so cycle detection runs its checks on
// every pass and never stops early: these points time what detection costs.
// Null for an unknown tag.
inline const char* const* escaping_point(const char* tag) {
  struct Entry {
    const char* tag;
    const char* text[12];
  };
  static constexpr Entry kPoints[] = {
      {"mandelbrot", {"0", "0", "-0.75", "0.001"}},
      {"mandelcube", {"0", "0", "0.40225484848022452", "0.0040225484848022451"}},
      {"phoenix", {"0", "0", "0.2548468780145049", "0.0025484687801450492", "0.1", "0.05"}},
      {"mandelbrotqtn",
       {"0", "0", "0", "0", "0.26724319458007811", "0.0026724319458007813",
        "0.0026724319458007813", "0.0026724319458007813"}},
      {"mandelcubeqtn",
       {"0", "0", "0", "0", "-0.61840527343749996", "0.30920263671874998",
        "0.30920263671874998", "0.30920263671874998"}},
      {"mandelcubeqtnexactbound",
       {"0", "0", "0", "0", "-0.61840527343749996", "0.30920263671874998",
        "0.30920263671874998", "0.30920263671874998"}},
      {"phoenixqtn",
       {"0", "0", "0", "0", "-0.53174609374999993", "0.26587304687499996",
        "0.26587304687499996", "0.26587304687499996", "0.1", "0.05", "0.05", "0.05"}},
      {"looptetra2qtn",
       {"0", "0", "0", "0", "0.062000000000000013", "0.062000000000000013",
        "0.62000000000000011", "0.062000000000000013"}},
      {"mandelbrothc",
       {"0", "0", "0", "0", "-0.42905273437500002", "0.21452636718750001",
        "0.21452636718750001", "0.21452636718750001"}},
      {"phoenixhc",
       {"0", "0", "0", "0", "-0.41625000000000001", "0.208125", "0.208125", "0.208125", "0.1",
        "0.05", "0.05", "0.05"}},
  };
  for (const Entry& e : kPoints) {
    if (std::strcmp(e.tag, tag) == 0) return e.text;
  }
  return nullptr;
}

}  // namespace pv::bench
