# 64-bit ARM Linux, cross-built on a Debian machine:
#   cmake -S . -B build-arm64 --toolchain cmake/toolchains/linux-aarch64.cmake
# The compiler is Debian's cross compiler (g++-aarch64-linux-gnu); MPFR, GMP and GoogleTest
# are the arm64 packages of dpkg's added arm64 architecture, found under
# /usr/lib/aarch64-linux-gnu by the library architecture below. Whatever the build runs
# (CMake's checks that run a program, test discovery, the tests) runs under qemu-aarch64
# (qemu-user), with the loader and libraries of those packages.
set(CMAKE_SYSTEM_NAME Linux)
set(CMAKE_SYSTEM_PROCESSOR aarch64)
set(CMAKE_CXX_COMPILER aarch64-linux-gnu-g++)
set(CMAKE_LIBRARY_ARCHITECTURE aarch64-linux-gnu)

find_program(PV_QEMU_AARCH64 qemu-aarch64)
if(NOT PV_QEMU_AARCH64)
  message(FATAL_ERROR "qemu-aarch64 not found: the build runs its checks and tests under it "
    "(Debian: apt-get install qemu-user)")
endif()
set(CMAKE_CROSSCOMPILING_EMULATOR ${PV_QEMU_AARCH64})

# Programs (java, javac, nm, the emulator) are the build machine's; libraries and headers
# only the target's, never the build machine's of the same name.
set(CMAKE_FIND_ROOT_PATH_MODE_PROGRAM NEVER)

# GCC notes that passing some structures changed in GCC 10; everything here is built by one
# compiler.
set(CMAKE_CXX_FLAGS_INIT -Wno-psabi)
