// Helpers for driving the numeric core directly.
#pragma once

#include <gtest/gtest.h>

#include <initializer_list>
#include <string>
#include <utility>
#include <vector>

#include "frame/frame.hpp"

namespace pv::test {

// Runs kernel K on the given strings; an empty list entry is never null.
template <class K>
Count call(std::initializer_list<const char*> text, Count cap, int precision) {
  Strings<K> s{};
  EXPECT_EQ(text.size(), s.size());
  std::size_t i = 0;
  for (const char* t : text) s[i++] = t;
  return run<K>(s, cap, precision);
}

template <class K>
Count call(const std::vector<std::string>& text, Count cap, int precision) {
  Strings<K> s{};
  EXPECT_EQ(text.size(), s.size());
  for (std::size_t i = 0; i < s.size(); ++i) s[i] = text[i].c_str();
  return run<K>(s, cap, precision);
}

// Runs f with standard output captured; returns what it printed.
template <class F>
std::pair<Count, std::string> captured(F&& f) {
  testing::internal::CaptureStdout();
  const Count c = f();
  std::fflush(stdout);
  return {c, testing::internal::GetCapturedStdout()};
}

}  // namespace pv::test
