"""The batches on NumPy arrays: the same bits as one call per element,
results written into the caller's arrays without copies, and every array
the library cannot read as it is refused with the expected shape named."""

import math
import sys
import threading

import numpy as np
import pytest

import orvik
from orvik import GeodesicState, HomVec4, PGL4

from arrays import misaligned, read_only, same_bits, with_specials

M = orvik.pglTranslate(1, 2, 3) @ orvik.pglRotateXW(0.7) @ orvik.pglScale(2, 0.5, 3)


def points(n: int, seed: int = 7) -> np.ndarray:
    """Random points with the special rows the library defines results for."""
    return with_specials(np.random.default_rng(seed).normal(scale=10.0, size=(n, 4)),
                         [[math.nan, 1, 0, 1], [math.inf, 1, 0, 1], [0, 0, 0, 0], [-0.0, 0, 0, -1e-300],
                          [1e300, 1e300, 0, 1]])


@pytest.mark.parametrize("n", [0, 1, 3, 67, 1000])
def test_batches_give_the_bits_of_one_call_per_element(n: int) -> None:
    a = points(n)
    ref = HomVec4(0.3, -1, 2, 0.5)
    each = [HomVec4(row) for row in a]
    applied = orvik.applyBatch(M, a)
    assert applied.shape == (n, 4) and applied.dtype == np.float64
    assert same_bits(applied, np.array([list(M @ p) for p in each]).reshape(n, 4))
    assert same_bits(orvik.cpuPGLActionBatch(M, a), applied)
    dist = orvik.fsDistanceBatch(a, ref)
    assert same_bits(dist, np.array([orvik.fsDistance(p, ref) for p in each]).reshape(n))
    assert same_bits(orvik.cpuFSDistanceBatch(a, ref), dist)
    mats = np.ascontiguousarray(np.tile(a, (1, 4)))
    assert same_bits(orvik.detBatch(mats), np.array([PGL4(row).det() for row in mats]).reshape(n))
    gpu = orvik.batchToGpu(a)
    assert gpu.dtype == np.float32 and gpu.shape == (n, 4)
    expected = np.array([orvik.homVec4ToGpu(p) for p in each], dtype=np.float32).reshape(n, 4)
    # f32 to f64 is exact, so the comparison in f64 is one of the f32 bits.
    assert same_bits(gpu.astype(np.float64), expected.astype(np.float64))


def matrices(n: int, seed: int) -> np.ndarray:
    """n matrices as rows of 16, the special values of points() among them."""
    return np.ascontiguousarray(points(4 * n, seed).reshape(n, 16))


@pytest.mark.parametrize("n", [0, 1, 3, 67])
def test_products_give_the_bits_of_one_mul_per_row(n: int) -> None:
    a, b = matrices(n, 21), matrices(n, 22)
    pairs = orvik.mulBatch(a, b)
    assert pairs.shape == (n, 16) and pairs.dtype == np.float64
    assert same_bits(pairs, np.array([PGL4.mul(PGL4(x), PGL4(y)).data for x, y in zip(a, b)]).reshape(n, 16))
    children = orvik.mulBatch(M, b)
    assert same_bits(children, np.array([(M @ PGL4(y)).data for y in b]).reshape(n, 16))
    # The parent form is the pair form with the parent repeated, not its transpose or the other order.
    assert same_bits(children, orvik.mulBatch(np.tile(M.data, (n, 1)), b))


def test_products_take_the_shortest_length() -> None:
    a, b = matrices(6, 23), matrices(4, 24)
    assert same_bits(orvik.mulBatch(a, b), orvik.mulBatch(a[:4], b))
    long_out = np.full((9, 16), 7.0)
    assert orvik.mulBatch(a, b, out=long_out) is long_out
    assert same_bits(long_out[:4], orvik.mulBatch(a[:4], b)) and np.all(long_out[4:] == 7.0)
    short_out = np.full((2, 16), 7.0)
    orvik.mulBatch(M, a, short_out)
    assert same_bits(short_out, orvik.mulBatch(M, a[:2]))


