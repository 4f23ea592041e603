# pv_kernel_instances(<target> [DEFINITIONS <definition>...] [OPTIONS <option>...])
#
# A static library of the fixed-width call of every kernel, with cycle
# detection on and off (support/kernel_instances.hpp): one source file per
# kernel and setting, so that a build compiles them side by side. Tests,
# benchmarks and fuzzers link the one that matches their own definitions and
# options; the kernel libraries compile their own.

# The sources, generated once for every library of this kind.
set(PV_KERNEL_INSTANCE_SOURCES "")
foreach(kernel IN LISTS PV_KERNELS)
  string(REPLACE " " ";" fields "${kernel}")
  list(GET fields 0 tag)
  list(GET fields 2 PV_TYPE)
  foreach(PV_DETECT true false)
    if(PV_DETECT)
      set(PV_DETECT_TEXT on)
    else()
      set(PV_DETECT_TEXT off)
    endif()
    set(source ${PROJECT_BINARY_DIR}/generated/instances/${tag}-${PV_DETECT_TEXT}.cpp)
    configure_file(${PROJECT_SOURCE_DIR}/support/kernel_instance.cpp.in ${source} @ONLY)
    list(APPEND PV_KERNEL_INSTANCE_SOURCES ${source})
  endforeach()
endforeach()

function(pv_kernel_instances target)
  cmake_parse_arguments(PARSE_ARGV 1 arg "" "" "DEFINITIONS;OPTIONS")
  add_library(${target} STATIC ${PV_KERNEL_INSTANCE_SOURCES})
  target_link_libraries(${target} PUBLIC pv_core)
  target_compile_definitions(${target} PRIVATE ${arg_DEFINITIONS})
  target_compile_options(${target} PRIVATE ${arg_OPTIONS})
endfunction()

pv_kernel_instances(pv_kernel_instances)
