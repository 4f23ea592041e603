// The row engine's JNI entries (plexivue.render.compute.NativeRows): a job is
// opened once, its strings parsed then; blocks of its pixels are computed on
// any thread; it is closed once. Java holds a job by a number, never by an
// address: the jobs live in a table here, and a number that names no open
// job is an exception, not a crash. A block keeps its job alive while it
// runs, so a close while blocks run frees the job after the last one.
//
// Wrong use (a null or short array, an index outside the job, a closed job)
// throws a Java exception; an input a kernel call cannot handle (a string
// that does not parse, a precision outside the accepted range) gives the
// error count, as the kernels' libraries give it. No C++ exception leaves
// an entry.
#include <jni.h>

#include <algorithm>
#include <cstdint>
#include <memory>
#include <mutex>
#include <new>
#include <string>
#include <unordered_map>
#include <utility>
#include <vector>

#include "engine/kernels.hpp"
#include "plexivue_render_compute_NativeRows.h"

namespace {

using pv::rows::Job;

class Jobs {
 public:
  jlong add(std::shared_ptr<const Job> job) {
    const std::lock_guard<std::mutex> lock(mutex_);
    const jlong id = next_++;
    jobs_.emplace(id, std::move(job));
    return id;
  }
  std::shared_ptr<const Job> find(jlong id) {
    const std::lock_guard<std::mutex> lock(mutex_);
    const auto it = jobs_.find(id);
    return it == jobs_.end() ? nullptr : it->second;
  }
  void remove(jlong id) {
    std::shared_ptr<const Job> last;  // freed outside the lock
    const std::lock_guard<std::mutex> lock(mutex_);
    const auto it = jobs_.find(id);
    if (it == jobs_.end()) return;
    last = std::move(it->second);
    jobs_.erase(it);
  }

 private:
  std::mutex mutex_;
  std::unordered_map<jlong, std::shared_ptr<const Job>> jobs_;
  jlong next_ = 1;
};

Jobs& jobs() {
  static Jobs* table = new Jobs;  // never destroyed: a block may run while the library unloads
  return *table;
}

// Pixels per native step: the index and count buffers stay small, whatever
// the size of a block.
constexpr std::size_t kChunk = 1024;
// The detail a block may ask for; other bits are ignored.
constexpr unsigned kWhat = pv::kDetailDerivative | pv::kDetailPeriod;

void raise(JNIEnv* env, const char* type, const std::string& message) {
  if (env->ExceptionCheck()) return;
  if (jclass c = env->FindClass(type)) env->ThrowNew(c, message.c_str());
}

// The strings of a Java array; false with an exception pending.
bool read_strings(JNIEnv* env, jobjectArray array, const char* name, std::vector<std::string>& out) {
  if (array == nullptr) {
    raise(env, "java/lang/NullPointerException", std::string(name) + " is null");
    return false;
  }
  const jsize n = env->GetArrayLength(array);
  out.reserve(static_cast<std::size_t>(n));
  for (jsize i = 0; i < n; ++i) {
    auto s = static_cast<jstring>(env->GetObjectArrayElement(array, i));
    if (env->ExceptionCheck()) return false;
    if (s == nullptr) {
      raise(env, "java/lang/NullPointerException",
            std::string(name) + "[" + std::to_string(i) + "] is null");
      return false;
    }
    const char* chars = env->GetStringUTFChars(s, nullptr);
    if (chars == nullptr) {  // an OutOfMemoryError is pending
      env->DeleteLocalRef(s);
      return false;
    }
    out.emplace_back(chars);
    env->ReleaseStringUTFChars(s, chars);
    env->DeleteLocalRef(s);
  }
  return true;
}

// Whether every pixel lies inside the job; false with an exception pending.
bool inside(JNIEnv* env, const Job& job, const jint* r, const jint* c, jsize len) {
  for (jsize i = 0; i < len; ++i) {
    if (r[i] < 0 || static_cast<std::size_t>(r[i]) >= job.height() || c[i] < 0 ||
        static_cast<std::size_t>(c[i]) >= job.width()) {
      raise(env, "java/lang/IndexOutOfBoundsException",
            "pixel (" + std::to_string(r[i]) + ", " + std::to_string(c[i]) + ") outside the job's " +
                std::to_string(job.height()) + " rows and " + std::to_string(job.width()) + " columns");
      return false;
    }
  }
  return true;
}

template <class F>
void guarded(JNIEnv* env, F&& f) {
  try {
    f();
  } catch (const std::bad_alloc&) {
    raise(env, "java/lang/OutOfMemoryError", "out of native memory in the row engine");
  } catch (const std::exception& e) {
    raise(env, "java/lang/IllegalStateException", std::string("row engine: ") + e.what());
  } catch (...) {
    raise(env, "java/lang/IllegalStateException", "row engine: unknown error");
  }
}

// The pixels of a block through Job::run, or with kept, through Job::run_kept
// with settled (which must not be null then) filled as the counts are.
void compute(JNIEnv* env, jlong id, jintArray rows, jintArray cols, jint n, jint maxIterations,
             jintArray counts, jdoubleArray detail, jint what, jbyteArray settled, bool kept) {
  guarded(env, [&] {
    const std::shared_ptr<const Job> job = jobs().find(id);
    if (!job) return raise(env, "java/lang/IllegalStateException", "no open row-engine job " + std::to_string(id));
    if (rows == nullptr || cols == nullptr || counts == nullptr || (kept && settled == nullptr)) {
      return raise(env, "java/lang/NullPointerException",
                   kept ? "rows, cols, counts or settled is null" : "rows, cols or counts is null");
    }
    if (n < 0) return raise(env, "java/lang/IllegalArgumentException", "negative pixel count");
    const auto need = static_cast<std::size_t>(n);
    if (static_cast<std::size_t>(env->GetArrayLength(rows)) < need ||
        static_cast<std::size_t>(env->GetArrayLength(cols)) < need ||
        static_cast<std::size_t>(env->GetArrayLength(counts)) < need ||
        (kept && static_cast<std::size_t>(env->GetArrayLength(settled)) < need) ||
        (detail != nullptr &&
         static_cast<std::size_t>(env->GetArrayLength(detail)) / pv::kDetailStride < need)) {
      return raise(env, "java/lang/IllegalArgumentException", "an array holds fewer than " +
                                                                   std::to_string(n) + " pixels");
    }
    std::vector<jint> r(kChunk), c(kChunk), out(kChunk);
    std::vector<std::uint8_t> s(kept ? kChunk : 0);
    std::vector<jdouble> d(detail != nullptr ? kChunk * pv::kDetailStride : 0);
    const unsigned asked = static_cast<unsigned>(what) & kWhat;
    for (std::size_t first = 0; first < need; first += kChunk) {
      const auto len = static_cast<jsize>(std::min(kChunk, need - first));
      const auto at = static_cast<jsize>(first);
      env->GetIntArrayRegion(rows, at, len, r.data());
      env->GetIntArrayRegion(cols, at, len, c.data());
      if (!inside(env, *job, r.data(), c.data(), len)) return;
      double* const detailOut = detail != nullptr ? d.data() : nullptr;
      if (kept) {
        job->run_kept(r.data(), c.data(), static_cast<std::size_t>(len), maxIterations, out.data(),
                      detailOut, asked, s.data());
        env->SetByteArrayRegion(settled, at, len, reinterpret_cast<const jbyte*>(s.data()));
      } else {
        job->run(r.data(), c.data(), static_cast<std::size_t>(len), maxIterations, out.data(),
                 detailOut, asked);
      }
      env->SetIntArrayRegion(counts, at, len, out.data());
      if (detail != nullptr) {
        env->SetDoubleArrayRegion(detail, static_cast<jsize>(first * pv::kDetailStride),
                                  static_cast<jsize>(static_cast<std::size_t>(len) * pv::kDetailStride),
                                  d.data());
      }
    }
  });
}

}  // namespace

