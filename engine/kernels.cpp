#include "engine/kernels.hpp"

#include <string>
#include <utility>

namespace pv::rows {

std::unique_ptr<Job> open(const std::string& tag, JobSpec spec, std::string* error) {
  for (const JobKernel& k : kJobKernels) {
    if (tag != k.tag) continue;
    const std::size_t n = k.components;
    if (spec.arguments.size() != k.strings) {
      *error = tag + " takes " + std::to_string(k.strings) + " strings, not " +
               std::to_string(spec.arguments.size());
    } else if (spec.across >= 2 * n || spec.up >= 2 * n || spec.across == spec.up ||
               (spec.across < n) != (spec.up < n)) {
      *error = "parameters " + std::to_string(spec.across) + " and " + std::to_string(spec.up) +
               " are not two components of z or two of c of " + tag;
    } else {
      return k.open(std::move(spec));
    }
    return nullptr;
  }
  *error = "no kernel " + tag;
  return nullptr;
}

}  // namespace pv::rows
