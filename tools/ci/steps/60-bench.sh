#!/usr/bin/env bash
# Builds the benchmark binary (library and peers, portable -O2) and runs every
# benchmark once, briefly, so that none of them rots. Timings are printed and
# never judged here; tools/bench/run.sh does the measurement.
set -euo pipefail
dir=build/bench-ci
cmake -S . -B "$dir" -DCMAKE_BUILD_TYPE=Release -DCMAKE_CXX_FLAGS_RELEASE="-O2 -DNDEBUG" \
      -DORVIK_BUILD_TESTS=OFF -DORVIK_BUILD_EXAMPLES=OFF -DORVIK_BUILD_BENCH=ON >/dev/null
cmake --build "$dir" --target orvik_bench -j2
"$dir/bench/orvik_bench" --benchmark_min_time=0.01
