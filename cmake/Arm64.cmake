# The kernel libraries for linux-arm64, cross-built inside a linux-x86_64 build so that the
# host jar carries both (natives/linux-arm64/ beside natives/linux-x86_64/).
#
# PV_ARM64  AUTO (default, also when empty): when the cross tools are present; ON: they must
#           be; OFF: not at all. The tools: the cross compiler (g++-aarch64-linux-gnu),
#           qemu-aarch64 (qemu-user), MPFR and GMP of dpkg's arm64 architecture
#           (libmpfr-dev:arm64) and, for the tests, GoogleTest's (libgtest-dev:arm64);
#           tools/ensure-deps.sh installs them.
#
# The cross build is build/arm64 (cmake/toolchains/linux-aarch64.cmake), configured with this
# build's type and switches and built with it. With tests it builds the C++ tests too, and the
# test arm64.tests runs them under qemu-aarch64 (CTest in build/arm64). Sets
#   PV_ARM64_ENABLED    whether the cross build is part of this build
#   PV_ARM64_REASON     why not, in words, when it is not
#   PV_ARM64_DIR        its build folder
#   PV_ARM64_NATIVES    its folder in the host jar
#   PV_ARM64_LIBRARIES  its library files: the ten kernels and the row engine

set(PV_ARM64 AUTO CACHE STRING "Cross-build the kernel libraries for linux-arm64 too: AUTO, ON or OFF")
set(PV_ARM64_ENABLED FALSE)
set(PV_ARM64_REASON "")
string(TOUPPER "${PV_ARM64}" mode)
if(mode STREQUAL "")
  set(mode AUTO)
endif()
if(NOT mode MATCHES "^(AUTO|ON|OFF)$")
  message(FATAL_ERROR "PV_ARM64=${PV_ARM64}: use AUTO, ON or OFF")
endif()

if(mode STREQUAL "OFF")
  set(PV_ARM64_REASON "PV_ARM64 is OFF")
elseif(NOT CMAKE_SYSTEM_NAME STREQUAL "Linux" OR NOT CMAKE_SYSTEM_PROCESSOR STREQUAL "x86_64")
  set(PV_ARM64_REASON "the build is for ${CMAKE_SYSTEM_NAME} ${CMAKE_SYSTEM_PROCESSOR}, not Linux x86_64")
elseif(PV_SANITIZE OR PV_FUZZ)
  set(PV_ARM64_REASON "a sanitizer or fuzzing build checks the libraries of this machine only")
else()
  find_program(PV_AARCH64_CXX aarch64-linux-gnu-g++)
  find_program(PV_QEMU_AARCH64 qemu-aarch64)
  set(missing "")
  if(NOT PV_AARCH64_CXX)
    list(APPEND missing "aarch64-linux-gnu-g++ (g++-aarch64-linux-gnu)")
  endif()
  if(NOT PV_QEMU_AARCH64)
    list(APPEND missing "qemu-aarch64 (qemu-user)")
  endif()
  if(NOT EXISTS /usr/lib/aarch64-linux-gnu/libmpfr.so OR NOT EXISTS /usr/lib/aarch64-linux-gnu/libgmp.so)
    list(APPEND missing "arm64 MPFR and GMP (libmpfr-dev:arm64)")
  endif()
  if(PV_BUILD_TESTS AND NOT EXISTS /usr/lib/aarch64-linux-gnu/cmake/GTest/GTestConfig.cmake)
    list(APPEND missing "arm64 GoogleTest (libgtest-dev:arm64)")
  endif()
  if(missing)
    string(JOIN ", " missing ${missing})
    set(PV_ARM64_REASON "missing ${missing}; tools/ensure-deps.sh installs them as root")
    if(mode STREQUAL "ON")
      message(FATAL_ERROR "PV_ARM64=ON, but the linux-arm64 cross build cannot be made: ${PV_ARM64_REASON}")
    endif()
    message(WARNING "No linux-arm64 libraries in this build (the host jar carries only "
      "${PV_NATIVES_FOLDER}): ${PV_ARM64_REASON}")
  else()
    set(PV_ARM64_ENABLED TRUE)
  endif()
endif()

if(NOT PV_ARM64_ENABLED)
  return()
endif()

set(PV_ARM64_DIR ${PROJECT_BINARY_DIR}/arm64)
pv_library_naming(Linux aarch64 prefix suffix PV_ARM64_NATIVES)
set(PV_ARM64_LIBRARIES "")
foreach(tag IN LISTS PV_NATIVE_TAGS)
  list(APPEND PV_ARM64_LIBRARIES ${PV_ARM64_DIR}/lib/${prefix}${tag}${suffix})
endforeach()
message(STATUS "Kernel libraries for linux-arm64: ${PV_ARM64_DIR}/lib/${prefix}<tag>${suffix}")

include(ExternalProject)
ExternalProject_Add(pv_arm64
  SOURCE_DIR ${PROJECT_SOURCE_DIR}
  BINARY_DIR ${PV_ARM64_DIR}
  CMAKE_ARGS
    -DCMAKE_TOOLCHAIN_FILE=${PROJECT_SOURCE_DIR}/cmake/toolchains/linux-aarch64.cmake
    -DCMAKE_BUILD_TYPE=${CMAKE_BUILD_TYPE}
    -DPV_BUILD_TESTS=${PV_BUILD_TESTS}
    -DPV_BUILD_BENCHMARKS=OFF
    -DPV_CYCLE_DETECTION=${PV_CYCLE_DETECTION}
    -DPV_FIXED_WIDTH=${PV_FIXED_WIDTH}
    -DPV_HARDWARE_ARITHMETIC=${PV_HARDWARE_ARITHMETIC}
  # The cross build's own make decides what is out of date.
  BUILD_ALWAYS ON
  BUILD_BYPRODUCTS ${PV_ARM64_LIBRARIES}
  INSTALL_COMMAND "")
