#!/usr/bin/env bash
# Builds the benchmark binary in two configurations, runs it, and writes the
# results, the ratio table and the chart to bench/results/.
#   portable: -O2 for the x86-64 baseline (the library dispatches to AVX2 at
#             run time where the CPU has it)
#   native:   -O3 -march=native, as a consumer building for its own machine
# and each once more with ORVIK_PORTABLE_MATH for the rows through acos/cos/sin/pow.
# Usage: tools/bench/run.sh [extra Google Benchmark flags, e.g. --benchmark_filter=Mul]
# Ratios are medians of five repetitions, interleaved in random order so that
# a burst of load elsewhere spreads over all rows instead of landing on one,
# measured in the same binary as the peers and taken as the median over
# several processes of it; the machine's load is recorded with them. Nothing
# here asserts on a timing.
set -euo pipefail
cd "$(dirname "$0")/../.."

out=bench/results
mkdir -p "$out"

# The configurations are the presets bench-portable and bench-native; CXX
# picks another compiler for both.
for config in portable native; do
    cmake --preset "bench-$config" ${CXX:+-DCMAKE_CXX_COMPILER="$CXX"} >/dev/null
    cmake --build --preset "bench-$config"
done

# Each configuration runs in several processes (BENCH_PROCESSES, 3 unless
# set): where a process's arrays land moves some rows by tens of per cent and
# holds for all repetitions inside it; merge_processes.py keeps, row by row,
# the process with the median time.
processes=${BENCH_PROCESSES:-3}
runs=$(mktemp -d)
trap 'rm -rf "$runs"' EXIT
for config in portable native; do
    for p in $(seq "$processes"); do
        echo "== $config, process $p of $processes: load $(cut -d' ' -f1-3 /proc/loadavg)"
        build/bench-$config/bench/orvik_bench \
            --benchmark_repetitions=5 --benchmark_enable_random_interleaving=true \
            --benchmark_report_aggregates_only=true \
            --benchmark_format=json --benchmark_out_format=json --benchmark_out="$runs/$config.$p.json" \
            "$@" >/dev/null
    done
    python3 tools/bench/merge_processes.py "$out/$config.json" "$runs/$config".*.json
done

# The library as built with its own acos, cos, sin and power: the rows that go
# through them, measured right after the runs above (a separate binary, so
# these ratios are between two processes, not within one).
math_rows='BM_PglRotateZ|BM_FsDistanceBatchMath'
for config in portable native; do
    cmake --preset "bench-$config-own-math" ${CXX:+-DCMAKE_CXX_COMPILER="$CXX"} >/dev/null
    cmake --build --preset "bench-$config-own-math"
    echo "== $config, own math: load $(cut -d' ' -f1-3 /proc/loadavg)"
    build/bench-$config-own-math/bench/orvik_bench --benchmark_filter="$math_rows" \
        --benchmark_repetitions=5 --benchmark_enable_random_interleaving=true \
        --benchmark_report_aggregates_only=true \
        --benchmark_format=json --benchmark_out_format=json --benchmark_out="$out/$config-own-math.json" >/dev/null
done

python3 tools/bench/report.py "$out/portable.json" "$out/native.json" "$out" \
    "$out/portable-own-math.json" "$out/native-own-math.json"
