#!/usr/bin/env bash
# Builds the benchmark binary (library and peers, portable -O2) and runs every
# benchmark once, briefly, so that none of them rots. Timings are printed and
# never judged here; tools/bench/run.sh does the measurement.
set -euo pipefail
cmake --preset bench-ci >/dev/null
cmake --build --preset bench-ci
build/bench-ci/bench/orvik_bench --benchmark_min_time=0.01
