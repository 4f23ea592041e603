# pv_export_names(<nm-output> <macho> <out-var>): the symbol names in the output of nm
# (`nm -D --defined-only` on ELF, `nm -gU` on Mach-O), one per line, the name last. Mach-O
# symbols carry the C compiler's leading underscore, which is not part of the JNI name.
function(pv_export_names text macho out_var)
  string(REGEX MATCHALL "[^\n]+" lines "${text}")
  set(names "")
  foreach(line IN LISTS lines)
    string(REGEX REPLACE "^.* " "" name "${line}")
    if(macho)
      string(REGEX REPLACE "^_" "" name "${name}")
    endif()
    list(APPEND names ${name})
  endforeach()
  set(${out_var} ${names} PARENT_SCOPE)
endfunction()
