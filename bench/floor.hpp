// The arithmetic floor of the Mandelbrot kernel: a bare loop of exactly its
// pass (two squarings, add, compare, sub, add, mul, exact doubling, add,
// swap), with the loop shape of the frame, on the kernel's start, parameter
// and escape bound. No kernel of this map can be faster.
#pragma once

#include <mpfr.h>

#include "bench/points.hpp"
#include "bench/prepared.hpp"
#include "frame/frame.hpp"
#include "kernels/complex/mandelbrot.hpp"

namespace pv::bench {

// How the floor doubles, squares and tests. kExact is the pass as the kernel
// must do it; the others give the same values and are shown for their cost.
enum class FloorForm { kExact, kDoubleByMul, kSquareByMul, kTestByGreaterP };

class Floor {
 public:
  // text: zRe, zIm, cRe, cIm.
  explicit Floor(int bits, const char* const* text = calm_point(4)) {
    mpfr_inits2(bits, zRe, zIm, cRe, cIm, sqRe, sqIm, B, wRe, n, two,
                static_cast<mpfr_ptr>(nullptr));
    mpfr_set_str(zRe, text[0], 10, MPFR_RNDN);
    mpfr_set_str(zIm, text[1], 10, MPFR_RNDN);
    mpfr_set_str(cRe, text[2], 10, MPFR_RNDN);
    mpfr_set_str(cIm, text[3], 10, MPFR_RNDN);
    Prepared<Mandelbrot> m(text, bits);
    mpfr_set(B, m.k.B, MPFR_RNDN);
    mpfr_set_si(two, 2, MPFR_RNDN);
  }
  ~Floor() {
    mpfr_clears(zRe, zIm, cRe, cIm, sqRe, sqIm, B, wRe, n, two, static_cast<mpfr_ptr>(nullptr));
  }
  Floor(const Floor&) = delete;
  Floor& operator=(const Floor&) = delete;

  // Passes 0..maxIterations until the first escape, as pv::iterate runs them.
  template <FloorForm form = FloorForm::kExact>
  Count iterate(Count maxIterations) {
    constexpr mpfr_rnd_t R = MPFR_RNDN;
    if (maxIterations < 0) return maxIterations;
    for (Count pass = 0;; ++pass) {
      if constexpr (form == FloorForm::kSquareByMul) {
        mpfr_mul(sqRe, zRe, zRe, R);
        mpfr_mul(sqIm, zIm, zIm, R);
      } else {
        mpfr_sqr(sqRe, zRe, R);
        mpfr_sqr(sqIm, zIm, R);
      }
      mpfr_add(n, sqRe, sqIm, R);
      if constexpr (form == FloorForm::kTestByGreaterP) {
        if (mpfr_greater_p(n, B)) return pass;
      } else {
        if (mpfr_cmp(n, B) > 0) return pass;
      }
      mpfr_sub(wRe, sqRe, sqIm, R);
      mpfr_add(wRe, wRe, cRe, R);
      mpfr_mul(zIm, zRe, zIm, R);
      if constexpr (form == FloorForm::kDoubleByMul) {
        mpfr_mul(zIm, zIm, two, R);
      } else {
        mpfr_mul_2ui(zIm, zIm, 1, R);
      }
      mpfr_add(zIm, zIm, cIm, R);
      mpfr_swap(zRe, wRe);
      if (pass == maxIterations) return maxIterations;
    }
  }

 private:
  mpfr_t zRe, zIm, cRe, cIm, sqRe, sqIm, B, wRe, n, two;
};

}  // namespace pv::bench
