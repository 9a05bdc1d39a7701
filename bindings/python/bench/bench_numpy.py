"""Times orvik's batches against NumPy written the obvious way, in one run,
and prints the ratios: NumPy's time over orvik's (above 1: orvik is faster),
with the share of results that agree with orvik's bit for bit.

    /usr/bin/python3 bench/bench_numpy.py            # 10^6 points
    /usr/bin/python3 bench/bench_numpy.py --n 1000   # a quick smoke run

Each row keeps the fastest of several repetitions; both sides write into
preallocated outputs where NumPy allows it, so allocation is not measured.
The per-call rows put one `m @ p` beside the same product written in Python
and beside NumPy's (4, 4) @ (4,).
"""

import argparse
import time
from typing import Callable

import numpy as np

import orvik
from orvik import HomVec4, PGL4


def best(fn: Callable[[], object], repeat: int, number: int = 1) -> float:
    times = []
    for _ in range(repeat):
        t0 = time.perf_counter()
        for _ in range(number):
            fn()
        times.append((time.perf_counter() - t0) / number)
    return min(times)


def same_bits_share(a: np.ndarray, b: np.ndarray) -> float:
    same = (a.view(np.uint64) == b.view(np.uint64)) | (np.isnan(a) & np.isnan(b))
    return float(same.mean())


def main() -> None:
    ap = argparse.ArgumentParser(description=__doc__, formatter_class=argparse.RawDescriptionHelpFormatter)
    ap.add_argument("--n", type=int, default=1_000_000, help="points per batch (default 10^6)")
    ap.add_argument("--repeat", type=int, default=7, help="repetitions; the fastest is kept")
    args = ap.parse_args()
    n, repeat = args.n, args.repeat

    rng = np.random.default_rng(20261216)
    pts = rng.normal(size=(n, 4))
    m = orvik.pglTranslate(1, 2, 3) @ orvik.pglRotateXW(0.7) @ orvik.pglScale(2, 0.5, 3)
    rows = np.array(m.data).reshape(4, 4).T  # m as a row-major NumPy matrix
    ref = HomVec4(0.3, -1.0, 2.0, 0.5)
    ref_np = np.array(list(ref))
    mats = rng.normal(size=(n // 4, 16))

    out4, np4 = np.empty_like(pts), np.empty_like(pts)
    out1, np1 = np.empty(n), np.empty(n)
    outd = np.empty(len(mats))
    out32, np32 = np.empty((n, 4), np.float32), np.empty((n, 4), np.float32)
    mats44 = mats.reshape(-1, 4, 4).transpose(0, 2, 1)  # each matrix [row, col]

    def np_distance() -> np.ndarray:
        dots = np.abs(pts @ ref_np)
        norms = np.linalg.norm(pts, axis=1) * np.linalg.norm(ref_np)
        return np.arccos(np.minimum(dots / norms, 1.0), out=np1)

    cases = [
        ("apply (n, 4)", "pts @ M.T", lambda: np.matmul(pts, rows.T, out=np4),
         lambda: orvik.applyBatch(m, pts, out4), lambda: same_bits_share(np4, out4)),
        ("apply (n, 4)", "einsum", lambda: np.einsum("ij,nj->ni", rows, pts, out=np4),
         lambda: orvik.applyBatch(m, pts, out4), lambda: same_bits_share(np4, out4)),
        ("fsDistance", "arccos(|p.q|/(|p||q|))", np_distance,
         lambda: orvik.fsDistanceBatch(pts, ref, out1), lambda: same_bits_share(np1, out1)),
        ("det (n/4, 16)", "np.linalg.det", lambda: np.linalg.det(mats44),
         lambda: orvik.detBatch(mats, outd), lambda: same_bits_share(np.linalg.det(mats44), outd)),
        ("to f32 (n, 4)", "astype(float32)", lambda: np.copyto(np32, pts, casting="same_kind"),
         lambda: orvik.batchToGpu(pts, out32), lambda: float((np32.view(np.uint32) == out32.view(np.uint32)).mean())),
    ]
    print(f"n = {n}, fastest of {repeat}; ratio = NumPy time / orvik time")
    print(f"{'operation':<16} {'NumPy form':<24} {'NumPy ms':>9} {'orvik ms':>9} {'ratio':>6}  same bits")
    for name, form, np_fn, orvik_fn, agree in cases:
        t_np, t_or = best(np_fn, repeat), best(orvik_fn, repeat)
        print(f"{name:<16} {form:<24} {t_np * 1e3:9.2f} {t_or * 1e3:9.2f} {t_np / t_or:6.2f}  {agree() * 100:5.1f} %")

    # One call at a time.
    p = HomVec4(1.0, 2.0, 3.0, 1.0)
    data = list(m.data)
    vec = np.array([1.0, 2.0, 3.0, 1.0])

    def python_apply(d: list[float], v: tuple[float, float, float, float]) -> tuple[float, ...]:
        return tuple(((d[r] * v[0] + d[4 + r] * v[1]) + d[8 + r] * v[2]) + d[12 + r] * v[3] for r in range(4))

    calls = max(1000, min(200_000, n // 5))
    t_orvik = best(lambda: m @ p, repeat, calls)
    t_python = best(lambda: python_apply(data, (1.0, 2.0, 3.0, 1.0)), repeat, calls)
    t_numpy = best(lambda: rows @ vec, repeat, calls)
    print(f"\none apply, per call ({calls} calls): orvik m @ p {t_orvik * 1e9:.0f} ns, "
          f"pure Python {t_python * 1e9:.0f} ns ({t_python / t_orvik:.2f}x), "
          f"NumPy (4, 4) @ (4,) {t_numpy * 1e9:.0f} ns ({t_numpy / t_orvik:.2f}x)")
    t_loop = best(lambda: [m @ HomVec4(r) for r in pts[:1000]], 3)
    print(f"a Python loop of m @ HomVec4(row) over 1000 rows: {t_loop * 1e6:.0f} us, "
          f"applyBatch on the same rows: {best(lambda: orvik.applyBatch(m, pts[:1000]), repeat) * 1e6:.1f} us")


if __name__ == "__main__":
    main()
