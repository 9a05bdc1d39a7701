#!/usr/bin/env python3
"""Turns the two benchmark JSON files into the ratio table and the chart.

Every ratio is the median CPU time of the library's benchmark over the
smallest median among its peers (or over the memory copy of the same number
of bytes, for the out-of-cache rows), both from the same run of the same
binary. Lower is better for every ratio; each row states its target.
Usage: report.py portable.json native.json out_dir [portable-own-math.json native-own-math.json]
"""

import json
import os
import platform
import subprocess
import sys

from merge_processes import UNIT_NS

# (label, project benchmark, reference benchmarks, target portable, target native, note). Every row but the
# latency ones times loops over arrays of distinct operands (64 matrices or 1024 points per iteration); a target
# of None marks a row shown for what it tells, without a target.
COPIES_256M = ["BM_Copy/134217728", "BM_CopyNt/134217728"]
COPIES_192M = ["BM_Copy/100663296", "BM_CopyNt/100663296"]
ROWS = [
    ("cpuPGLActionBatch, 1024 points", "BM_CpuPglActionBatch/1024",
     ["BM_EigenPglActionBatch/1024", "BM_EigenPglActionLoop/1024", "BM_GlmPglActionBatch/1024"], 1.0, 1.0, "best peer"),
    ("cpuPGLActionBatch, 4M points", "BM_CpuPglActionBatch/4194304", COPIES_256M, 1 / 0.9, 1 / 0.9,
     "best copy of the same bytes"),
    ("PGL4::mul, 64 products", "BM_Pgl4Mul", ["BM_EigenMul", "BM_GlmMul"], 0.7, 1.0, "best peer"),
    ("mulBatch, 64 products", "BM_MulBatch/64", ["BM_EigenMulLoop/64", "BM_GlmMulLoop/64"], 1.0, 1.0, "best peer"),
    ("mulBatch, 64 products", "BM_MulBatch/64", ["BM_MulPlainLoop/64"], None, None, "the plain loop"),
    ("user loop over PGL4::mul, 64 products", "BM_MulLoop/64", ["BM_MulPlainLoop/64"], None, None, "the plain loop"),
    ("mulBatch, one parent, 64 children", "BM_MulParentBatch/64",
     ["BM_EigenMulParentLoop/64", "BM_GlmMulParentLoop/64"], 1.0, 1.0, "best peer"),
    ("mulBatch, one parent, 64 children", "BM_MulParentBatch/64", ["BM_MulParentPlainLoop/64"], None, None,
     "the plain loop"),
    ("mulBatch, 256K products (32 MiB per array)", "BM_MulBatch/262144",
     ["BM_EigenMulLoop/262144", "BM_GlmMulLoop/262144", "BM_MulPlainLoop/262144"], 1.0, 1.0, "best peer or plain loop"),
    ("PGL4::det, 64 matrices", "BM_Pgl4Det", ["BM_EigenDet", "BM_GlmDet"], 1.0, 1.0, "best peer"),
    ("detBatch, 64 matrices", "BM_Pgl4DetBatch", ["BM_EigenDet", "BM_GlmDet"], 1.0, 1.0, "best peer"),
    ("PGL4::inverse, 10 Newton-Schulz steps, 64 matrices", "BM_Pgl4Inverse",
     ["BM_EigenInverseNs", "BM_EigenInverseNsReuse", "BM_GlmInverseNs", "BM_GlmInverseNsReuse"], 0.8, 0.8,
     "same iteration on the peer's product"),
    ("cpuFSDistanceBatch, 1024 points", "BM_CpuFsDistanceBatch/1024",
     ["BM_EigenFsDistanceBatch/1024", "BM_GlmFsDistanceBatch/1024"], 0.75, 0.75, "best peer"),
    ("batchToGpu, 1024 points", "BM_BatchToGpu/1024", ["BM_EigenBatchToGpu/1024", "BM_GlmBatchToGpu/1024"], 1.0, 1.0,
     "best peer"),
    ("batchToGpu, 1024 points, output on a cache line as Eigen's", "BM_BatchToGpuLineAligned/1024",
     ["BM_EigenBatchToGpu/1024", "BM_GlmBatchToGpu/1024"], None, None, "best peer"),
    ("batchToGpu, 4M points", "BM_BatchToGpu/4194304", COPIES_192M, 1 / 0.9, 1 / 0.9,
     "best copy of the same bytes"),
    ("user loop over PGL4::apply, 1024 points", "BM_Pgl4ApplyLoop/1024", ["BM_CpuPglActionBatch/1024"], 1.5, 1.25,
     "the batch"),
    # Against the loops a user writes without the library, in the defining order and unfused (bench/plain_loops.cpp).
    ("user loop over PGL4::apply, 1024 points, vs plain loop", "BM_Pgl4ApplyLoop/1024", ["BM_PlainApplyLoop/1024"], 1.25, 1.25,
     "plain loop"),
    ("cpuPGLActionBatch, 1024 points, vs plain loop", "BM_CpuPglActionBatch/1024", ["BM_PlainApplyLoop/1024"], 1.0, 1.0,
     "plain loop"),
    ("user loop over PGL4::det, 64 matrices, vs plain loop", "BM_Pgl4Det", ["BM_PlainDetLoop"], None, None, "plain loop"),
    ("detBatch, 64 matrices, vs plain loop", "BM_Pgl4DetBatch", ["BM_PlainDetLoop"], 1.0, 1.0, "plain loop"),
    ("cpuPGLActionBatch, 4M points, vs plain loops", "BM_CpuPglActionBatch/4194304",
     ["BM_PlainApplyLoop/4194304", "BM_Pgl4ApplyLoop/4194304"], 1.0, 1.0, "best plain loop"),
    ("batchToGpu, 4M points, vs plain loop", "BM_BatchToGpu/4194304", ["BM_PlainToGpuLoop/4194304"], 1.0, 1.0, "plain loop"),
    ("PGL4::mul, one call per iteration (latency)", "BM_Pgl4MulLatency", ["BM_EigenMulLatency", "BM_GlmMulLatency"],
     None, None, "best peer"),
    ("cpuGeodesicRk4Batch, 1024 states", "BM_CpuGeodesicRk4Batch/1024", ["BM_GeodesicRk4Loop/1024"], 1.0, 1.0,
     "plain loop of the same formula"),
    ("cpuIdempotentNewtonBatch, 1024 matrices", "BM_CpuIdempotentNewtonBatch/1024", ["BM_IdempotentNewtonLoop/1024"],
     1.0, 1.0, "plain loop of the same formula"),
]

