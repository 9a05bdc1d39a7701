#!/usr/bin/env bash
# Portable build with Clang, every warning an error, all unit tests.
set -euo pipefail
cmake --preset clang >/dev/null
cmake --build --preset clang
ctest --preset clang -j2
