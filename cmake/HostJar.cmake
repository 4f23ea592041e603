# The host jar, build/plexivue-fractalloops.jar: the host classes, every kernel library under
# natives/<os>-<arch>/ with a list of their SHA-256 sums, and a manifest carrying the version;
# the linux-arm64 libraries too when the build cross-builds them (cmake/Arm64.cmake).
# Loaded outside the build folder without the library-path property, the host loads its
# libraries from there, from the folder of the running JVM's platform.
set(PV_HOST_JAR ${PROJECT_BINARY_DIR}/plexivue-fractalloops.jar)
get_target_property(PV_HOST_CLASSES_JAR pv_host JAR_FILE)
set(libraries "")
foreach(target IN LISTS PV_NATIVE_TARGETS)
  list(APPEND libraries $<TARGET_FILE:${target}>)
endforeach()
string(JOIN "|" libraries ${libraries})
set(natives ${PV_NATIVES_FOLDER})
set(cross_depends "")
if(PV_ARM64_ENABLED)
  string(JOIN "|" arm64_libraries ${PV_ARM64_LIBRARIES})
  string(APPEND libraries "#${arm64_libraries}")
  string(APPEND natives "#${PV_ARM64_NATIVES}")
  set(cross_depends pv_arm64 ${PV_ARM64_LIBRARIES})
endif()
add_custom_command(OUTPUT ${PV_HOST_JAR}
  COMMAND ${CMAKE_COMMAND} -DCLASSES=${PV_HOST_CLASSES_JAR} -DOUTPUT=${PV_HOST_JAR}
    -DJAR=${Java_JAR_EXECUTABLE} -DNATIVES=${natives}
    -DSTAGE=${PROJECT_BINARY_DIR}/host-jar -DVERSION=${PROJECT_VERSION}
    -DLIBRARIES=${libraries} -P ${PROJECT_SOURCE_DIR}/cmake/make_host_jar.cmake
  DEPENDS pv_host ${PV_HOST_CLASSES_JAR} ${PV_NATIVE_TARGETS} ${cross_depends}
    ${PROJECT_SOURCE_DIR}/cmake/make_host_jar.cmake
  COMMENT "Host jar with the kernel libraries"
  VERBATIM)
add_custom_target(pv_host_jar ALL DEPENDS ${PV_HOST_JAR})

# Javadoc of the host classes, in build/docs/javadoc; the install carries it.
find_program(PV_JAVADOC javadoc HINTS ${PV_JDK_HOME}/bin REQUIRED)
set(PV_JAVADOC_DIR ${PROJECT_BINARY_DIR}/docs/javadoc)
file(GLOB PV_HOST_SOURCES CONFIGURE_DEPENDS ${PROJECT_SOURCE_DIR}/java/src/plexivue/FractalLoops/*.java)
set(PV_HOST_GENERATED_SOURCES
  ${PROJECT_BINARY_DIR}/generated/java/plexivue/FractalLoops/BuildConfig.java
  ${PROJECT_BINARY_DIR}/generated/java/plexivue/FractalLoops/Kernels.java)
add_custom_command(OUTPUT ${PV_JAVADOC_DIR}/index.html
  COMMAND ${CMAKE_COMMAND} -E rm -rf ${PV_JAVADOC_DIR}
  COMMAND ${PV_JAVADOC} -quiet -Xdoclint:all,-missing -Werror --release 17
    -d ${PV_JAVADOC_DIR} -doctitle "FractalLoops ${PROJECT_VERSION}"
    -windowtitle "FractalLoops ${PROJECT_VERSION}"
    ${PV_HOST_SOURCES} ${PV_HOST_GENERATED_SOURCES}
  DEPENDS ${PV_HOST_SOURCES} ${PV_HOST_GENERATED_SOURCES}
  COMMENT "Javadoc of the host classes"
  VERBATIM)
add_custom_target(javadoc ALL DEPENDS ${PV_JAVADOC_DIR}/index.html)