# The motions of S³, per call over 64 distinct operands, counted in PGL4::mul's time in the same run: (label, row).
MOTIONS = [("pglGeodesicTranslate", "BM_PglGeodesicTranslate"), ("pglLookAt", "BM_PglLookAt"),
           ("pglFromQuaternions", "BM_PglFromQuaternions"), ("quaternionsOf", "BM_QuaternionsOf"),
           ("pglInterpolate", "BM_PglInterpolate"), ("pglOrthonormalize, drift 1e-10", "BM_PglOrthonormalize"),
           ("geodesicExp", "BM_GeodesicExp"), ("geodesicLog", "BM_GeodesicLog"),
           ("geodesicDistance", "BM_GeodesicDistance"), ("geodesicInterpolate", "BM_GeodesicInterpolate"),
           ("pglRotateXW (one cosine and sine, the matrix)", "BM_PglRotateXW")]

# The loops' own cost, per item: what every array row above includes.
LOOPS = [("64 matrices copied", "BM_MatrixLoop"), ("64 entries stored", "BM_ScalarLoop"),
         ("1024 points copied", "BM_PointLoop/1024")]

SCALE_ONLY = ["BM_EigenInverseClosed", "BM_GlmInverseClosed"]

# The library's own functions (ORVIK_PORTABLE_MATH) over the C library's, in the same binary: (label, own, std).
OWN_MATH = [("acos, arguments in [0, 1]", "BM_AcosOwn", "BM_AcosStd"),
            ("cos, a few turns", "BM_CosOwn", "BM_CosStd"),
            ("sin, a few turns", "BM_SinOwn", "BM_SinStd"),
            ("cos, arguments 1e10 to 1e300", "BM_CosHugeOwn", "BM_CosHugeStd"),
            ("x^(-1/4), as normalizeDet meets it", "BM_InvQuarterRootOwn", "BM_InvQuarterRootStd"),
            ("pglRotateZ's work (one cos and sin, the matrix)", "BM_RotateZWithOwn", "BM_RotateZWithStd")]
# The library as built with the option over the library as built without it.
OWN_MATH_BUILT = [("pglRotateZ", "BM_PglRotateZ"), ("fsDistanceBatch, 1024 points", "BM_FsDistanceBatchMath")]


