// The JNI side of a kernel call: pin the strings, run the core, release.
#pragma once

#include <jni.h>

#include <array>
#include <cstddef>
#include <cstdio>
#include <cstring>

#include "frame/frame.hpp"

namespace pv {

// Holds the characters of a call's strings, in argument order, and releases
// what it pinned on every path.
//
// A string of at most kCopiedChars characters is copied into the object's
// own buffer with GetStringUTFRegion (no allocation, nothing to release);
// a longer one is pinned with GetStringUTFChars. Both give the same bytes,
// the string's modified UTF-8: a character takes at most 3 bytes there, so
// 3 * length + 1 bytes hold the copy and its end, and modified UTF-8 has no
// zero byte (U+0000 is written as C0 80), so the copy, written into zeroed
// bytes, ends at its first zero byte exactly where the pinned copy ends.
template <std::size_t N>
class PinnedStrings {
 public:
  static constexpr jsize kCopiedChars = 64;

  PinnedStrings(JNIEnv* env, const jstring (&strings)[N], const char* const (&names)[N])
      : env_(env) {
    std::size_t used = 0;
    for (std::size_t i = 0; i < N; ++i) {
      if (strings[i] == nullptr) {
        error_ = null_parameter(names[i]);
        return;
      }
      const jsize length = env->GetStringLength(strings[i]);
      if (length <= kCopiedChars) {
        char* copy = buffer_.data() + used;
        const std::size_t bytes = 3 * static_cast<std::size_t>(length) + 1;
        std::memset(copy, 0, bytes);
        env->GetStringUTFRegion(strings[i], 0, length, copy);
        used += bytes;
        chars_[i] = copy;
        continue;
      }
      jboolean isCopy = JNI_FALSE;
      const char* chars = env->GetStringUTFChars(strings[i], &isCopy);
      if (chars == nullptr) {  // an OutOfMemoryError is now pending
        std::snprintf(error_.text, sizeof error_.text, "out of memory pinning %s", names[i]);
        return;
      }
      pinnedStrings_[pinned_] = strings[i];
      pinnedChars_[pinned_] = chars;
      ++pinned_;
      chars_[i] = chars;
    }
  }
  ~PinnedStrings() {
    for (std::size_t i = 0; i < pinned_; ++i) {
      env_->ReleaseStringUTFChars(pinnedStrings_[i], pinnedChars_[i]);
    }
  }
  PinnedStrings(const PinnedStrings&) = delete;
  PinnedStrings& operator=(const PinnedStrings&) = delete;

  // Built in a fixed buffer: pinning may fail for lack of memory.
  const Message& error() const { return error_; }
  const std::array<const char*, N>& chars() const { return chars_; }

 private:
  JNIEnv* env_;
  std::array<const char*, N> chars_{};
  std::array<jstring, N> pinnedStrings_{};
  std::array<const char*, N> pinnedChars_{};
  std::size_t pinned_ = 0;
  std::array<char, N*(3 * kCopiedChars + 1)> buffer_;
  Message error_;
};

template <template <class> class K>
jint call_from_java(JNIEnv* env, const jstring (&strings)[kStringCount<K<Mpfr>>],
                    jint maxIterations, jint precisionBits) {
  PinnedStrings<kStringCount<K<Mpfr>>> pinned(env, strings, K<Mpfr>::kParams);
  if (!pinned.error().empty()) return report_runtime_error(pinned.error().text);
  return run<K>(pinned.chars(), maxIterations, precisionBits);
}

}  // namespace pv

#define PV_JSTRINGS_4 jstring s0, jstring s1, jstring s2, jstring s3
#define PV_JSTRINGS_6 PV_JSTRINGS_4, jstring s4, jstring s5
#define PV_JSTRINGS_8 PV_JSTRINGS_6, jstring s6, jstring s7
#define PV_JSTRINGS_12 PV_JSTRINGS_8, jstring s8, jstring s9, jstring s10, jstring s11
#define PV_NAMES_4 s0, s1, s2, s3
#define PV_NAMES_6 PV_NAMES_4, s4, s5
#define PV_NAMES_8 PV_NAMES_6, s6, s7
#define PV_NAMES_12 PV_NAMES_8, s8, s9, s10, s11

// Defines the library's one export. The declaration generated from the Java
// class must match it, or the extern "C" definition does not compile.
#define PV_DEFINE_EXPORT(cls, method, kernel, n)                                     \
  extern "C" JNIEXPORT jint JNICALL Java_plexivue_FractalLoops_##cls##_##method(     \
      JNIEnv* env, jclass, PV_JSTRINGS_##n, jint maxIterations, jint precisionBits) { \
    static_assert(pv::kStringCount<kernel<pv::Mpfr>> == n, "string count of " #kernel); \
    const jstring strings[] = {PV_NAMES_##n};                                        \
    return pv::call_from_java<kernel>(env, strings, maxIterations, precisionBits);   \
  }
