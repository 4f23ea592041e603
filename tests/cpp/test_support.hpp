// Helpers for driving the numeric core directly.
#pragma once

#include <gtest/gtest.h>

#include <cstdio>
#include <initializer_list>
#include <random>
#include <string>
#include <utility>
#include <vector>

#include "frame/frame.hpp"
#include "support/kernel_instances.hpp"

namespace pv::test {

// Runs kernel K on the given strings; an empty list entry is never null.
template <template <class> class K>
Count call(std::initializer_list<const char*> text, Count cap, int precision) {
  Strings<K<Mpfr>> s{};
  EXPECT_EQ(text.size(), s.size());
  std::size_t i = 0;
  for (const char* t : text) s[i++] = t;
  return run<K>(s, cap, precision);
}

template <template <class> class K>
Count call(const std::vector<std::string>& text, Count cap, int precision) {
  Strings<K<Mpfr>> s{};
  EXPECT_EQ(text.size(), s.size());
  for (std::size_t i = 0; i < s.size(); ++i) s[i] = text[i].c_str();
  return run<K>(s, cap, precision);
}

// A random decimal in [-range, range] with up to 20 significant digits.
inline std::string random_decimal(std::mt19937_64& rng, double range) {
  char buf[64];
  std::snprintf(buf, sizeof buf, "%.20g", std::uniform_real_distribution<double>(-range, range)(rng));
  return buf;
}

// One MPFR number for a test's own arithmetic.
struct Number {
  explicit Number(mpfr_prec_t prec, double v = 0) {
    mpfr_init2(x, prec);
    mpfr_set_d(x, v, MPFR_RNDN);
  }
  ~Number() { mpfr_clear(x); }
  Number(const Number&) = delete;
  Number& operator=(const Number&) = delete;
  operator mpfr_t&() { return x; }
  mpfr_t x;
};

// Runs f with standard output captured; returns what it printed.
template <class F>
std::pair<Count, std::string> captured(F&& f) {
  testing::internal::CaptureStdout();
  const Count c = f();
  std::fflush(stdout);
  return {c, testing::internal::GetCapturedStdout()};
}

}  // namespace pv::test
