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

  set(file ${PV_LIBRARY_PREFIX}${tag}${PV_LIBRARY_SUFFIX})
  set(target pv_${tag})
  add_library(${target} SHARED ${source})
  target_link_libraries(${target} PRIVATE pv_core pv_jni_headers)
  target_include_directories(${target} PRIVATE ${JNI_INCLUDE_DIRS})
  string(REGEX REPLACE "^lib" "" output_name "${PV_LIBRARY_PREFIX}${tag}")
  set_target_properties(${target} PROPERTIES
    OUTPUT_NAME ${output_name}
    SUFFIX ${PV_LIBRARY_SUFFIX}
    LIBRARY_OUTPUT_DIRECTORY ${PV_LIBRARY_DIR}
    CXX_VISIBILITY_PRESET hidden
    VISIBILITY_INLINES_HIDDEN ON
    NO_SONAME ON)
  if(APPLE)
    if(tag STREQUAL "mandelbrot" OR tag STREQUAL "mandelcube")
      set(install_name ./lib/${file})
    else()
      set(install_name ./${file})
    endif()
    target_link_options(${target} PRIVATE "LINKER:-install_name,${install_name}"
      "LINKER:-exported_symbol,_Java_plexivue_FractalLoops_${class}_${method}")
  else()
    target_link_options(${target} PRIVATE "LINKER:-soname,${file}"
      "LINKER:--version-script=${PROJECT_SOURCE_DIR}/frame/exports.map"
      "LINKER:--no-undefined")
  endif()
  set_property(TARGET ${target} PROPERTY PV_EXPORT Java_plexivue_FractalLoops_${class}_${method})
  set(PV_KERNEL_TAGS ${PV_KERNEL_TAGS} ${tag} CACHE INTERNAL "")
  set(PV_KERNEL_TARGETS ${PV_KERNEL_TARGETS} ${target} CACHE INTERNAL "")
endfunction()

foreach(kernel IN LISTS PV_KERNELS)
  string(REPLACE " " ";" fields "${kernel}")
  pv_kernel_library(${fields})
endforeach()
