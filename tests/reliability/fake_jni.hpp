// A JNI environment without a JVM, and the built kernel libraries opened
// with dlopen, so the export of every library can be driven from C++.
//
// The environment implements only GetStringLength, GetStringUTFRegion,
// GetStringUTFChars and ReleaseStringUTFChars; every other slot of its
// function table is null, so a kernel that touches any other JNI function
// crashes the test. Pinned characters are fresh heap copies, freed on
// release, so a read after release or a missing release shows up under the
// sanitizers and valgrind. A region copy writes no terminating zero byte,
// which JNI does not promise.
#pragma once

#include <dlfcn.h>
#include <jni.h>

#include <cstddef>
#include <cstdlib>
#include <cstring>
#include <string>
#include <type_traits>
#include <utility>
#include <vector>

#include "frame/frame.hpp"

namespace pv::reliability {

// What a jstring points to in the fake environment.
struct FakeString {
  std::string utf;
};

inline jstring as_jstring(FakeString* s) { return reinterpret_cast<jstring>(s); }

class FakeJni {
 public:
  FakeJni() {
    table_.GetStringLength = &length;
    table_.GetStringUTFRegion = &region;
    table_.GetStringUTFChars = &get_chars;
    table_.ReleaseStringUTFChars = &release_chars;
    slot_.env.functions = &table_;
    slot_.owner = this;
  }
  FakeJni(const FakeJni&) = delete;
  FakeJni& operator=(const FakeJni&) = delete;

  JNIEnv* env() { return &slot_.env; }

  // Makes the n-th GetStringUTFChars from now (0-based) return NULL, as a
  // JVM does when it cannot allocate the copy; -1 for never.
  void fail_pin(int n) { failAt_ = n; }

  // Forgets the history of earlier calls.
  void reset() {
    pinned_.clear();
    copied_.clear();
    released_.clear();
    outstanding_.clear();
    faults_.clear();
    pinCalls_ = 0;
  }

  const std::vector<jstring>& pinned() const { return pinned_; }
  // Strings read with GetStringUTFRegion, in order.
  const std::vector<jstring>& copied() const { return copied_; }
  const std::vector<jstring>& released() const { return released_; }
  std::size_t outstanding() const { return outstanding_.size(); }
  // Protocol violations seen: a null copy flag, a release of characters
  // that were not pinned for that string, a region that is not the whole
  // string.
  const std::vector<std::string>& faults() const { return faults_; }

 private:
  struct Pin {
    jstring string;
    const char* chars;
  };

  // The JNIEnv handed out is the first member of a Slot, which leads back
  // to its owner.
  struct Slot {
    JNIEnv env;
    FakeJni* owner;
  };
  static_assert(std::is_standard_layout_v<Slot>);

  static FakeJni& self(JNIEnv* env) { return *reinterpret_cast<Slot*>(env)->owner; }

  // UTF-16 units of a modified UTF-8 text: one for each byte that does not
  // continue a sequence (a supplementary character is two 3-byte surrogates).
  static jsize units(const std::string& utf) {
    jsize n = 0;
    for (unsigned char ch : utf) n += (ch & 0xC0) != 0x80;
    return n;
  }

  static jsize JNICALL length(JNIEnv*, jstring s) {
    return units(reinterpret_cast<FakeString*>(s)->utf);
  }

  static void JNICALL region(JNIEnv* env, jstring s, jsize start, jsize len, char* buf) {
    FakeJni& f = self(env);
    const std::string& utf = reinterpret_cast<FakeString*>(s)->utf;
    if (start != 0 || len != units(utf)) f.faults_.push_back("GetStringUTFRegion of part of a string");
    std::memcpy(buf, utf.data(), utf.size());
    f.copied_.push_back(s);
  }

