#!/usr/bin/env bash
# Installs the library to a temporary prefix and builds a small consumer
# project against it with find_package(orvik CONFIG REQUIRED).
set -euo pipefail
root=$(pwd)
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
cmake -S "$root" -B "$work/build" -DCMAKE_BUILD_TYPE=Release -DORVIK_BUILD_TESTS=OFF \
      -DORVIK_BUILD_BENCH=OFF -DORVIK_BUILD_EXAMPLES=OFF >/dev/null
cmake --build "$work/build" -j2
cmake --install "$work/build" --prefix "$work/prefix" >/dev/null
cmake -S "$root/tests/package" -B "$work/consumer" -DCMAKE_PREFIX_PATH="$work/prefix" >/dev/null
cmake --build "$work/consumer" -j2
"$work/consumer/orvik_consumer"

# The same consumer with the source tree vendored through add_subdirectory:
# the project's tests, benchmarks and tools stay out of a consumer's build.
cmake -S "$root/tests/package" -B "$work/vendored" -DORVIK_SOURCE_DIR="$root" -DCMAKE_BUILD_TYPE=Release >/dev/null
cmake --build "$work/vendored" -j2
"$work/vendored/orvik_consumer"
if [[ -e "$work/vendored/orvik/tests" || -e "$work/vendored/orvik/bench" ]]; then
    echo "add_subdirectory pulled the project's own tests or benchmarks into the consumer build" >&2
    exit 1
fi
