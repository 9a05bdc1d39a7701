# Runs the compiler on one case of from_homogeneous_cases.cpp and checks the
# outcome. A refused case must fail AND name its reason: a failure for any
# other cause (a typo, a missing include) must not count as a pass.
#
#   cmake -DCXX=<compiler> -DFLAGS=<flags;...> -DINCLUDE=<dir> -DSOURCE=<file>
#         -DCASE=<NAME> -DEXPECT=<accept|refuse> [-DREASON=<regex>] -P check_compile.cmake

execute_process(
  COMMAND ${CXX} ${FLAGS} -std=c++20 -fsyntax-only -Wall -Wextra -Wpedantic -Werror
          -I${INCLUDE} -DCASE_${CASE} ${SOURCE}
  RESULT_VARIABLE rc
  OUTPUT_VARIABLE out
  ERROR_VARIABLE out)

if(EXPECT STREQUAL "accept")
  if(NOT rc EQUAL 0)
    message(FATAL_ERROR "case ${CASE} should compile but the compiler said:\n${out}")
  endif()
elseif(EXPECT STREQUAL "refuse")
  if(rc EQUAL 0)
    message(FATAL_ERROR "case ${CASE} compiled, but it must be refused")
  endif()
  if(NOT out MATCHES "${REASON}")
    message(FATAL_ERROR "case ${CASE} failed without the message '${REASON}':\n${out}")
  endif()
else()
  message(FATAL_ERROR "EXPECT must be accept or refuse, not '${EXPECT}'")
endif()
message(STATUS "case ${CASE}: ${EXPECT}ed as expected")
