# Runs the compiler on one case of from_homogeneous_cases.cpp and checks the
# outcome. A refused case must fail AND name its reason: a failure for any
# other cause (a typo, a missing include) must not count as a pass.
#
# A warned case must compile, warnings being errors, AND print its reason.
#
#   cmake -DCXX=<compiler> -DFLAGS=<flags;...> -DINCLUDE=<dir> -DSOURCE=<file>
#         -DCASE=<NAME> -DEXPECT=<accept|refuse|warn> [-DREASON=<regex>] -P check_compile.cmake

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
elseif(EXPECT STREQUAL "warn")
  if(NOT rc EQUAL 0)
    message(FATAL_ERROR "case ${CASE} should compile, with a warning, but the compiler said:\n${out}")
  endif()
  if(NOT out MATCHES "${REASON}")
    message(FATAL_ERROR "case ${CASE} compiled without the message '${REASON}':\n${out}")
  endif()
else()
  message(FATAL_ERROR "EXPECT must be accept, refuse or warn, not '${EXPECT}'")
endif()
message(STATUS "case ${CASE}: ${EXPECT}ed as expected")
