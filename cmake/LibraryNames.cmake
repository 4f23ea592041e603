# The platform the build makes libraries for, and the host's naming rule applied to it.
#
# pv_target_platform(<system-var> <processor-var>): the system and processor of the build
# target. On macOS the processor is the one architecture in CMAKE_OSX_ARCHITECTURES, or
# CMAKE_SYSTEM_PROCESSOR when that is empty; never the configuring JVM's.
function(pv_target_platform system_var processor_var)
  if(APPLE)
    set(system Darwin)
    list(LENGTH CMAKE_OSX_ARCHITECTURES count)
    if(count GREATER 1)
      message(FATAL_ERROR "CMAKE_OSX_ARCHITECTURES=${CMAKE_OSX_ARCHITECTURES}: the kernel "
        "libraries are named by one architecture; configure one build per architecture")
    elseif(count EQUAL 1)
      set(processor ${CMAKE_OSX_ARCHITECTURES})
    else()
      set(processor ${CMAKE_SYSTEM_PROCESSOR})
    endif()
  else()
    set(system ${CMAKE_SYSTEM_NAME})
    set(processor ${CMAKE_SYSTEM_PROCESSOR})
  endif()
  set(${system_var} ${system} PARENT_SCOPE)
  set(${processor_var} ${processor} PARENT_SCOPE)
endfunction()

# pv_library_naming(<system> <processor> <prefix-var> <suffix-var> <natives-var>): the file
# name prefix and suffix of the kernel libraries and their folder in the host jar, from the
# one naming rule in LibraryName.java (run on its own, as a single-file program).
function(pv_library_naming system processor prefix_var suffix_var natives_var)
  execute_process(
    COMMAND ${Java_JAVA_EXECUTABLE} ${PV_SOURCE_ROOT}/java/src/plexivue/FractalLoops/LibraryName.java
      ${system} ${processor}
    OUTPUT_VARIABLE parts
    RESULT_VARIABLE result)
  if(NOT result EQUAL 0)
    message(FATAL_ERROR "could not run LibraryName.java: ${result}")
  endif()
  list(GET parts 0 prefix)
  list(GET parts 1 suffix)
  list(GET parts 2 natives)
  set(${prefix_var} ${prefix} PARENT_SCOPE)
  set(${suffix_var} ${suffix} PARENT_SCOPE)
  set(${natives_var} ${natives} PARENT_SCOPE)
endfunction()
