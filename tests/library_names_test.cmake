# cmake -DJAVA=<java> -DSOURCE=<source folder> -P library_names_test.cmake
#
# The library names, and their folder in the host jar, for each kind of build target, from
# the same functions the build uses: on macOS from CMAKE_OSX_ARCHITECTURES or the processor,
# never from the JVM that configures; and the export check's reading of Mach-O symbols.
cmake_minimum_required(VERSION 3.25)
set(Java_JAVA_EXECUTABLE ${JAVA})
set(PV_SOURCE_ROOT ${SOURCE})
include(${SOURCE}/cmake/LibraryNames.cmake)
include(${SOURCE}/tests/export_names.cmake)

set(failures "")
# apple | CMAKE_OSX_ARCHITECTURES | CMAKE_SYSTEM_NAME | CMAKE_SYSTEM_PROCESSOR | prefix | suffix | natives
set(cases
  "1|arm64|Darwin|x86_64|libpv_mac_arm64_|.dylib|natives/mac-arm64"
  "1|x86_64|Darwin|arm64|libpv_mac_x86_64_|.dylib|natives/mac-x86_64"
  "1||Darwin|x86_64|libpv_mac_x86_64_|.dylib|natives/mac-x86_64"
  "1||Darwin|arm64|libpv_mac_arm64_|.dylib|natives/mac-arm64"
  "0||Linux|x86_64|libpv_linux_x86_64_|.so|natives/linux-x86_64"
  "0||Linux|aarch64|libpv_linux_arm64_|.so|natives/linux-arm64"
  "0||Windows|AMD64|libpv_windows_x86_64_|.dll|natives/windows-x86_64")
foreach(case IN LISTS cases)
  string(REPLACE "|" ";" f "${case}")
  list(GET f 0 APPLE)
  list(GET f 1 CMAKE_OSX_ARCHITECTURES)
  list(GET f 2 CMAKE_SYSTEM_NAME)
  list(GET f 3 CMAKE_SYSTEM_PROCESSOR)
  list(GET f 4 want_prefix)
  list(GET f 5 want_suffix)
  list(GET f 6 want_natives)
  pv_target_platform(system processor)
  pv_library_naming(${system} ${processor} prefix suffix natives)
  if(NOT "${prefix}|${suffix}|${natives}" STREQUAL "${want_prefix}|${want_suffix}|${want_natives}")
    list(APPEND failures "${case}: got ${prefix}|${suffix}|${natives}")
  endif()
endforeach()

# Two architectures at once cannot be named by one: configuring must stop with a reason.
if(NOT ONE_CASE)
  execute_process(COMMAND ${CMAKE_COMMAND} -DJAVA=${JAVA} -DSOURCE=${SOURCE} -DONE_CASE=universal
      -P ${CMAKE_CURRENT_LIST_FILE}
    RESULT_VARIABLE rc ERROR_VARIABLE err OUTPUT_QUIET)
  if(rc EQUAL 0 OR NOT err MATCHES "one build per architecture")
    list(APPEND failures "x86_64;arm64 was accepted: ${err}")
  endif()
elseif(ONE_CASE STREQUAL "universal")
  set(APPLE 1)
  set(CMAKE_OSX_ARCHITECTURES x86_64 arm64)
  pv_target_platform(system processor)
  return()
endif()

# nm line | Mach-O | name
set(symbols
  "0000000000003f30 T _Java_plexivue_FractalLoops_Phoenix_compiledPhoenix|1|Java_plexivue_FractalLoops_Phoenix_compiledPhoenix"
  "0000000000001120 T Java_plexivue_FractalLoops_Phoenix_compiledPhoenix|0|Java_plexivue_FractalLoops_Phoenix_compiledPhoenix"
  "0000000000001120 T _leading|0|_leading")
foreach(case IN LISTS symbols)
  string(REPLACE "|" ";" f "${case}")
  list(GET f 0 line)
  list(GET f 1 macho)
  list(GET f 2 want)
  pv_export_names("${line}\n" ${macho} names)
  if(NOT names STREQUAL want)
    list(APPEND failures "nm '${line}' (Mach-O ${macho}): got [${names}]")
  endif()
endforeach()

if(failures)
  string(REPLACE ";" "\n  " failures "${failures}")
  message(FATAL_ERROR "library names:\n  ${failures}")
endif()
message(STATUS "library names and export reading hold for every target")
