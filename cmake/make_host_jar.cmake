# cmake -DCLASSES=<jar> -DOUTPUT=<jar> -DJAR=<jar tool> -DNATIVES=<folder in the jar>[#<folder>...]
#       -DSTAGE=<scratch folder> -DVERSION=<version> -DLIBRARIES=<a|b|...>[#<a|b|...>...]
#       -P make_host_jar.cmake
#
# Copies the classes jar, adds each platform's libraries under its NATIVES folder (the n-th
# list of LIBRARIES under the n-th folder) with a SHA256SUMS list ("<hex>  <file>" lines, as
# sha256sum writes them) and the manifest, and renames the result into place.
string(REPLACE "#" ";" NATIVES "${NATIVES}")
string(REPLACE "#" ";" LIBRARIES "${LIBRARIES}")
list(LENGTH NATIVES platforms)
list(LENGTH LIBRARIES lists)
if(NOT platforms EQUAL lists)
  message(FATAL_ERROR "${platforms} natives folders but ${lists} lists of libraries")
endif()
file(REMOVE_RECURSE ${STAGE})
math(EXPR last "${platforms} - 1")
foreach(i RANGE ${last})
  list(GET NATIVES ${i} folder)
  list(GET LIBRARIES ${i} libraries)
  string(REPLACE "|" ";" libraries "${libraries}")
  file(MAKE_DIRECTORY ${STAGE}/${folder})
  set(sums "")
  foreach(library IN LISTS libraries)
    get_filename_component(name ${library} NAME)
    file(COPY_FILE ${library} ${STAGE}/${folder}/${name})
    file(SHA256 ${library} sum)
    string(APPEND sums "${sum}  ${name}\n")
  endforeach()
  file(WRITE ${STAGE}/${folder}/SHA256SUMS "${sums}")
endforeach()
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