def own_math_lines(med, own_med):
    lines = ["", "The library's own arc cosine, cosine, sine and power (`ORVIK_PORTABLE_MATH`) over the C library's "
             "(glibc), medians of CPU time (lower is better):", "",
             "| Operation | Compared | Portable -O2 | Native -O3 -march=native |", "|---|---|---|---|"]
    for label, own, std in OWN_MATH:
        cells = []
        for config in ("portable", "native"):
            m = med[config]
            cells.append("%.2f" % (m[own] / m[std]) if own in m and std in m else "n/a")
        lines.append("| %s | own / C library, same binary | %s | %s |" % (label, cells[0], cells[1]))
    if own_med:
        for label, name in OWN_MATH_BUILT:
            cells = []
            for config in ("portable", "native"):
                on, off = own_med.get(config, {}).get(name), med[config].get(name)
                cells.append("%.2f" % (on / off) if on and off else "n/a")
            lines.append("| %s | library built with the option / without, two processes | %s | %s |" % (
                label, cells[0], cells[1]))
    return lines


def motion_lines(per_item):
    lines = ["", "The motions of S³, per call, in products: time over `PGL4::mul`'s (BM_Pgl4Mul) in the same run:", "",
             "| Operation | Portable -O2 | Native -O3 -march=native |", "|---|---|---|"]
    for label, name in MOTIONS:
        cells = []
        for config in ("portable", "native"):
            items = per_item.get(config, {})
            if name in items and "BM_Pgl4Mul" in items:
                cells.append("%.1f (%s)" % (items[name] / items["BM_Pgl4Mul"], fmt_time(items[name])))
            else:
                cells.append("n/a")
        lines.append("| %s | %s | %s |" % (label, cells[0], cells[1]))
    return lines


def medians(path):
    with open(path) as f:
        data = json.load(f)
    res = {}
    for b in data["benchmarks"]:
        if b.get("run_type") == "aggregate" and b.get("aggregate_name") == "median":
            res[b["run_name"]] = b["cpu_time"] * UNIT_NS[b["time_unit"]]
    return res, data.get("context", {})


def ratio(med, project, refs):
    present = [r for r in refs if r in med]
    if project not in med or not present:
        return None, None
    best = min(present, key=lambda r: med[r])
    return med[project] / med[best], best


def loads(context):
    per_process = context.get("load_avg_per_process") or [context.get("load_avg")]
    return ", ".join("[%s]" % ", ".join("%.2f" % x for x in l) if l else "?" for l in per_process)


def fmt_time(ns):
    if ns < 10:
        return "%.2f ns" % ns
    if ns >= 1e6:
        return "%.2f ms" % (ns / 1e6)
    if ns >= 1e3:
        return "%.2f µs" % (ns / 1e3)
    return "%.1f ns" % ns


