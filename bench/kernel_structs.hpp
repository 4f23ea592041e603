// Every kernel struct with its registry tag, for benchmarks that time the
// kernel's own pass (escapes() and step() under pv::iterate) rather than a
// whole call. A registry tag missing here is still timed, by whole calls.
#pragma once

#include "kernels/complex/mandelbrot.hpp"
#include "kernels/complex/mandelcube.hpp"
#include "kernels/complex/phoenix.hpp"
#include "kernels/hypercomplex/mandelbrothc.hpp"
#include "kernels/hypercomplex/phoenixhc.hpp"
#include "kernels/quaternion/looptetra2qtn.hpp"
#include "kernels/quaternion/mandelbrotqtn.hpp"
#include "kernels/quaternion/mandelcubeqtn.hpp"
#include "kernels/quaternion/mandelcubeqtnexactbound.hpp"
#include "kernels/quaternion/phoenixqtn.hpp"

namespace pv::bench {

template <template <class> class K>
struct Tagged {
  template <class A> using Kernel = K<A>;
  const char* tag;
};

// Calls f(Tagged<K>{tag}) for every kernel K, in the registry's order.
template <class F>
void for_each_kernel(F&& f) {
  f(Tagged<Mandelbrot>{"mandelbrot"});
  f(Tagged<MandelCube>{"mandelcube"});
  f(Tagged<Phoenix>{"phoenix"});
  f(Tagged<MandelbrotQtn>{"mandelbrotqtn"});
  f(Tagged<MandelcubeQtn>{"mandelcubeqtn"});
  f(Tagged<MandelcubeQtnExactBound>{"mandelcubeqtnexactbound"});
  f(Tagged<PhoenixQtn>{"phoenixqtn"});
  f(Tagged<LoopTetra2Qtn>{"looptetra2qtn"});
  f(Tagged<MandelbrotHC>{"mandelbrothc"});
  f(Tagged<PhoenixHC>{"phoenixhc"});
}

}  // namespace pv::bench
