"""HomVec4 and PGL4 as Python values: construction, equality, repr,
indexing, the @ operator, and the errors for bad input."""

import copy
import math
import pickle

import numpy as np
import pytest

import orvik
from orvik import HomVec4, PGL4

NAN, INF = math.nan, math.inf
SEQ16 = [float(k) for k in range(16)]


@pytest.mark.parametrize("make, expected", [
    (lambda: HomVec4(1, 2, 3, 4), (1.0, 2.0, 3.0, 4.0)),
    (lambda: HomVec4([1, 2, 3, 4]), (1.0, 2.0, 3.0, 4.0)),
    (lambda: HomVec4((0.5, -0.0, 2.5, 1)), (0.5, -0.0, 2.5, 1.0)),
    (lambda: HomVec4(np.array([1.0, 2.0, 3.0, 4.0])), (1.0, 2.0, 3.0, 4.0)),
    (lambda: HomVec4(np.arange(4, dtype=np.int32)), (0.0, 1.0, 2.0, 3.0)),
    # f32 values widen exactly; 0.1f is not 0.1.
    (lambda: HomVec4(np.array([0.1, 0, 0, 1], dtype=np.float32)), (float(np.float32(0.1)), 0.0, 0.0, 1.0)),
    (lambda: HomVec4.init(1, 2, 3, 4), (1.0, 2.0, 3.0, 4.0)),
    (lambda: HomVec4.fromCartesian(1, 2, 3), (1.0, 2.0, 3.0, 1.0)),
])
def test_point_construction(make, expected) -> None:
    p = make()
    assert tuple(p) == expected
    assert [math.copysign(1, v) for v in p] == [math.copysign(1, v) for v in expected]


@pytest.mark.parametrize("args, error, words", [
    (([1, 2, 3],), ValueError, "HomVec4 takes 4 numbers, got 3"),
    (([1, 2, 3, 4, 5],), ValueError, "got 5"),
    (("1234",), TypeError, "not str"),
    ((b"1234",), TypeError, "not bytes"),
    ((None,), TypeError, "not NoneType"),
    (([1, 2, "3", 4],), TypeError, "element 2 is a str"),
    (([1, 2, None, 4],), TypeError, "element 2 is a NoneType"),
    (([1, 2, 3j, 4],), TypeError, "element 2 is a complex, not a real number"),
    ((np.array([1, 2, 3, 4j]),), TypeError, "dtype complex128"),
    ((np.zeros((2, 2)),), ValueError, "shape (4,)"),
    ((np.zeros(3),), ValueError, "shape (4,)"),
    ((np.array(["a", "b", "c", "d"]),), TypeError, "dtype <U1"),
    ((1, 2, 3), TypeError, ""),
])
def test_point_construction_refuses(args, error, words) -> None:
    with pytest.raises(error) as e:
        HomVec4(*args)
    assert words in str(e.value)


def test_matrix_construction_and_storage_order() -> None:
    rows = [[1, 2, 3, 4], [5, 6, 7, 8], [9, 10, 11, 12], [13, 14, 15, 16]]
    m = PGL4.fromRowMajor(rows)
    assert m == PGL4.fromRowMajor(np.array(rows, dtype=np.float64))
    # Column-major storage: the first four values are column 0.
    assert m.data[:4] == (1.0, 5.0, 9.0, 13.0)
    assert m[0, 1] == 2.0 and m.get(0, 1) == 2.0
    assert PGL4(m.data) == m == PGL4.init(np.array(m.data))
    assert m.transpose() == PGL4([float(v) for row in rows for v in row])
    assert PGL4.identity() == orvik.pglScale(1, 1, 1)


