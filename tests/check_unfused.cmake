# cmake -DLIBRARY=<file> -DOBJDUMP=<objdump for its target> -P check_unfused.cmake
#
# Fails when the 64-bit ARM library holds a fused multiply-add or -subtract (scalar FMADD,
# FMSUB, FNMADD, FNMSUB, or vector FMLA, FMLS), which round once where the kernels round twice.
execute_process(COMMAND ${OBJDUMP} -d --no-show-raw-insn ${LIBRARY}
  OUTPUT_VARIABLE code RESULT_VARIABLE rc)
if(NOT rc EQUAL 0 OR NOT code MATCHES "\n[ ]*[0-9a-f]+:\t")
  message(FATAL_ERROR "${OBJDUMP} could not disassemble ${LIBRARY}")
endif()
string(REGEX MATCHALL "[\t ](fn?m(add|sub)|fml[as])[\t ][^\n]*" fused "${code}")
if(fused)
  list(LENGTH fused n)
  list(GET fused 0 first)
  message(FATAL_ERROR "${LIBRARY} holds ${n} fused multiply-add instructions, the first:${first}")
endif()
message(STATUS "${LIBRARY}: no fused multiply-add")
