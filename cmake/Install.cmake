# cmake --install <build> --prefix DIR: the launchers (render, explore) in bin/, the kernel libraries in lib/,
# the jars in share/java/, and the README, the example and the Javadoc in share/doc/.
include(GNUInstallDirs)
set(PV_INSTALL_JAVADIR ${CMAKE_INSTALL_DATADIR}/java)
set(PV_INSTALL_DOCDIR ${CMAKE_INSTALL_DATADIR}/doc/plexivue-fractalloops)

install(TARGETS ${PV_NATIVE_TARGETS} LIBRARY DESTINATION ${CMAKE_INSTALL_LIBDIR})
get_target_property(PV_RENDER_JAR pv_render JAR_FILE)
install(FILES ${PV_HOST_JAR} ${PV_RENDER_JAR} DESTINATION ${PV_INSTALL_JAVADIR})

# The launcher finds the prefix from its own place, so the installed tree can be moved.
file(RELATIVE_PATH PV_UP /${CMAKE_INSTALL_BINDIR} /)
configure_file(${PROJECT_SOURCE_DIR}/renderer/render-installed.in
  ${PROJECT_BINARY_DIR}/install/render @ONLY)
install(PROGRAMS ${PROJECT_BINARY_DIR}/install/render DESTINATION ${CMAKE_INSTALL_BINDIR})
install(PROGRAMS ${PROJECT_BINARY_DIR}/install/render DESTINATION ${CMAKE_INSTALL_BINDIR}
  RENAME explore)

install(FILES ${PROJECT_SOURCE_DIR}/README.md ${PROJECT_SOURCE_DIR}/docs/example/UseKernels.java
  DESTINATION ${PV_INSTALL_DOCDIR})
# The README's pictures and links.
install(DIRECTORY ${PROJECT_SOURCE_DIR}/docs DESTINATION ${PV_INSTALL_DOCDIR})
install(DIRECTORY ${PV_JAVADOC_DIR}/ DESTINATION ${PV_INSTALL_DOCDIR}/javadoc)
