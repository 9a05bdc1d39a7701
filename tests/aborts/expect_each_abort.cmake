# Runs every case that `orvik_aborting_cases --edge-cases` lists (lines of
# "<case><tab><opening of the report>") as expect_abort.cmake runs one: each must
# end abnormally with its report's opening on stderr. Names every case that
# does not, then fails.
# -DPROGRAM=... [-DEMULATOR=a|b|c]
string(REPLACE "|" ";" emulator "${EMULATOR}")
execute_process(COMMAND ${emulator} ${PROGRAM} --edge-cases
                RESULT_VARIABLE status OUTPUT_VARIABLE listing ERROR_VARIABLE err)
if(NOT status STREQUAL "0" OR listing STREQUAL "")
  message(FATAL_ERROR "could not list the edge cases (${status}):\n${err}")
endif()
string(STRIP "${listing}" listing)
string(REPLACE "\n" ";" lines "${listing}")
set(failures 0)
set(count 0)
foreach(line IN LISTS lines)
  string(REGEX MATCH "^([^\t]*)\t(.*)$" _ "${line}")
  set(case "${CMAKE_MATCH_1}")
  set(expect "${CMAKE_MATCH_2}")
  math(EXPR count "${count} + 1")
  execute_process(COMMAND ${emulator} ${PROGRAM} ${case} RESULT_VARIABLE status OUTPUT_VARIABLE out ERROR_VARIABLE err)
  if(status STREQUAL "0")
    message(SEND_ERROR "case ${case} exited normally:\n${out}${err}")
    math(EXPR failures "${failures} + 1")
  elseif(NOT err MATCHES "${expect}")
    message(SEND_ERROR "case ${case} ended (${status}) without the report '${expect}' on stderr:\n${err}")
    math(EXPR failures "${failures} + 1")
  endif()
endforeach()
if(failures GREATER 0)
  message(FATAL_ERROR "${failures} of ${count} edge cases did not stop with their report")
endif()
message(STATUS "all ${count} edge cases stopped with their report")
