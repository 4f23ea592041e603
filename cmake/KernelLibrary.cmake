# pv_kernel_library(<tag> <header> <kernel> <class> <method> <strings>)
#
# One shared library per kernel: the frame and one kernel compiled from a
# generated export file, named by the host's naming rule, exporting only its
# JNI function, linked against MPFR and GMP and against no other kernel.

include(${CMAKE_CURRENT_LIST_DIR}/LibraryNames.cmake)
set(PV_SOURCE_ROOT ${PROJECT_SOURCE_DIR})
pv_target_platform(PV_TARGET_SYSTEM PV_TARGET_PROCESSOR)
pv_library_naming(${PV_TARGET_SYSTEM} ${PV_TARGET_PROCESSOR}
  PV_LIBRARY_PREFIX PV_LIBRARY_SUFFIX PV_NATIVES_FOLDER)
message(STATUS "Kernel libraries: ${PV_LIBRARY_PREFIX}<tag>${PV_LIBRARY_SUFFIX}")

# pv_native_library(<target> <tag> VERSION_SCRIPT <map> APPLE_EXPORTS <linker option>
#                   [INSTALL_NAME <name>])
#
# What every native library of the project shares: its file name by the naming rule, in the
# library folder, with hidden symbols; on ELF platforms its own file name as SONAME, the version
# script that keeps only its exports and no undefined symbol; on macOS the install name
# (default ./<file>) and the exported symbols.
function(pv_native_library target tag)
  cmake_parse_arguments(PARSE_ARGV 2 arg "" "VERSION_SCRIPT;APPLE_EXPORTS;INSTALL_NAME" "")
  set(file ${PV_LIBRARY_PREFIX}${tag}${PV_LIBRARY_SUFFIX})
  if(NOT arg_INSTALL_NAME)
    set(arg_INSTALL_NAME ./${file})
  endif()
  string(REGEX REPLACE "^lib" "" output_name "${PV_LIBRARY_PREFIX}${tag}")
  set_target_properties(${target} PROPERTIES
    OUTPUT_NAME ${output_name}
    SUFFIX ${PV_LIBRARY_SUFFIX}
    LIBRARY_OUTPUT_DIRECTORY ${PV_LIBRARY_DIR}
    CXX_VISIBILITY_PRESET hidden
    VISIBILITY_INLINES_HIDDEN ON
    NO_SONAME ON)
  if(APPLE)
    target_link_options(${target} PRIVATE "LINKER:-install_name,${arg_INSTALL_NAME}"
      "${arg_APPLE_EXPORTS}")
  else()
    target_link_options(${target} PRIVATE "LINKER:-soname,${file}"
      "LINKER:--version-script=${arg_VERSION_SCRIPT}" "LINKER:--no-undefined")
  endif()
endfunction()

set(PV_KERNEL_TAGS "" CACHE INTERNAL "")
set(PV_KERNEL_TARGETS "" CACHE INTERNAL "")

function(pv_kernel_library tag header kernel class method strings)
  set(PV_TAG ${tag})
  set(PV_KERNEL_HEADER ${header})
  set(PV_KERNEL ${kernel})
  set(PV_CLASS ${class})
  set(PV_METHOD ${method})
  set(PV_STRINGS ${strings})
  set(PV_JNI_HEADER plexivue_FractalLoops_${class}.h)
  set(source ${PROJECT_BINARY_DIR}/exports/${tag}.cpp)
  configure_file(${PROJECT_SOURCE_DIR}/frame/export.cpp.in ${source} @ONLY)

  set(target pv_${tag})
  add_library(${target} SHARED ${source})
  target_link_libraries(${target} PRIVATE pv_core pv_jni_headers)
  target_include_directories(${target} PRIVATE ${JNI_INCLUDE_DIRS})
  set(install_name "")
  if(tag STREQUAL "mandelbrot" OR tag STREQUAL "mandelcube")
    set(install_name ./lib/${PV_LIBRARY_PREFIX}${tag}${PV_LIBRARY_SUFFIX})
  endif()
  pv_native_library(${target} ${tag} VERSION_SCRIPT ${PROJECT_SOURCE_DIR}/frame/exports.map
    APPLE_EXPORTS "LINKER:-exported_symbol,_Java_plexivue_FractalLoops_${class}_${method}"
    INSTALL_NAME "${install_name}")
  set_property(TARGET ${target} PROPERTY PV_EXPORT Java_plexivue_FractalLoops_${class}_${method})
  set(PV_KERNEL_TAGS ${PV_KERNEL_TAGS} ${tag} CACHE INTERNAL "")
  set(PV_KERNEL_TARGETS ${PV_KERNEL_TARGETS} ${target} CACHE INTERNAL "")
endfunction()

foreach(kernel IN LISTS PV_KERNELS)
  string(REPLACE " " ";" fields "${kernel}")
  pv_kernel_library(${fields})
endforeach()