extern "C" {

JNIEXPORT jint JNICALL Java_plexivue_render_compute_NativeRows_detailStride(JNIEnv*, jclass) {
  return static_cast<jint>(pv::kDetailStride);
}

JNIEXPORT jlong JNICALL Java_plexivue_render_compute_NativeRows_open(
    JNIEnv* env, jclass, jstring tag, jobjectArray arguments, jint across, jint up,
    jobjectArray columns, jobjectArray rows, jint precisionBits) {
  jlong id = 0;
  guarded(env, [&] {
    if (tag == nullptr) return raise(env, "java/lang/NullPointerException", "tag is null");
    const char* chars = env->GetStringUTFChars(tag, nullptr);
    if (chars == nullptr) return;
    const std::string name(chars);
    env->ReleaseStringUTFChars(tag, chars);
    pv::rows::JobRequest request;
    if (!read_strings(env, arguments, "arguments", request.arguments) ||
        !read_strings(env, columns, "columns", request.columns) ||
        !read_strings(env, rows, "rows", request.rows)) {
      return;
    }
    if (across < 0 || up < 0) {
      return raise(env, "java/lang/IllegalArgumentException", "negative parameter index");
    }
    request.across = static_cast<std::size_t>(across);
    request.up = static_cast<std::size_t>(up);
    request.precisionBits = precisionBits;
    std::string error;
    std::unique_ptr<Job> job = pv::rows::open(name, std::move(request), &error);
    if (!job) return raise(env, "java/lang/IllegalArgumentException", error);
    id = jobs().add(std::move(job));
  });
  return id;
}

JNIEXPORT void JNICALL Java_plexivue_render_compute_NativeRows_computeBlock(
    JNIEnv* env, jclass, jlong id, jintArray rows, jintArray cols, jint n, jint maxIterations,
    jintArray counts, jdoubleArray detail, jint what) {
  compute(env, id, rows, cols, n, maxIterations, counts, detail, what, nullptr, false);
}

JNIEXPORT void JNICALL Java_plexivue_render_compute_NativeRows_computeKept(
    JNIEnv* env, jclass, jlong id, jintArray rows, jintArray cols, jint n, jint maxIterations,
    jintArray counts, jdoubleArray detail, jint what, jbyteArray settled) {
  compute(env, id, rows, cols, n, maxIterations, counts, detail, what, settled, true);
}

JNIEXPORT void JNICALL Java_plexivue_render_compute_NativeRows_close(JNIEnv* env, jclass, jlong id) {
  guarded(env, [&] { jobs().remove(id); });
}

}  // extern "C"
