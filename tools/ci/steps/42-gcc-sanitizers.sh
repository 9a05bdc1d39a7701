#!/usr/bin/env bash
# The whole C++ test suite under AddressSanitizer + UndefinedBehaviorSanitizer
# built with GCC 12, as 40-asan does with Clang (-fno-sanitize-recover=all:
# any report aborts its test). The two compilers instrument differently, and
# GCC's -fsanitize=null also changes what it accepts in constant expressions
# (it stops assuming that the address of an inline variable is not null), so
# this build shows as well that every header still compiles for a user who
# sanitises with GCC.
set -euo pipefail
export ASAN_OPTIONS=${ASAN_OPTIONS:-detect_leaks=1:halt_on_error=1:detect_stack_use_after_return=1:check_initialization_order=1:strict_init_order=1:strict_string_checks=1}
export UBSAN_OPTIONS=${UBSAN_OPTIONS:-print_stacktrace=1:halt_on_error=1}
cmake --preset gcc-asan >/dev/null
cmake --build --preset gcc-asan
ctest --preset gcc-asan -j2