@pytest.mark.parametrize("shift", [0, 1, -1])
@pytest.mark.parametrize("shared", ["a", "b", "both"])
def test_products_over_their_own_factors_give_the_loop_result(shift: int, shared: str) -> None:
    """out over a factor, on the same rows or one row off: what a loop in
    ascending order leaves there, replayed one product at a time."""
    n = 20
    buf = matrices(n + 1, 25)
    other = matrices(n, 26)
    replay = buf.copy()
    src = slice(max(0, -shift), n + max(0, -shift))
    dst = slice(max(0, shift), n + max(0, shift))
    a = buf[src] if shared in ("a", "both") else other
    b = buf[src] if shared in ("b", "both") else other
    orvik.mulBatch(a, b, buf[dst])
    for i in range(n):
        x = replay[src][i] if shared in ("a", "both") else other[i]
        y = replay[src][i] if shared in ("b", "both") else other[i]
        replay[dst][i] = PGL4.mul(PGL4(x), PGL4(y)).data
    assert same_bits(buf, replay)
    # The parent form over its children.
    buf = matrices(n + 1, 27)
    replay = buf.copy()
    orvik.mulBatch(M, buf[src], buf[dst])
    for i in range(n):
        replay[dst][i] = (M @ PGL4(replay[src][i])).data
    assert same_bits(buf, replay)


MATS = matrices(3, 28)
BAD_PRODUCTS = [
    ("a float32", lambda: orvik.mulBatch(np.zeros((3, 16), np.float32), MATS), TypeError,
     "mulBatch: a must be a C-contiguous float64 NumPy array of shape (n, 16); got a float32 array of shape (3, 16)"),
    ("a a list", lambda: orvik.mulBatch(MATS.tolist(), MATS), TypeError, "mulBatch: a must be"),
    ("b (n, 4, 4)", lambda: orvik.mulBatch(MATS, MATS.reshape(3, 4, 4)), ValueError,
     "mulBatch: b must be a C-contiguous float64 NumPy array of shape (n, 16); got a float64 array of shape (3, 4, 4)"),
    ("b Fortran order", lambda: orvik.mulBatch(MATS, np.asfortranarray(MATS)), ValueError, "not C-contiguous"),
    ("out read-only", lambda: orvik.mulBatch(MATS, MATS, read_only(np.zeros((3, 16)))), ValueError,
     "mulBatch: out is read-only"),
    ("out misaligned", lambda: orvik.mulBatch(MATS, MATS, misaligned((3, 16), np.float64, 4)), ValueError,
     "mulBatch: out must be a C-contiguous float64 NumPy array of shape (n, 16); got a float64 array of shape (3, 16) "
     "(its data is not aligned to 8 bytes)"),
    ("children float32", lambda: orvik.mulBatch(M, np.zeros((3, 16), np.float32)), TypeError,
     "mulBatch: children must be a C-contiguous float64 NumPy array of shape (n, 16)"),
    ("children every other row", lambda: orvik.mulBatch(M, MATS[::2]), ValueError, "not C-contiguous"),
    ("parent's out (n, 4)", lambda: orvik.mulBatch(M, MATS, np.zeros((3, 4))), ValueError,
     "mulBatch: out must be a C-contiguous float64 NumPy array of shape (n, 16)"),
    ("parent's out read-only", lambda: orvik.mulBatch(M, MATS, read_only(np.zeros((3, 16)))), ValueError,
     "mulBatch: out is read-only"),
]


@pytest.mark.parametrize("what, call, error, words", BAD_PRODUCTS, ids=[r[0] for r in BAD_PRODUCTS])
def test_products_refuse_what_they_cannot_read(what, call, error, words) -> None:
    with pytest.raises(error) as e:
        call()
    assert words in str(e.value), str(e.value)


