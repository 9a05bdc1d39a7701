#!/usr/bin/env bash
# Builds the benchmark binary (library and peers, portable -O2) and runs every
# benchmark once, briefly, so that none of them rots. Timings are printed and
# never judged here; tools/bench/run.sh does the measurement.
set -euo pipefail
cmake --preset bench-ci >/dev/null
cmake --build --preset bench-ci
build/bench-ci/bench/orvik_bench --benchmark_min_time=0.01

# The merge of several processes' results that tools/bench/run.sh relies on:
# two short processes, and the merged file must keep each row's aggregates
# with both processes' medians.
runs=$(mktemp -d)
trap 'rm -rf "$runs"' EXIT
for p in 1 2; do
    build/bench-ci/bench/orvik_bench --benchmark_filter='Mul$' --benchmark_min_time=0.01 \
        --benchmark_repetitions=2 --benchmark_report_aggregates_only=true \
        --benchmark_out_format=json --benchmark_out="$runs/$p.json" >/dev/null
done
python3 tools/bench/merge_processes.py "$runs/merged.json" "$runs/1.json" "$runs/2.json"
python3 - "$runs/merged.json" <<'PY'
import json, sys
sys.path.insert(0, "tools/bench")
from merge_processes import UNIT_NS
data = json.load(open(sys.argv[1]))
medians = {b["run_name"]: b for b in data["benchmarks"] if b["aggregate_name"] == "median"}
assert data["context"]["processes"] == 2, data["context"]
for name in ("BM_Pgl4Mul", "BM_EigenMul", "BM_GlmMul"):
    row = medians[name]
    assert len(row["process_medians"]) == 2, row
    assert row["cpu_time"] * UNIT_NS[row["time_unit"]] in row["process_medians"], row
print("merge of two processes: %d rows" % len(medians))
PY
