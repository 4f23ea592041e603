// A kernel struct made ready for its loop by the frame's own pieces, in the
// frame's order: numbers initialised, constants set, strings parsed, setup.
#pragma once

#include <cstddef>

#include "frame/arithmetic.hpp"
#include "frame/frame.hpp"

namespace pv::bench {

template <template <class> class K, class A = Mpfr>
class Prepared {
 public:
  Prepared(const char* const* text, int bits) : a(bits) {
    k.numbers([this](auto&... x) { a.init(x...); });
    for (const Constant<A>& c : k.constants()) a.set(*c.x, c.value);
    const auto in = k.inputs();
    for (std::size_t i = 0; i < in.size(); ++i) {
      if (!a.parse(*in[i], text[i])) throw parse_error(text[i], K<A>::kParams[i]);
    }
    k.setup(a);
  }
  ~Prepared() {
    k.numbers([this](auto&... x) { a.clear(x...); });
  }
  Prepared(const Prepared&) = delete;
  Prepared& operator=(const Prepared&) = delete;

  // The loop without cycle detection, as pv::iterate runs it.
  Count iterate(Count cap) { return pv::iterate(k, a, cap); }

  A a;
  K<A> k;
};

}  // namespace pv::bench