def test_outputs_are_written_in_place_and_returned() -> None:
    a = points(50)
    before = a.copy()
    out = np.full((50, 4), -1.0)
    assert orvik.applyBatch(M, a, out) is out
    assert same_bits(out, orvik.applyBatch(M, a)) and same_bits(a, before)
    d = np.empty(50)
    assert orvik.fsDistanceBatch(a, HomVec4(1, 0, 0, 0), out=d) is d
    g = np.empty((50, 4), dtype=np.float32)
    assert orvik.batchToGpu(a, g) is g
    # A view into a larger array is written where it lies.
    big = np.zeros((60, 4))
    orvik.applyBatch(M, a, big[5:55])
    assert same_bits(big[5:55], out) and not big[:5].any() and not big[55:].any()


def test_read_only_inputs_are_read_in_place() -> None:
    a = points(20)
    frozen = read_only(a.copy())
    assert same_bits(orvik.applyBatch(M, frozen), orvik.applyBatch(M, a))
    assert same_bits(orvik.detBatch(read_only(np.tile(a, (1, 4)))), orvik.detBatch(np.tile(a, (1, 4))))


def test_lengths_follow_the_shorter_array() -> None:
    a = points(10)
    long_out = np.full((12, 4), 7.0)
    orvik.applyBatch(M, a, long_out)
    assert same_bits(long_out[:10], orvik.applyBatch(M, a)) and np.all(long_out[10:] == 7.0)
    short_out = np.full(4, 7.0)
    orvik.fsDistanceBatch(a, HomVec4(0, 0, 0, 1), short_out)
    assert same_bits(short_out, orvik.fsDistanceBatch(a[:4], HomVec4(0, 0, 0, 1)))


GOOD = points(8)
BAD_INPUTS = [
    ("list", GOOD.tolist(), TypeError, "got a list"),
    ("None", None, TypeError, "got a NoneType"),
    ("float32", np.zeros((8, 4), np.float32), TypeError, "got a float32 array of shape (8, 4)"),
    ("int64", np.arange(32).reshape(8, 4), TypeError, "got a int64 array"),
    ("big-endian float64", GOOD.astype(">f8"), TypeError, "got a >f8 array of shape (8, 4)"),
    ("broadcast row", np.broadcast_to(GOOD[0], (8, 4)), ValueError, "not C-contiguous"),
    ("three columns", np.zeros((8, 3)), ValueError, "got a float64 array of shape (8, 3)"),
    ("flat", np.zeros(32), ValueError, "shape (32,)"),
    ("three dimensions", np.zeros((2, 4, 4)), ValueError, "shape (2, 4, 4)"),
    ("Fortran order", np.asfortranarray(GOOD), ValueError, "not C-contiguous"),
    ("every other row", GOOD[::2], ValueError, "not C-contiguous"),
    ("misaligned", misaligned((8, 4), np.float64, 4), ValueError, "not aligned to 8 bytes"),
]


@pytest.mark.parametrize("what, arg, error, words", BAD_INPUTS, ids=[r[0] for r in BAD_INPUTS])
def test_inputs_that_would_need_a_copy_are_refused(what, arg, error, words) -> None:
    calls = [
        (lambda: orvik.applyBatch(M, arg), "applyBatch: points must be a C-contiguous float64 NumPy array of shape (n, 4)"),
        (lambda: orvik.fsDistanceBatch(arg, HomVec4(0, 0, 0, 1)), "fsDistanceBatch: positions must be a C-contiguous float64"),
        (lambda: orvik.batchToGpu(arg), "batchToGpu: points must be a C-contiguous float64"),
    ]
    for call, prefix in calls:
        with pytest.raises(error) as e:
            call()
        assert str(e.value).startswith(prefix) and words in str(e.value), str(e.value)


