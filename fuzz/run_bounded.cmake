# cmake -DFUZZER=<exe> -DSEEDS=<dir> -DWORK=<dir> -DSECONDS=<n> -P run_bounded.cmake
#
# Fuzzes for SECONDS (or $ENV{PV_FUZZ_SECONDS}) from the seeds, growing a
# working corpus in WORK/corpus; a crash, leak, time-out or sanitizer report
# leaves its input in WORK/findings and fails. $ENV{PV_FUZZ_JOBS} > 1 runs
# that many fuzzing processes.
if(DEFINED ENV{PV_FUZZ_SECONDS})
  set(SECONDS $ENV{PV_FUZZ_SECONDS})
endif()
set(parallel "")
if(DEFINED ENV{PV_FUZZ_JOBS} AND "$ENV{PV_FUZZ_JOBS}" GREATER 1)
  set(parallel -fork=$ENV{PV_FUZZ_JOBS})
endif()
file(MAKE_DIRECTORY ${WORK}/corpus ${WORK}/findings)
execute_process(
  COMMAND ${FUZZER} -max_total_time=${SECONDS} -timeout=20 -rss_limit_mb=2048 -max_len=8192
    -print_final_stats=1 -artifact_prefix=${WORK}/findings/ ${parallel}
    ${WORK}/corpus ${SEEDS}
  RESULT_VARIABLE rc)
if(NOT rc EQUAL 0)
  file(GLOB findings ${WORK}/findings/*)
  message(FATAL_ERROR "fuzzing failed (${rc}); inputs: ${findings}")
endif()
