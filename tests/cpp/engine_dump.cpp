// pv_engine_dump: the row engine's counts and escape detail on a table of
// pixels of every kernel, both planes and every path, one line a pixel, the
// doubles in hexadecimal. Two platforms that print the same lines give the
// same pictures (tests/engine_platforms.cmake compares them).
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <string>
#include <vector>

#include "engine/kernels.hpp"

int main() {
  using namespace pv;
  const std::vector<std::string> xs = {"-1.2", "-0.7436438870371587", "0.2501", "0.3571", "-0.01"};
  const std::vector<std::string> ys = {"0.131825904205311", "0.6", "-0.0000001", "1.1"};
  for (const rows::JobKernel& k : rows::kJobKernels) {
    for (const bool cPlane : {true, false}) {
      for (const int bits : {53, 64, 127, 300}) {
        rows::JobRequest request;
        request.arguments.assign(k.strings, "0");
        if (!cPlane) request.arguments[k.components] = "-0.8", request.arguments[k.components + 1] = "0.156";
        if (k.strings == 6 || k.strings == 12) request.arguments[2 * k.components] = "-0.5";
        if (k.components == 4) request.arguments[cPlane ? 2 : 6] = "0.05";
        request.across = cPlane ? k.components : 0;
        request.up = request.across + 1;
        request.columns = xs;
        request.rows = ys;
        request.precisionBits = bits;
        std::string error;
        const auto job = rows::open(k.tag, request, &error);
        if (!job) {
          std::printf("%s: %s\n", k.tag, error.c_str());
          return 1;
        }
        for (std::int32_t r = 0; r < static_cast<std::int32_t>(ys.size()); ++r) {
          for (std::int32_t c = 0; c < static_cast<std::int32_t>(xs.size()); ++c) {
            Count count = 0;
            double detail[kDetailStride];
            job->run(&r, &c, 1, 400, &count, detail, pv::kDetailDerivative);
            std::printf("%s %c %d %d %d: %d", k.tag, cPlane ? 'c' : 'z', bits, r, c, count);
            for (const double d : detail) {
              if (std::isnan(d)) {
                std::printf(" nan");
              } else {
                std::printf(" %a", d);
              }
            }
            std::printf("\n");
          }
        }
      }
    }
  }
  return 0;
}