BAD_OUTPUTS = [
    ("applyBatch float32", lambda: orvik.applyBatch(M, GOOD, np.zeros((8, 4), np.float32)), TypeError,
     "applyBatch: out must be a C-contiguous float64 NumPy array of shape (n, 4)"),
    ("applyBatch list", lambda: orvik.applyBatch(M, GOOD, [[0.0] * 4] * 8), TypeError, "got a list"),
    ("applyBatch read-only", lambda: orvik.applyBatch(M, GOOD, read_only(np.zeros((8, 4)))), ValueError,
     "applyBatch: out is read-only"),
    ("fsDistanceBatch two-dimensional", lambda: orvik.fsDistanceBatch(GOOD, HomVec4(0, 0, 0, 1), np.zeros((8, 1))),
     ValueError, "out must be a C-contiguous float64 NumPy array of shape (n,)"),
    ("detBatch (n, 4, 4)", lambda: orvik.detBatch(np.zeros((3, 4, 4))), ValueError,
     "detBatch: matrices must be a C-contiguous float64 NumPy array of shape (n, 16)"),
    ("detBatch read-only", lambda: orvik.detBatch(np.zeros((3, 16)), read_only(np.zeros(3))), ValueError,
     "detBatch: out is read-only"),
    ("batchToGpu float64", lambda: orvik.batchToGpu(GOOD, np.zeros((8, 4))), TypeError,
     "batchToGpu: out must be a C-contiguous float32 NumPy array of shape (n, 4)"),
    ("batchToGpu off the 16-byte grid", lambda: orvik.batchToGpu(GOOD, misaligned((8, 4), np.float32, 4)),
     ValueError, "not aligned to 16 bytes"),
    # A point argument takes four numbers; three are no point.
    ("reference of three numbers", lambda: orvik.fsDistanceBatch(GOOD, [0, 0, 1]), TypeError,
     "incompatible function arguments"),
]


@pytest.mark.parametrize("what, call, error, words", BAD_OUTPUTS, ids=[r[0] for r in BAD_OUTPUTS])
def test_bad_outputs_are_refused(what, call, error, words) -> None:
    with pytest.raises(error) as e:
        call()
    assert words in str(e.value)


F64 = np.float64
CAMERA = orvik.CameraVertex.dtype
# Every batch of the package with each of its array arguments, inputs and
# outputs: (batch, call taking the arrays by name, {name: (shape, dtype)}).
EVERY_BATCH = [
    ("applyBatch", lambda points, out: orvik.applyBatch(M, points, out), {"points": ((8, 4), F64), "out": ((8, 4), F64)}),
    ("fsDistanceBatch", lambda positions, out: orvik.fsDistanceBatch(positions, HomVec4(0, 0, 0, 1), out),
     {"positions": ((8, 4), F64), "out": ((8,), F64)}),
    ("detBatch", lambda matrices, out: orvik.detBatch(matrices, out), {"matrices": ((8, 16), F64), "out": ((8,), F64)}),
    ("mulBatch", lambda a, b, out: orvik.mulBatch(a, b, out),
     {"a": ((8, 16), F64), "b": ((8, 16), F64), "out": ((8, 16), F64)}),
    ("mulBatch", lambda children, out: orvik.mulBatch(M, children, out),
     {"children": ((8, 16), F64), "out": ((8, 16), F64)}),
    ("cpuPGLActionBatch", lambda points, out: orvik.cpuPGLActionBatch(M, points, out),
     {"points": ((8, 4), F64), "out": ((8, 4), F64)}),
    ("cpuFSDistanceBatch", lambda positions, out: orvik.cpuFSDistanceBatch(positions, HomVec4(0, 0, 0, 1), out),
     {"positions": ((8, 4), F64), "out": ((8,), F64)}),
    ("cpuGeodesicRk4Batch", lambda states, out: orvik.cpuGeodesicRk4Batch(0.1, states, out),
     {"states": ((8, 8), F64), "out": ((8, 8), F64)}),
    ("cpuIdempotentNewtonBatch", lambda matrices, out: orvik.cpuIdempotentNewtonBatch(matrices, out),
     {"matrices": ((8, 16), F64), "out": ((8, 16), F64)}),
    ("cpuS3CameraVertexBatch", lambda points, out: orvik.cpuS3CameraVertexBatch(M, M, points, out),
     {"points": ((8, 4), F64), "out": ((8,), CAMERA)}),
    ("batchToGpu", lambda points, out: orvik.batchToGpu(points, out), {"points": ((8, 4), F64), "out": ((8, 4), np.float32)}),
]


def every_other_row(shape: tuple[int, ...], dtype: np.dtype) -> np.ndarray:
    """Rows 0, 2, 4, ... of an array twice as long: a view whose rows are apart."""
    return np.zeros((2 * shape[0],) + shape[1:], dtype)[::2]