@pytest.mark.parametrize("make, error, words", [
    (lambda: PGL4(SEQ16[:15]), ValueError, "PGL4 takes 16 numbers, got 15"),
    (lambda: PGL4(np.eye(4)), ValueError, "use PGL4.fromRowMajor"),
    (lambda: PGL4("x" * 16), TypeError, "not str"),
    (lambda: PGL4(None), TypeError, "not NoneType"),
    (lambda: PGL4.fromRowMajor([[1, 2, 3, 4]] * 3), ValueError, "got 3 rows"),
    (lambda: PGL4.fromRowMajor([[1, 2, 3]] * 4), ValueError, "got 3"),
    (lambda: PGL4.fromRowMajor(np.eye(3)), ValueError, "shape (4, 4)"),
    (lambda: PGL4.fromRowMajor(SEQ16), ValueError, "got 16 rows"),
    (lambda: PGL4.fromRowMajor([SEQ16[:4]] * 3 + [None]), TypeError, "a row of PGL4.fromRowMajor takes 4 numbers"),
])
def test_matrix_construction_refuses(make, error, words) -> None:
    with pytest.raises(error) as e:
        make()
    assert words in str(e.value)


@pytest.mark.parametrize("value", [
    HomVec4(1, 2, 3, 4),
    HomVec4(0.1, -0.0, 1e-310, 1.7976931348623157e308),
    HomVec4(NAN, INF, -INF, 0),
    orvik.pglRotateXW(0.3),
    PGL4([NAN, INF, -INF, -0.0] * 4),
])
def test_repr_reads_back_and_values_copy(value) -> None:
    text = repr(value)
    back = eval(text, {"HomVec4": HomVec4, "PGL4": PGL4})
    assert repr(back) == text
    for twin in (back, copy.copy(value), copy.deepcopy(value), pickle.loads(pickle.dumps(value))):
        assert type(twin) is type(value) and repr(twin) == text


def test_equality_is_ieee_per_coordinate_and_values_are_unhashable() -> None:
    assert HomVec4(0.0, 1, 2, 3) == HomVec4(-0.0, 1, 2, 3)
    assert HomVec4(NAN, 1, 2, 3) != HomVec4(NAN, 1, 2, 3)
    # The same projective point, different representatives.
    assert HomVec4(1, 2, 3, 4) != HomVec4(2, 4, 6, 8)
    assert HomVec4(1, 2, 3, 4).isSamePoint(HomVec4(-2, -4, -6, -8), 1e-12)
    assert (HomVec4(1, 2, 3, 4) == "HomVec4") is False
    assert PGL4(SEQ16) == PGL4(SEQ16) and PGL4(SEQ16) != PGL4([NAN] + SEQ16[1:])
    for v in (HomVec4(1, 2, 3, 4), PGL4.identity()):
        with pytest.raises(TypeError):
            hash(v)


def test_values_are_mutable_through_index_and_fields() -> None:
    p = HomVec4(1, 2, 3, 4)
    p[0] = 9
    p.w = 7
    p[-2] = 5
    assert tuple(p) == (9.0, 2.0, 5.0, 7.0) and p[-1] == 7.0 and len(p) == 4
    m = PGL4.identity()
    m[0, 3] = 2.5
    m.set(-1, -1, 4.0)
    assert m == PGL4.fromRowMajor([[1, 0, 0, 2.5], [0, 1, 0, 0], [0, 0, 1, 0], [0, 0, 0, 4]])


@pytest.mark.parametrize("action, message", [
    (lambda: HomVec4(1, 2, 3, 4)[4], "orvik_kernel: HomVec4 index out of bounds: index 4 is outside 0..3 (x, y, z, w) of length 4"),
    (lambda: HomVec4(1, 2, 3, 4).__setitem__(7, 1.0), "orvik_kernel: HomVec4 index out of bounds: index 7 is outside 0..3"),
    (lambda: HomVec4(1, 2, 3, 4)[-5], "HomVec4 index -5 out of range for length 4"),
    (lambda: PGL4.identity()[4, 0],
     "orvik_kernel: PGL4 index out of bounds: row 4 is outside 0..3 (column 0): "
     "flat index 4 of length 16 is the entry (row 0, column 1)"),
    (lambda: PGL4.identity().get(0, 4),
     "orvik_kernel: PGL4 index out of bounds: column 4 is outside 0..3 (row 0): flat index 16 of length 16"),
    (lambda: PGL4.identity().set(2, 5, 0.0),
     "orvik_kernel: PGL4 index out of bounds: column 5 is outside 0..3 (row 2): flat index 22 of length 16"),
    (lambda: PGL4.identity().set(2**62, 2**62, 0.0),
     "orvik_kernel: PGL4 index out of bounds: row 4611686018427387904 and column 4611686018427387904 are outside 0..3: "
     "flat index does not fit size_t, length 16"),
    (lambda: PGL4.identity()[-5, 0], "PGL4 index (-5, 0) out of range"),
])
def test_out_of_bounds_is_index_error_with_the_library_report(action, message) -> None:
    with pytest.raises(IndexError) as e:
        action()
    assert message in str(e.value)
    # The interpreter and the module carry on.
    assert HomVec4(1, 2, 3, 4)[3] == 4.0


