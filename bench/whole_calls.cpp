// pv_bench_whole_calls view|orbit|fixed|fixed20|fixed20up BITS [TAG]: whole calls of the
// registry's kernel TAG (default mandelbrot) as the build makes them, with or
// without cycle detection as configured (-DPV_CYCLE_DETECTION). Run under
// callgrind in a build of each kind, the ratio of the totals is the cost of
// detection; with --toggle-collect on the registry's run function only the
// calls themselves are counted.
//   view   a 48x36 grid on [-0.752, -0.748] x [0.1, 0.12], where every pixel
//          escapes under the quadratic maps (the program fails if one does
//          not), after 26 to about 400 passes, cap 10000
//   orbit  the bounded orbit of z = 0 under c = -0.390540870218399
//          - 0.586787907346969i (on the boundary of a Siegel disc), which
//          never repeats, cap 20000
//   fixed  1000 calls at cap 0 on z = 0, c = (0.25, 0.25): the fixed cost of
//          a call, divided by 1000
//   fixed20    the same with c = (0.25000000000000000001, 0.25000000000000000001),
//              decimals of 20 digits, which the hardware path converts with
//              the C library
//   fixed20up  fixed20 from a caller whose SSE and x87 units round upward
// The complex parameter goes into the first two components of c; other
// components of z, c and p are 0. Prints the sum of the counts.
#include <cfenv>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

#include "support/kernel_registry.hpp"

int main(int argc, char** argv) {
  const std::string kind = argc >= 3 ? argv[1] : "";
  if (kind != "view" && kind != "orbit" && kind != "fixed" && kind != "fixed20" && kind != "fixed20up") {
    std::fprintf(stderr, "usage: %s view|orbit|fixed|fixed20|fixed20up BITS [TAG]\n", argv[0]);
    return 2;
  }
  const int bits = std::atoi(argv[2]);
  const char* tag = argc > 3 ? argv[3] : "mandelbrot";
  for (const pv::KernelEntry& e : pv::kKernels) {
    if (std::strcmp(e.tag, tag) != 0) continue;
    const std::size_t c0 = e.strings <= 6 ? 2 : 4;
    std::vector<std::string> text(e.strings, "0");
    std::vector<const char*> ptrs(e.strings);
    const auto call = [&](const std::string& re, const std::string& im, int cap) {
      text[c0] = re;
      text[c0 + 1] = im;
      for (std::size_t i = 0; i < text.size(); ++i) ptrs[i] = text[i].c_str();
      return e.run(ptrs.data(), cap, bits);
    };
    long long sum = 0;
    if (kind == "view") {
      constexpr int kW = 48, kH = 36, kCap = 10000;
      char re[32], im[32];
      for (int y = 0; y < kH; ++y) {
        for (int x = 0; x < kW; ++x) {
          std::snprintf(re, sizeof re, "%.17g", -0.752 + 0.004 * (x + 0.5) / kW);
          std::snprintf(im, sizeof im, "%.17g", 0.1 + 0.02 * (y + 0.5) / kH);
          const int count = call(re, im, kCap);
          if (count < 0 || count >= kCap) {
            std::fprintf(stderr, "%s: %s + %si does not escape (%d)\n", tag, re, im, count);
            return 1;
          }
          sum += count;
        }
      }
    } else if (kind == "orbit") {
      sum = call("-0.390540870218399", "-0.586787907346969", 20000);
    } else if (kind == "fixed") {
      for (int i = 0; i < 1000; ++i) sum += call("0.25", "0.25", 0);
    } else {
      if (kind == "fixed20up") std::fesetround(FE_UPWARD);
      const char* quarter = "0.25000000000000000001";
      for (int i = 0; i < 1000; ++i) sum += call(quarter, quarter, 0);
      std::fesetround(FE_TONEAREST);
    }
    std::printf("%lld\n", sum);
    return 0;
  }
  std::fprintf(stderr, "no kernel tagged %s\n", tag);
  return 2;
}
