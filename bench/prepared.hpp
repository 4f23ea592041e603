// A kernel struct made ready for its loop by the frame's own pieces, in the
// frame's order: numbers initialised, constants set, strings parsed, setup.
#pragma once

#include <mpfr.h>

#include <cstddef>

#include "frame/frame.hpp"

namespace pv::bench {

template <class K>
class Prepared {
 public:
  Prepared(const char* const* text, int bits) {
    k.numbers([bits](auto&... x) {
      mpfr_inits2(bits, static_cast<mpfr_ptr>(x)..., static_cast<mpfr_ptr>(nullptr));
    });
    for (const Constant& c : k.constants()) set_constant(c);
    const auto in = k.inputs();
    for (std::size_t i = 0; i < in.size(); ++i) parse(in[i], text[i], K::kParams[i]);
    k.setup();
  }
  ~Prepared() {
    k.numbers([](auto&... x) {
      mpfr_clears(static_cast<mpfr_ptr>(x)..., static_cast<mpfr_ptr>(nullptr));
    });
  }
  Prepared(const Prepared&) = delete;
  Prepared& operator=(const Prepared&) = delete;

  K k;
};

}  // namespace pv::bench
