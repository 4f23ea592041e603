# cmake -DBUILD=<build> -DSCRATCH=<folder> -DJAVA=<java> -DVERSION=<version> -P install_test.cmake
#
# Installs into a prefix, moves the prefix (so nothing may point into the source or build
# folder), then runs bin/render and the README's example against the installed jar alone.
file(REMOVE_RECURSE ${SCRATCH})
execute_process(COMMAND ${CMAKE_COMMAND} --install ${BUILD} --prefix ${SCRATCH}/first
  RESULT_VARIABLE rc OUTPUT_QUIET)
if(NOT rc EQUAL 0)
  message(FATAL_ERROR "cmake --install failed")
endif()
file(RENAME ${SCRATCH}/first ${SCRATCH}/moved)
set(prefix ${SCRATCH}/moved)
set(doc ${prefix}/share/doc/plexivue-fractalloops)
foreach(file bin/render bin/explore share/java/plexivue-fractalloops.jar share/java/plexivue-render.jar
    share/doc/plexivue-fractalloops/README.md share/doc/plexivue-fractalloops/javadoc/index.html)
  if(NOT EXISTS ${prefix}/${file})
    message(FATAL_ERROR "not installed: ${file}")
  endif()
endforeach()
# The ten kernels and the renderer's row engine.
file(GLOB libraries ${prefix}/lib/libpv_*)
list(LENGTH libraries count)
file(GLOB engine ${prefix}/lib/libpv_*_rowengine.*)
if(NOT count EQUAL 11 OR NOT engine)
  message(FATAL_ERROR "${count} libraries in lib/, expected the ten kernels and the row engine")
endif()

execute_process(COMMAND ${prefix}/bin/render --version
  OUTPUT_VARIABLE out RESULT_VARIABLE rc WORKING_DIRECTORY ${SCRATCH})
if(NOT rc EQUAL 0 OR NOT out STREQUAL "render ${VERSION}\n")
  message(FATAL_ERROR "bin/render --version: status ${rc}, '${out}'")
endif()
execute_process(COMMAND ${prefix}/bin/explore --help
  OUTPUT_VARIABLE out RESULT_VARIABLE rc WORKING_DIRECTORY ${SCRATCH})
if(NOT rc EQUAL 0 OR NOT out MATCHES "^Usage: explore")
  message(FATAL_ERROR "bin/explore --help: status ${rc}, '${out}'")
endif()
file(ARCHIVE_EXTRACT INPUT ${prefix}/share/java/plexivue-fractalloops.jar
  DESTINATION ${SCRATCH}/manifest PATTERNS META-INF/MANIFEST.MF)
file(READ ${SCRATCH}/manifest/META-INF/MANIFEST.MF manifest)
if(NOT manifest MATCHES "Implementation-Version: ${VERSION}")
  message(FATAL_ERROR "the host jar's manifest carries no version:\n${manifest}")
endif()

execute_process(COMMAND ${prefix}/bin/render --size 40x30 -o picture.png
  RESULT_VARIABLE rc OUTPUT_VARIABLE out ERROR_VARIABLE err WORKING_DIRECTORY ${SCRATCH})
file(READ ${SCRATCH}/picture.png magic LIMIT 8 HEX)
if(NOT rc EQUAL 0 OR NOT magic STREQUAL "89504e470d0a1a0a")
  message(FATAL_ERROR "bin/render failed (${rc}):\n${out}\n${err}")
endif()

# The README's command, run in an empty folder: the jar alone, no property.
file(MAKE_DIRECTORY ${SCRATCH}/user)
execute_process(COMMAND ${JAVA} -cp ${prefix}/share/java/plexivue-fractalloops.jar ${doc}/UseKernels.java
  RESULT_VARIABLE rc OUTPUT_VARIABLE out ERROR_VARIABLE err WORKING_DIRECTORY ${SCRATCH}/user)
if(NOT rc EQUAL 0 OR NOT out STREQUAL "32\n1000\n6\n")
  message(FATAL_ERROR "the example failed (${rc}): '${out}'\n${err}")
endif()
file(REMOVE_RECURSE ${SCRATCH})
message(STATUS "installed prefix works on its own")
