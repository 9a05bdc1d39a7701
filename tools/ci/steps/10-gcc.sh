#!/usr/bin/env bash
# Portable build with GCC, every warning an error, all unit tests. The library
# uses its own acos/cos/sin/pow here (ORVIK_PORTABLE_MATH), and this step runs
# their accuracy test against GNU MPFR (tests/mpfr), which the preset requires.
set -euo pipefail
tools/ci/deps.sh libmpfr-dev
# The committed constants of those functions are the generator's output.
python3 tools/portable_math/gen_constants.py | diff -u src/orvik_kernel/internal/portable_math_constants.inc - ||
    { echo "portable_math_constants.inc differs from tools/portable_math/gen_constants.py's output" >&2; exit 1; }
cmake --preset gcc >/dev/null
cmake --build --preset gcc
ctest --preset gcc -j2
