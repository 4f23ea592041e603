// Every kernel, reachable by name from the test tables.
#pragma once

#include <string>
#include <vector>

#include "support/kernel_registry.hpp"
#include "test_support.hpp"

namespace pv::test {

using Runner = Count (*)(const std::vector<std::string>&, Count, int);

template <template <class> class K>
Count runner(const std::vector<std::string>& text, Count cap, int precision) {
  return call<K>(text, cap, precision);
}

}  // namespace pv::test
