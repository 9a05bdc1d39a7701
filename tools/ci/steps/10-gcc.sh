#!/usr/bin/env bash
# Portable build with GCC, every warning an error, all unit tests. The library
# uses its own acos/cos/sin/pow here (ORVIK_PORTABLE_MATH), and this step runs
# their accuracy test against GNU MPFR (tests/mpfr), which the preset requires.
set -euo pipefail
tools/ci/deps.sh libmpfr-dev
cmake --preset gcc >/dev/null
cmake --build --preset gcc
ctest --preset gcc -j2