def fortran_order(shape: tuple[int, ...], dtype: np.dtype) -> np.ndarray:
    return np.asfortranarray(np.zeros(shape, dtype))


LAYOUT_CASES = [
    pytest.param(batch, call, args, name, layout, id=f"{batch} {name} {layout.__name__}")
    for batch, call, args in EVERY_BATCH
    for name in args
    for layout in (every_other_row, fortran_order)
    # A one-dimensional array in Fortran order is C-contiguous as well.
    if layout is every_other_row or len(args[name][0]) > 1
]


@pytest.mark.parametrize("batch, call, args, name, layout", LAYOUT_CASES)
def test_every_batch_refuses_arrays_whose_rows_are_not_adjacent(batch, call, args, name, layout) -> None:
    """A batch reads and writes its arrays as n rows one after the other; a
    view of every other row, or a Fortran-order array, would have it read or
    write the wrong elements, so each array argument is checked."""
    arrays = {k: np.zeros(shape, dtype) for k, (shape, dtype) in args.items()}
    arrays[name] = layout(*args[name])
    with pytest.raises(ValueError) as e:
        call(**arrays)
    message = str(e.value)
    assert message.startswith(f"{batch}: {name} must be a C-contiguous") and "(not C-contiguous)" in message, message


def test_gpu_conversion_refuses_to_overwrite_its_input() -> None:
    buf = np.zeros(64, dtype=np.float64)
    src = buf[:32].reshape(8, 4)
    dst = buf.view(np.float32)[32:64].reshape(8, 4)  # bytes 128..255: inside src
    with pytest.raises(ValueError, match="out overlaps points"):
        orvik.batchToGpu(src, dst)


@pytest.mark.parametrize("shift", [0, 1, -1])
def test_overlapping_points_give_the_element_by_element_result(shift: int) -> None:
    """out may share storage with the input: the result is what a loop in
    ascending order leaves there, here replayed one element at a time."""
    n = 40
    buf = np.random.default_rng(5).normal(size=(n + 1, 4))
    replay = buf.copy()
    src = slice(max(0, -shift), n + max(0, -shift))
    dst = slice(max(0, shift), n + max(0, shift))
    orvik.applyBatch(M, buf[src], buf[dst])
    for i in range(n):
        replay[dst][i] = list(M @ HomVec4(replay[src][i]))
    assert same_bits(buf, replay)


@pytest.mark.parametrize("offset", [0, 3, 37])
def test_scalar_outputs_inside_their_input(offset: int) -> None:
    """Distances and determinants written over the doubles of their own
    input, from `offset` doubles in: again what the loop leaves."""
    n = 24
    ref = HomVec4(1, -2, 0.5, 3)
    buf = np.random.default_rng(9).normal(size=4 * n + offset)
    replay = buf.copy()
    orvik.fsDistanceBatch(buf[: 4 * n].reshape(n, 4), ref, buf[offset: offset + n])
    for i in range(n):
        replay[offset + i] = orvik.fsDistance(HomVec4(replay[4 * i: 4 * i + 4]), ref)
    assert same_bits(buf, replay)

    m = n // 4
    buf = np.random.default_rng(10).normal(size=16 * m + offset)
    replay = buf.copy()
    orvik.detBatch(buf[: 16 * m].reshape(m, 16), buf[offset: offset + m])
    for i in range(m):
        replay[offset + i] = PGL4(replay[16 * i: 16 * i + 16]).det()
    assert same_bits(buf, replay)


def test_four_threads_on_disjoint_outputs() -> None:
    """The GIL is released around each batch: four threads fill their own
    quarter of one output array, and together give what one call gives."""
    a = points(400_000, seed=11)
    out = np.full_like(a, np.nan)
    dist = np.full(len(a), np.nan)
    ref = HomVec4(1, 2, 3, 4)
    quarters = np.array_split(np.arange(len(a)), 4)
    errors: list[BaseException] = []

    def work(rows: np.ndarray) -> None:
        try:
            for _ in range(3):
                orvik.applyBatch(M, a[rows[0]:rows[-1] + 1], out[rows[0]:rows[-1] + 1])
                orvik.fsDistanceBatch(a[rows[0]:rows[-1] + 1], ref, dist[rows[0]:rows[-1] + 1])
        except BaseException as e:  # pragma: no cover - reported below
            errors.append(e)

    threads = [threading.Thread(target=work, args=(q,)) for q in quarters]
    for t in threads:
        t.start()
    for t in threads:
        t.join()
    assert errors == []
    assert same_bits(out, orvik.applyBatch(M, a))
    assert same_bits(dist, orvik.fsDistanceBatch(a, ref))


