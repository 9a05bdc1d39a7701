# Runs one case of orvik_aborting_cases and passes only if the program ends
# abnormally (non-zero status or a signal) with the report on stderr.
# -DPROGRAM=... -DCASE=... -DEXPECT=<regular expression> [-DEMULATOR=a|b|c]
string(REPLACE "|" ";" emulator "${EMULATOR}")
execute_process(COMMAND ${emulator} ${PROGRAM} ${CASE}
                RESULT_VARIABLE status OUTPUT_VARIABLE out ERROR_VARIABLE err)
if(status STREQUAL "0")
  message(FATAL_ERROR "case ${CASE} exited normally:\n${out}${err}")
endif()
if(status STREQUAL "2" AND err MATCHES "no case named|usage:")
  message(FATAL_ERROR "${err}")
endif()
if(NOT err MATCHES "${EXPECT}")
  message(FATAL_ERROR "case ${CASE} ended (${status}) without the report '${EXPECT}' on stderr:\n${err}")
endif()
message(STATUS "case ${CASE} aborted (${status}) with: ${CMAKE_MATCH_0}")
