#!/usr/bin/env bash
# Debug build: the bounds checks and every result must not depend on -O.
set -euo pipefail
cmake --preset gcc-debug >/dev/null
cmake --build --preset gcc-debug
ctest --preset gcc-debug -j2