RELEASING = [
    ("applyBatch", lambda a: orvik.applyBatch(M, a)),
    ("fsDistanceBatch", lambda a: orvik.fsDistanceBatch(a, HomVec4(0, 0, 0, 1))),
    ("detBatch", lambda a: orvik.detBatch(a.reshape(-1, 16))),
    ("cpuPGLActionBatch", lambda a: orvik.cpuPGLActionBatch(M, a)),
    ("cpuFSDistanceBatch", lambda a: orvik.cpuFSDistanceBatch(a, HomVec4(0, 0, 0, 1))),
    ("batchToGpu", lambda a: orvik.batchToGpu(a)),
    ("cpuGeodesicRk4Batch", lambda a: orvik.cpuGeodesicRk4Batch(0.01, a.reshape(-1, 8))),
    ("cpuIdempotentNewtonBatch", lambda a: orvik.cpuIdempotentNewtonBatch(a.reshape(-1, 16))),
    ("mulBatch", lambda a: orvik.mulBatch(a.reshape(-1, 16), a.reshape(-1, 16))),
    ("mulBatch with a parent", lambda a: orvik.mulBatch(M, a.reshape(-1, 16))),
    ("cpuS3CameraVertexBatch", lambda a: orvik.cpuS3CameraVertexBatch(M, M, a)),
]


@pytest.mark.parametrize("name, call", RELEASING, ids=[r[0] for r in RELEASING])
def test_each_batch_releases_the_gil(name, call) -> None:
    """With a switch interval far longer than the test, the main thread gets
    the GIL from a worker only when the worker gives it up. Waiting in
    start(), it runs again while the worker is still in its loop of batches
    only if a batch released the GIL; otherwise the worker finishes first."""
    a = points(100_000)
    rounds = 100
    done: list[int] = []

    def worker() -> None:
        for k in range(rounds):
            call(a)
            done.append(k)

    thread = threading.Thread(target=worker)
    interval = sys.getswitchinterval()
    sys.setswitchinterval(60.0)
    try:
        thread.start()
        seen = len(done)
        thread.join()
    finally:
        sys.setswitchinterval(interval)
    assert seen < rounds and len(done) == rounds


def state_of(row: np.ndarray) -> GeodesicState:
    return GeodesicState(HomVec4(row[:4]), HomVec4(row[4:]))


@pytest.mark.parametrize("n", [0, 1, 3, 67])
def test_shader_step_batches_give_the_bits_of_one_step_per_element(n: int) -> None:
    states = np.ascontiguousarray(points(2 * n, seed=3).reshape(n, 8))
    stepped = orvik.cpuGeodesicRk4Batch(0.125, states)
    assert stepped.shape == (n, 8)
    expected = [[*y.q, *y.v] for y in (orvik.cpuGeodesicRk4Step(state_of(r), 0.125) for r in states)]
    assert same_bits(stepped, np.array(expected).reshape(n, 8))
    mats = np.ascontiguousarray(points(4 * n, seed=4).reshape(n, 16) / 10.0)
    purified = orvik.cpuIdempotentNewtonBatch(mats)
    expected = [orvik.cpuIdempotentNewtonStep(PGL4(r)).data for r in mats]
    assert same_bits(purified, np.array(expected).reshape(n, 16))