def test_matmul_is_the_product_and_the_action() -> None:
    t, r = orvik.pglTranslate(1, 2, 3), orvik.pglRotateZ(0.5)
    p = HomVec4(1, 0, 0, 1)
    assert t @ r == PGL4.mul(t, r) and t @ r != r @ t
    # The right factor acts first.
    assert (t @ r) @ p == t @ (r @ p) == t.apply(r.apply(p))
    assert p @ HomVec4(2, 3, 4, 5) == p.dot(HomVec4(2, 3, 4, 5)) == 7.0
    with pytest.raises(TypeError):
        t @ [1, 0, 0, 1]  # type: ignore[operator]
    with pytest.raises(TypeError):
        orvik.fsDistance(p, None)  # type: ignore[arg-type]


def test_non_finite_input_gives_the_library_results() -> None:
    nan_point = HomVec4(NAN, 0, 0, 1)
    assert orvik.fsDistance(nan_point, HomVec4(1, 0, 0, 0)) == 0.0
    assert orvik.fsDistance(HomVec4(0, 0, 0, 0), HomVec4(1, 2, 3, 4)) == 0.0
    assert orvik.sFromW(NAN, 1.0) == 0.0
    assert all(math.isnan(v) for v in orvik.pglPerspective(NAN, 1, 1, 2).data)
    assert all(math.isnan(v) for v in PGL4([INF] + SEQ16[1:]).affineInverse().data)
    assert math.isnan((orvik.pglScale(INF, 1, 1) @ HomVec4(0, 1, 1, 1)).x)
    assert HomVec4(0, 0, 0, 0).normalize() == HomVec4(0, 0, 0, 1)


def test_enumerations() -> None:
    assert HomVec4(0, 5, -3, 1).pickBestCard() == orvik.AffineCard.UY
    assert [orvik.entryPoint(k) for k in (orvik.ComputePipelineKind.fs_distance_batch,
                                          orvik.ComputePipelineKind.idempotent_newton)] == \
        ["fs_distance_batch", "idempotent_newton_step"]
    with pytest.raises(ValueError, match="no ComputePipelineKind"):
        orvik.entryPoint(orvik.ComputePipelineKind(9))


@pytest.mark.parametrize("k", range(4))
@pytest.mark.parametrize("bad", [NAN, INF, -INF])
def test_point_is_finite_looks_at_every_coordinate(k: int, bad: float) -> None:
    p = HomVec4(1e308, -2, 0, -0.0)
    assert p.isFinite()
    p[k] = bad
    assert not p.isFinite()


@pytest.mark.parametrize("k", [0, 7, 15])
@pytest.mark.parametrize("bad", [NAN, INF, -INF])
def test_matrix_is_finite_looks_at_every_entry(k: int, bad: float) -> None:
    data = [1e308] * 16
    assert PGL4(data).isFinite()
    data[k] = bad
    assert not PGL4(data).isFinite()


@pytest.mark.parametrize("m, x, tol, below", [
    (PGL4.identity(), PGL4.identity(), 1e-300, True),
    (PGL4.identity(), PGL4.identity(), 0.0, False),  # strictly below
    (orvik.pglScale(2, 2, 2), PGL4.identity(), 1.0, False),  # residual exactly 1
    (orvik.pglScale(2, 2, 2), PGL4.identity(), 1.0000001, True),
    (orvik.pglScale(2, 4, 8), orvik.pglScale(0.5, 0.25, 0.125), 1e-300, True),
    (PGL4.identity(), PGL4.identity(), NAN, False),
    (PGL4.identity(), PGL4([NAN] * 16), 1e300, False),
])
def test_inverse_residual_below(m: PGL4, x: PGL4, tol: float, below: bool) -> None:
    assert m.inverseResidualBelow(x, tol) is below
