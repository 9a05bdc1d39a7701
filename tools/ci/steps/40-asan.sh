#!/usr/bin/env bash
# The whole C++ test suite under AddressSanitizer + UndefinedBehaviorSanitizer
# (Clang, -fno-sanitize-recover=all): any report aborts its test, and a test
# that aborts fails. The death tests of the bounds contract run here too, so
# the index-out-of-bounds report must stay a clean abort under the sanitizers.
set -euo pipefail
export ASAN_OPTIONS=${ASAN_OPTIONS:-detect_leaks=1:halt_on_error=1:detect_stack_use_after_return=1:check_initialization_order=1:strict_init_order=1:strict_string_checks=1}
export UBSAN_OPTIONS=${UBSAN_OPTIONS:-print_stacktrace=1:halt_on_error=1}
cmake --preset asan >/dev/null
cmake --build --preset asan
ctest --preset asan -j2
