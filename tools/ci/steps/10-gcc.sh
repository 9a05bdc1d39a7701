#!/usr/bin/env bash
# Portable build with GCC, every warning an error, all unit tests.
set -euo pipefail
cmake --preset gcc >/dev/null
cmake --build --preset gcc
ctest --preset gcc -j2
