# cmake -DCLASSES=<jar> -DOUTPUT=<jar> -DJAR=<jar tool> -DNATIVES=<folder in the jar>
#       -DSTAGE=<scratch folder> -DVERSION=<version> -DLIBRARIES=<a|b|...> -P make_host_jar.cmake
#
# Copies the classes jar, adds the libraries under NATIVES with a SHA256SUMS list
# ("<hex>  <file>" lines, as sha256sum writes them) and the manifest, and renames the result
# into place.
string(REPLACE "|" ";" LIBRARIES "${LIBRARIES}")
file(REMOVE_RECURSE ${STAGE})
file(MAKE_DIRECTORY ${STAGE}/${NATIVES})
set(sums "")
foreach(library IN LISTS LIBRARIES)
  get_filename_component(name ${library} NAME)
  file(COPY_FILE ${library} ${STAGE}/${NATIVES}/${name})
  file(SHA256 ${library} sum)
  string(APPEND sums "${sum}  ${name}\n")
endforeach()
file(WRITE ${STAGE}/${NATIVES}/SHA256SUMS "${sums}")
file(WRITE ${STAGE}/manifest.txt
  "Implementation-Title: plexivue FractalLoops\n"
  "Implementation-Version: ${VERSION}\n"
  "Automatic-Module-Name: plexivue.FractalLoops\n"
  "Main-Class: plexivue.FractalLoops.SelfCheck\n")
file(COPY_FILE ${CLASSES} ${OUTPUT}.tmp)
execute_process(
  COMMAND ${JAR} --update --file ${OUTPUT}.tmp --manifest ${STAGE}/manifest.txt -C ${STAGE} natives
  RESULT_VARIABLE result)
if(NOT result EQUAL 0)
  file(REMOVE ${OUTPUT}.tmp)
  message(FATAL_ERROR "jar --update failed on ${OUTPUT}.tmp")
endif()
file(RENAME ${OUTPUT}.tmp ${OUTPUT})
