// The error paths outside the guarded region run without allocating and
// create no number: they may follow a failed allocation in the JVM, and a
// std::bad_alloc there would leave the export. This binary counts every
// operator new made while a call runs, and every allocation through GMP's
// allocator (which MPFR's numbers use).
#include <gtest/gtest.h>
#include <jni.h>

#include <climits>
#include <cstdlib>
#include <new>

#include <gmp.h>

#include "frame/jni_frame.hpp"
#include "kernels/complex/mandelbrot.hpp"
#include "kernels/quaternion/phoenixqtn.hpp"
#include "support/kernel_instances.hpp"

namespace {
thread_local bool counting = false;
thread_local int allocations = 0;
}  // namespace

void* counting_gmp_allocate(std::size_t size) {
  if (counting) ++allocations;
  return std::malloc(size);
}
void* counting_gmp_reallocate(void* p, std::size_t, std::size_t size) {
  if (counting) ++allocations;
  return std::realloc(p, size);
}
void counting_gmp_free(void* p, std::size_t) { std::free(p); }

void* operator new(std::size_t size) {
  if (counting) ++allocations;
  if (void* p = std::malloc(size == 0 ? 1 : size)) return p;
  throw std::bad_alloc();
}
void operator delete(void* p) noexcept { std::free(p); }
void operator delete(void* p, std::size_t) noexcept { std::free(p); }

namespace pv {
namespace {

// A JNI environment whose strings are all too long for the call's own buffer
// and whose every GetStringUTFChars fails, as the JVM's does when it cannot
// allocate the copy.
JNIEnv* failing_env() {
  static JNINativeInterface_ table{};
  table.GetStringLength = [](JNIEnv*, jstring) -> jsize { return 100000; };
  table.GetStringUTFChars = [](JNIEnv*, jstring, jboolean*) -> const char* { return nullptr; };
  static JNIEnv env{&table};
  return &env;
}

template <class F>
int allocations_during(F&& f, Count expected) {
  mp_set_memory_functions(counting_gmp_allocate, counting_gmp_reallocate, counting_gmp_free);
  testing::internal::CaptureStdout();
  allocations = 0;
  counting = true;
  const Count count = f();
  counting = false;
  testing::internal::GetCapturedStdout();
  mp_set_memory_functions(nullptr, nullptr, nullptr);
  EXPECT_EQ(count, expected);
  return allocations;
}

TEST(ErrorPaths, BeforeTheGuardedRegionNothingIsAllocated) {
  const char* text[] = {"0", "0", "0", "0"};
  Strings<Mandelbrot<Mpfr>> origin{text[0], text[1], text[2], text[3]};
  for (int bad : {0, -1, INT_MIN, kMaxPrecision + 1, INT_MAX}) {
    EXPECT_EQ(allocations_during([&] { return run<Mandelbrot>(origin, 10, bad); }, -1047), 0) << bad;
  }
  Strings<PhoenixQtn<Mpfr>> withNull{};
  EXPECT_EQ(allocations_during([&] { return run<PhoenixQtn>(withNull, 10, 53); }, -1047), 0);

  int placeholder = 0;
  const auto some = reinterpret_cast<jstring>(&placeholder);
  const jstring strings[] = {some, some, some, some};
  EXPECT_EQ(allocations_during(
                [&] { return call_from_java<Mandelbrot>(failing_env(), strings, 10, 53); }, -1047),
            0);
  // The counter sees allocations: an ordinary parse error allocates its
  // message, and numbers beyond the inline block come from GMP's allocator
  // (in MPFR, past the fixed-width arithmetic's widest precision).
  const char* bad[] = {"x", "0", "0", "0"};
  Strings<Mandelbrot<Mpfr>> garbage{bad[0], bad[1], bad[2], bad[3]};
  EXPECT_GT(allocations_during([&] { return run<Mandelbrot>(garbage, 10, 53); }, -1047), 0);
  EXPECT_GT(allocations_during([&] { return run<Mandelbrot>(origin, 0, 2 * fw::kMaxPrecision); }, 0), 0);
}

}  // namespace
}  // namespace pv
