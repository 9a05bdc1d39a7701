#!/usr/bin/env python3
"""Merges the JSON output of several processes of one benchmark binary.

Where a process puts its arrays (malloc's placement, the stack's random
offset) moves some rows by 10-50 % on this kind of machine, and it stays the
same for every repetition inside one process, so repetitions alone do not
average it out. For each benchmark the merged file keeps the aggregates of
the process whose median is the median over the processes, with every
process's median beside them (process_medians, in nanoseconds).
Usage: merge_processes.py merged.json process1.json process2.json ...
"""

import json
import sys

UNIT_NS = {"ns": 1.0, "us": 1e3, "ms": 1e6, "s": 1e9}


def main():
    out_path, paths = sys.argv[1], sys.argv[2:]
    runs = []
    for path in paths:
        with open(path) as f:
            runs.append(json.load(f))
    by_name = {}
    for p, data in enumerate(runs):
        for b in data["benchmarks"]:
            if b.get("run_type") == "aggregate":
                by_name.setdefault(b["run_name"], {}).setdefault(p, []).append(b)
    merged = []
    for name, per_process in by_name.items():
        medians = []
        for p, entries in per_process.items():
            for b in entries:
                if b.get("aggregate_name") == "median":
                    medians.append((b["cpu_time"] * UNIT_NS[b["time_unit"]], p))
        if not medians:
            continue
        medians.sort()
        chosen = medians[(len(medians) - 1) // 2][1]
        for b in per_process[chosen]:
            b = dict(b)
            b["process_medians"] = [t for t, _ in medians]
            merged.append(b)
    context = dict(runs[0].get("context", {}))
    context["processes"] = len(runs)
    context["load_avg_per_process"] = [r.get("context", {}).get("load_avg") for r in runs]
    with open(out_path, "w") as f:
        json.dump({"context": context, "benchmarks": merged}, f, indent=1)
        f.write("\n")


if __name__ == "__main__":
    main()