def main():
    portable_path, native_path, out_dir = sys.argv[1:4]
    med = {}
    ctx = {}
    med["portable"], ctx["portable"] = medians(portable_path)
    med["native"], ctx["native"] = medians(native_path)
    own_med = {}
    if len(sys.argv) > 5:
        own_med["portable"], _ = medians(sys.argv[4])
        own_med["native"], _ = medians(sys.argv[5])

    per_item = {}
    for config in ("portable", "native"):
        with open(portable_path if config == "portable" else native_path) as f:
            for b in json.load(f)["benchmarks"]:
                if b.get("aggregate_name") == "median" and b.get("items_per_second"):
                    per_item.setdefault(config, {})[b["run_name"]] = 1e9 / b["items_per_second"]
    lines = []
    lines.append("| Operation | Compared with | Portable -O2 | Target | Native -O3 -march=native | Target |")
    lines.append("|---|---|---|---|---|---|")
    chart = []
    for label, project, refs, t_port, t_nat, note in ROWS:
        cells = []
        values = []
        for config, target in (("portable", t_port), ("native", t_nat)):
            r, best = ratio(med[config], project, refs)
            values.append(r)
            target_cell = "≤ %.2f" % target if target else "none"
            if r is None:
                cells += ["n/a", target_cell]
                continue
            ok = "" if target is None else "met" if r <= target else "**missed**"
            best_name = best.replace("BM_", "").split("/")[0]
            items = per_item.get(config, {})
            if project in items and best in items:
                # Per item (a product, a point), as a caller counts its work.
                shown = (fmt_time(items[project]) + "/item", fmt_time(items[best]) + "/item")
            else:
                shown = (fmt_time(med[config][project]), fmt_time(med[config][best]))
            cells += ["%.2f (%s vs %s %s) %s" % (r, shown[0], best_name, shown[1], ok), target_cell]
        if "Copy" in refs[0]:
            # Time over copy time; its inverse is the share of copy bandwidth.
            shares = ["%.0f %%" % (100 / v) if v else "n/a" for v in values]
            note = "%s; bandwidth %s of copy (portable, native), target ≥ 90 %%" % (note, " / ".join(shares))
        lines.append("| %s | %s | %s | %s | %s | %s |" % (label, note, cells[0], cells[1], cells[2], cells[3]))
        if t_port is not None:
            chart.append((label, values[0], values[1], t_port, t_nat))

    scale = []
    for config in ("portable", "native"):
        parts = ["%s %s" % (n.replace("BM_", ""), fmt_time(med[config][n])) for n in SCALE_ONLY if n in med[config]]
        parts.append("Pgl4Inverse %s" % fmt_time(med[config].get("BM_Pgl4Inverse", float("nan"))))
        scale.append("%s: %s" % (config, ", ".join(parts)))

    c = ctx["portable"]
    try:
        cxx = subprocess.run(["g++", "--version"], capture_output=True, text=True).stdout.splitlines()[0]
    except OSError:
        cxx = "g++"
    header = [
        "# Measured performance",
        "",
        "Ratios of median CPU times (lower is better): for each benchmark the median of five repetitions in random "
        "order within one process, and of those the median over %s processes of the same binary; library over the best peer " % c.get("processes", 1) +
        "(Eigen 3.4, glm 0.9.9, same double-precision operations on the same data, same binary), or over the "
        "faster of memcpy and a copy with non-temporal stores of the same number of bytes for the out-of-cache rows. "
        "Matrix rows loop over 64 distinct matrices per iteration, point rows over 1024 points; per-item times.",
        "",
        "Machine: %s, %s CPUs at %s MHz (as reported), %s; %s. Run %s; load average at the start of each process %s (portable), %s (native)." % (
            platform.processor() or platform.machine(), c.get("num_cpus"), c.get("mhz_per_cpu"),
            platform.platform(), cxx, c.get("date"), loads(c), loads(ctx["native"])),
        "Command: `tools/bench/run.sh` (builds build/bench-portable and build/bench-native, runs "
        "`orvik_bench --benchmark_repetitions=5 --benchmark_enable_random_interleaving=true --benchmark_report_aggregates_only=true --benchmark_format=json` "
        "in each of the processes, merged by tools/bench/merge_processes.py).",
        "",
    ]
    loops = []
    for config in ("portable", "native"):
        parts = ["%s %.2f ns" % (what, per_item.get(config, {})[name]) for what, name in LOOPS
                 if name in per_item.get(config, {})]
        loops.append("%s: %s" % (config, ", ".join(parts)))
    footer = ["", "The loop's own cost per item (the same loop copying its operand; included in every array row): " +
              "; ".join(loops) + "."]
    footer += ["", "Closed-form inverses, a different algorithm shown for scale only: " + "; ".join(scale) + "."]
    footer += motion_lines(per_item)
    footer += own_math_lines(med, own_med) + [""]
    with open(os.path.join(out_dir, "ratios.md"), "w") as f:
        f.write("\n".join(header + lines + footer))

    # Chart: time over the best peer's (1 = parity), the targets as marks.
    dat = os.path.join(out_dir, "ratios.dat")
    with open(dat, "w") as f:
        for i, (label, p, n, tp, tn) in enumerate(chart):
            f.write('%d "%s" %s %s %.4f %.4f\n' % (i, label.replace(", ", "\\n"), "%.4f" % p if p else "NaN",
                                                  "%.4f" % n if n else "NaN", tp, tn))
    png = os.path.join(out_dir, "ratios.png")
    script = """
set terminal pngcairo size 1400,650 font ",10"
set output '%s'
set title "orvik: time over the best peer's (Eigen 3.4, glm 0.9.9; a copy for 4M points), 1 = parity, lower is better; medians of 5 repetitions and of %d processes"
set style fill solid 0.8 border -1
set boxwidth 0.36
set yrange [0:*]
set grid ytics
set ylabel "time / best peer's time"
set xtics rotate by -25 left
set key top left
set arrow from graph 0, first 1 to graph 1, first 1 nohead lw 2 lc rgb "#cc0000"
plot '%s' using ($1-0.19):3:xtic(2) with boxes lc rgb "#4477aa" title "portable -O2 (run-time AVX2 / AVX-512 dispatch)", \\
     '' using ($1+0.19):4 with boxes lc rgb "#ee7733" title "native -O3 -march=native", \\
     '' using ($1-0.19):5 with points pt 7 ps 1.2 lc rgb "#000000" title "target", \\
     '' using ($1+0.19):6 with points pt 7 ps 1.2 lc rgb "#000000" notitle
""" % (png, ctx["portable"].get("processes", 1), dat)
    subprocess.run(["gnuplot"], input=script, text=True, check=True)
    os.remove(dat)
    print("\n".join(header + lines + footer))


if __name__ == "__main__":
    main()
