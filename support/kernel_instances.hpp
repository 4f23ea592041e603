// The fixed-width call of every kernel (compute_fixed_width, 2 to 64 limbs),
// compiled once, in the pv_kernel_instances library of the build
// (cmake/KernelInstances.cmake), instead of in every test, benchmark and
// fuzzer file that runs kernels: each kernel's sixteen arithmetics (fifteen
// limb counts and the one of 17 to 64 limbs) take seconds to compile. A file that includes this header and runs a kernel
// links that library.
#pragma once

#include "frame/frame.hpp"
#include "support/kernel_list.hpp"  // generated from kernels/kernels.cmake

namespace pv {

#define PV_FIXED_WIDTH_INSTANCE(K, Detect)                                               \
  template std::optional<Count> compute_fixed_width<K, Detect>(const Strings<K<Mpfr>>&, \
                                                               Count, mpfr_prec_t);
#define PV_DECLARE_FIXED_WIDTH(K) \
  extern PV_FIXED_WIDTH_INSTANCE(K, true) extern PV_FIXED_WIDTH_INSTANCE(K, false)
PV_KERNEL_TYPES(PV_DECLARE_FIXED_WIDTH)
#undef PV_DECLARE_FIXED_WIDTH

}  // namespace pv