  static const char* JNICALL get_chars(JNIEnv* env, jstring s, jboolean* isCopy) {
    FakeJni& f = self(env);
    if (isCopy == nullptr) f.faults_.push_back("GetStringUTFChars without a copy flag");
    if (f.pinCalls_++ == f.failAt_) return nullptr;
    const std::string& utf = reinterpret_cast<FakeString*>(s)->utf;
    char* chars = static_cast<char*>(std::malloc(utf.size() + 1));
    std::memcpy(chars, utf.c_str(), utf.size() + 1);
    if (isCopy != nullptr) *isCopy = JNI_TRUE;
    f.pinned_.push_back(s);
    f.outstanding_.push_back({s, chars});
    return chars;
  }

  static void JNICALL release_chars(JNIEnv* env, jstring s, const char* chars) {
    FakeJni& f = self(env);
    for (auto it = f.outstanding_.begin(); it != f.outstanding_.end(); ++it) {
      if (it->string == s && it->chars == chars) {
        f.outstanding_.erase(it);
        f.released_.push_back(s);
        std::free(const_cast<char*>(chars));
        return;
      }
    }
    f.faults_.push_back("ReleaseStringUTFChars of characters not pinned for that string");
  }

  Slot slot_;
  JNINativeInterface_ table_{};
  int failAt_ = -1;
  int pinCalls_ = 0;
  std::vector<jstring> pinned_, copied_, released_;
  std::vector<Pin> outstanding_;
  std::vector<std::string> faults_;
};

// One built kernel library and its export.
class Library {
 public:
  Library(std::string tag, const std::string& path, const std::string& symbol)
      : tag_(std::move(tag)) {
    handle_ = dlopen(path.c_str(), RTLD_NOW | RTLD_LOCAL);
    if (handle_ == nullptr) {
      error_ = dlerror();
      return;
    }
    export_ = dlsym(handle_, symbol.c_str());
    if (export_ == nullptr) error_ = "no symbol " + symbol + " in " + path;
  }
  ~Library() {
    if (handle_ != nullptr) dlclose(handle_);
  }
  Library(const Library&) = delete;
  Library& operator=(const Library&) = delete;

  const std::string& tag() const { return tag_; }
  // Empty when the library and its export were found.
  const std::string& error() const { return error_; }

  // Calls the export as the JVM would, with `strings.size()` string
  // arguments (4, 6, 8 or 12).
  jint call(JNIEnv* env, const std::vector<jstring>& strings, jint cap, jint precision) const {
    switch (strings.size()) {
      case 4: return call_n(env, strings, cap, precision, std::make_index_sequence<4>{});
      case 6: return call_n(env, strings, cap, precision, std::make_index_sequence<6>{});
      case 8: return call_n(env, strings, cap, precision, std::make_index_sequence<8>{});
      case 12: return call_n(env, strings, cap, precision, std::make_index_sequence<12>{});
    }
    std::abort();
  }

 private:
  template <std::size_t I>
  using JString = jstring;

  template <std::size_t... I>
  jint call_n(JNIEnv* env, const std::vector<jstring>& s, jint cap, jint precision,
              std::index_sequence<I...>) const {
    using Export = jint(JNICALL*)(JNIEnv*, jclass, JString<I>..., jint, jint);
    return reinterpret_cast<Export>(export_)(env, nullptr, s[I]..., cap, precision);
  }

  std::string tag_;
  void* handle_ = nullptr;
  void* export_ = nullptr;
  std::string error_;
};

struct LibraryInfo {
  const char* tag;
  const char* path;
  const char* symbol;
};

// Every kernel library of this build, written by CMake.
inline constexpr LibraryInfo kLibraries[] = {
#include "libraries.inc"
};

// Fake strings for one call; null entries stay null references.
struct CallStrings {
  std::vector<FakeString> storage;
  std::vector<jstring> refs;

  explicit CallStrings(const std::vector<const char*>& text) : storage(text.size()) {
    for (std::size_t i = 0; i < text.size(); ++i) {
      if (text[i] == nullptr) {
        refs.push_back(nullptr);
      } else {
        storage[i].utf = text[i];
        refs.push_back(as_jstring(&storage[i]));
      }
    }
  }
};

}  // namespace pv::reliability
