/*
 * Finds the kernel by tag in kJobKernels and checks the request against that entry before handing
 * it to the entry's own opener.
 */
#include "engine/kernels.hpp"

#include <string>
#include <utility>

namespace pv::rows {

std::unique_ptr<Job> open(const std::string& tag, JobRequest request, std::string* error) {
  for (const JobKernel& k : kJobKernels) {
    if (tag != k.tag) continue;
    const std::size_t n = k.components;
    // With n = 2, across and up must be different indices, both from 0 and 1 or both from 2 and 3;
    // 1 and 2 are refused.
    if (request.arguments.size() != k.strings) {
      *error = tag + " takes " + std::to_string(k.strings) + " strings, not " +
               std::to_string(request.arguments.size());
    } else if (request.across >= 2 * n || request.up >= 2 * n || request.across == request.up ||
               (request.across < n) != (request.up < n)) {
      *error = "parameters " + std::to_string(request.across) + " and " + std::to_string(request.up) +
               " are not two components of z or two of c of " + tag;
    } else {
      return k.open(std::move(request));
    }
    // Returning here keeps the specific error from being overwritten by the one below the loop.
    return nullptr;
  }
  *error = "no kernel " + tag;
  return nullptr;
}

}  // namespace pv::rows
