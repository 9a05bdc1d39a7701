#!/usr/bin/env bash
# Portable build with Clang 16 (Debian's clang-16), every warning an error,
# all unit tests: the newest Clang the distribution ships, beside Clang 14.
set -euo pipefail
tools/ci/deps.sh clang-16
cmake --preset clang16 >/dev/null
cmake --build --preset clang16
ctest --preset clang16 -j2
