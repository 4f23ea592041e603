// The row engine's kernels by library tag, from the build's one list of
// kernels. Each kernel's jobs are compiled once, in a source of their own
// (kernel_job.cpp.in), so that a build compiles them side by side.
#pragma once

#include <cstddef>
#include <memory>
#include <string>

#include "engine/job.hpp"
#include "support/kernel_list.hpp"  // generated from kernels/kernels.cmake

namespace pv::rows {

#define PV_DECLARE_JOB(K) extern template std::unique_ptr<Job> open_job<K>(JobRequest);
PV_KERNEL_TYPES(PV_DECLARE_JOB)
#undef PV_DECLARE_JOB

struct JobKernel {
  const char* tag;
  std::size_t strings;     // number of string parameters: 4, 6, 8 or 12
  std::size_t components;  // of z and of c: 2 or 4
  std::unique_ptr<Job> (*open)(JobRequest);
};

template <template <class> class K>
constexpr JobKernel entry(const char* tag) {
  return {tag, kStringCount<K<Mpfr>>, kStringCount<K<Mpfr>> <= 6 ? 2u : 4u, &open_job<K>};
}

inline constexpr JobKernel kJobKernels[] = {PV_KERNEL_ENTRIES};

// The job of the kernel with this tag; null, with why in *error, when there
// is no such kernel, the request has not one string per parameter, or the
// parameters across and up are not two components of z or two of c.
std::unique_ptr<Job> open(const std::string& tag, JobRequest request, std::string* error);

}  // namespace pv::rows