def test_shader_steps_do_what_the_shaders_do() -> None:
    # One Runge–Kutta step against the exact flow: an error of order dt⁵,
    # and a step with dt and the state mixed up would be far off.
    y = GeodesicState(HomVec4(0, 0, 0.6, 0.8), HomVec4(0.3, 0, 0.8, -0.6))
    for dt in (0.01, 0.1):
        step, exact = orvik.cpuGeodesicRk4Step(y, dt), orvik.geodesicFlow(y, dt)
        assert 0 < max(abs(a - b) for a, b in zip([*step.q, *step.v], [*exact.q, *exact.v])) < dt ** 5
    # Each eigenvalue λ of a diagonal matrix goes to 3λ² − 2λ³; a projector stays.
    p = orvik.pglScale(0.5, 0.25, 1) @ orvik.pglScale(1, 1, 1)
    d = orvik.cpuIdempotentNewtonStep(p)
    assert [d[k, k] for k in range(4)] == [3 * lam ** 2 - 2 * lam ** 3 for lam in (0.5, 0.25, 1.0, 1.0)]
    projector = PGL4([1.0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 1, 0, 0, 0, 0, 0])
    assert orvik.cpuIdempotentNewtonStep(projector) == projector


def test_shader_step_batches_update_in_place_and_refuse_other_overlaps() -> None:
    states = np.ascontiguousarray(points(8, seed=6).reshape(4, 8))
    expected = orvik.cpuGeodesicRk4Batch(0.5, states)
    assert orvik.cpuGeodesicRk4Batch(0.5, states, out=states) is states
    assert same_bits(states, expected)
    mats = np.ascontiguousarray(points(8, seed=8).reshape(2, 16))
    expected = orvik.cpuIdempotentNewtonBatch(mats)
    orvik.cpuIdempotentNewtonBatch(mats, mats)
    assert same_bits(mats, expected)
    buf = np.zeros(5 * 16)
    with pytest.raises(ValueError, match="cpuGeodesicRk4Batch: out overlaps states"):
        orvik.cpuGeodesicRk4Batch(0.5, buf[:32].reshape(4, 8), buf[8:40].reshape(4, 8))
    with pytest.raises(ValueError, match="cpuIdempotentNewtonBatch: out overlaps matrices"):
        orvik.cpuIdempotentNewtonBatch(buf[:64].reshape(4, 16), buf[16:80].reshape(4, 16))
    # Separate arrays of different lengths: the shorter one decides.
    out = np.full((3, 8), 7.0)
    orvik.cpuGeodesicRk4Batch(0.5, np.ascontiguousarray(points(4, seed=6).reshape(2, 8)), out)
    assert np.all(out[2] == 7.0) and not np.any(out[:2] == 7.0)


@pytest.mark.parametrize("call, error, words", [
    (lambda: orvik.cpuGeodesicRk4Batch(0.1, np.zeros((3, 4))), ValueError,
     "cpuGeodesicRk4Batch: states must be a C-contiguous float64 NumPy array of shape (n, 8)"),
    (lambda: orvik.cpuGeodesicRk4Batch(0.1, np.zeros((3, 8), np.float32)), TypeError, "got a float32 array"),
    (lambda: orvik.cpuGeodesicRk4Batch(0.1, np.zeros((3, 8)), read_only(np.zeros((3, 8)))), ValueError,
     "cpuGeodesicRk4Batch: out is read-only"),
    (lambda: orvik.cpuGeodesicRk4Batch(0.1, np.asfortranarray(np.zeros((3, 8)))), ValueError, "not C-contiguous"),
    (lambda: orvik.cpuIdempotentNewtonBatch(np.zeros((3, 4, 4))), ValueError,
     "cpuIdempotentNewtonBatch: matrices must be a C-contiguous float64 NumPy array of shape (n, 16)"),
    (lambda: orvik.cpuIdempotentNewtonBatch(np.zeros((3, 16)), np.zeros((3, 16), np.float32)), TypeError,
     "cpuIdempotentNewtonBatch: out must be"),
    (lambda: orvik.cpuIdempotentNewtonBatch(misaligned((3, 16), np.float64, 4)), ValueError, "not aligned"),
])
def test_shader_step_batches_refuse_what_they_cannot_read(call, error, words) -> None:
    with pytest.raises(error) as e:
        call()
    assert words in str(e.value)
