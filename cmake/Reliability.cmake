# Reliability builds and checks.
#
# PV_SANITIZE   sanitizers for all native code and its tests, for example
#               "address,undefined" or "thread" (empty: none)
# PV_FUZZ       also build the libFuzzer target (needs clang)
#
# Always: calls may run at the same time on different threads only because
# MPFR keeps its state thread-local; refuse to build against an MPFR that
# does not.

set(PV_SANITIZE "" CACHE STRING "Sanitizers for all native code, e.g. address,undefined or thread")
option(PV_FUZZ "Build the libFuzzer target (clang)" OFF)

# -O1 and line tables (-g1), which is what the sanitizers' reports need, and
# the fixed-width operations not forced inline (frame/fixed_width.hpp): the
# instrumented code of a kernel at fifteen limb counts then builds in a tenth
# of the time that -O2, -g and forced inlining take. -O1 comes after the
# build type's -O2 on the command line, so it is the one that counts.
if(PV_SANITIZE)
  add_compile_options(-fsanitize=${PV_SANITIZE} -fno-sanitize-recover=all
    -fno-omit-frame-pointer -O1 -g1)
  add_compile_definitions(PV_FW_FORCE_INLINE=0)
  add_link_options(-fsanitize=${PV_SANITIZE})
endif()

include(CheckCXXSourceRuns)
set(CMAKE_REQUIRED_INCLUDES ${MPFR_INCLUDE_DIR})
set(CMAKE_REQUIRED_LIBRARIES ${MPFR_LIBRARY} ${GMP_LIBRARY})
check_cxx_source_runs([[
#include <mpfr.h>
int main() { return mpfr_buildopt_tls_p() ? 0 : 1; }
]] PV_MPFR_THREAD_SAFE)
unset(CMAKE_REQUIRED_INCLUDES)
unset(CMAKE_REQUIRED_LIBRARIES)
if(NOT PV_MPFR_THREAD_SAFE)
  message(FATAL_ERROR
    "${MPFR_LIBRARY} is not built thread-safe (mpfr_buildopt_tls_p() is false): "
    "kernel calls from several host threads would share MPFR's global state. "
    "Use an MPFR configured with --enable-thread-safe (Debian's libmpfr6 is).")
endif()

# The bounded fuzzing run is a test even in a build without the others.
if(PV_FUZZ)
  enable_testing()
endif()
