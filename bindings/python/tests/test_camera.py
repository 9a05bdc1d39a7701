"""The camera vertex shader's CPU version: one vertex as a CameraVertex, an
array of them in the C++ struct's own layout, and the checks of that array."""

import ctypes
import math

import numpy as np
import pytest

import orvik
from orvik import AffineCard, CameraVertex, HomVec4, PGL4

from arrays import misaligned, read_only, same_bits, with_specials

VIEW = orvik.pglLookAt(HomVec4(0.1, -0.2, 0.3, 0.9), HomVec4(0, 0, -1, 0.2), HomVec4(0, 1, 0, 0.1))
PROJECTION = orvik.pglPerspective(1.2, 1.5, 0.01, 100)


class CLayout(ctypes.Structure):
    """The struct as the platform's C compiler lays it out, field for field."""

    _fields_ = [("clip_position", ctypes.c_double * 4), ("eye_position", ctypes.c_double * 4),
                ("card", ctypes.c_uint8)]


def points(n: int, seed: int) -> np.ndarray:
    return with_specials(np.random.default_rng(seed).normal(size=(n, 4)),
                         [[0, 0, 0, 0], [math.nan, 1, 0, 1], [math.inf, 0, 0, 1], [0.1, 0, -0.85, 0.5],
                          [-0.1, 0, 0.85, -0.5]])


def row(v: HomVec4) -> np.ndarray:
    return np.array(list(v))


def test_dtype_is_the_c_layout_of_the_struct() -> None:
    dt = CameraVertex.dtype
    assert dt.names == tuple(name for name, _ in CLayout._fields_)
    assert all(hasattr(CameraVertex, name) for name in dt.names)
    assert [dt.fields[name][1] for name in dt.names] == [getattr(CLayout, name).offset for name in dt.names]
    assert (dt.itemsize, dt.alignment) == (ctypes.sizeof(CLayout), ctypes.alignment(CLayout)) == (72, 8)
    assert dt.fields["clip_position"][0] == dt.fields["eye_position"][0] == np.dtype((np.float64, 4))
    assert dt.fields["card"][0] == np.uint8 and dt.isalignedstruct
    assert CameraVertex.dtype is dt


@pytest.mark.parametrize("n", [0, 1, 5, 67])
def test_each_vertex_is_two_products_and_the_chart_of_the_eye(n: int) -> None:
    """Against the bound operations: eye = view·p, clip = projection·eye (not
    (projection·view)·p), card = eye.pickBestCard(); the batch's rows, read
    through the dtype, are the single calls' values bit for bit."""
    pts = points(n, 31)
    out = np.empty(n, dtype=CameraVertex.dtype)
    out.view(np.uint8)[:] = 0xA5  # so that a field the batch does not write shows
    assert orvik.cpuS3CameraVertexBatch(VIEW, PROJECTION, pts, out) is out
    allocated = orvik.cpuS3CameraVertexBatch(VIEW, PROJECTION, pts)
    assert allocated.dtype == CameraVertex.dtype and allocated.shape == (n,)
    for field in ("clip_position", "eye_position"):
        assert same_bits(allocated[field], out[field])
    assert np.array_equal(allocated["card"], out["card"])
    for i, p in enumerate(pts):
        eye = VIEW @ HomVec4(p)
        one = orvik.cpuS3CameraVertex(VIEW, PROJECTION, HomVec4(p))
        assert same_bits(row(one.eye_position), row(eye))
        assert same_bits(row(one.clip_position), row(PROJECTION @ eye))
        assert one.card == eye.pickBestCard()
        assert same_bits(out["eye_position"][i], row(eye)) and same_bits(out["clip_position"][i], row(PROJECTION @ eye))
        assert out["card"][i] == one.card.value


# The cyclic shift eye = (w, x, y, z) and a projection of distinct small
# integers: a swapped or transposed factor gives other integers.
SHIFT = PGL4.fromRowMajor([[0, 0, 0, 1], [1, 0, 0, 0], [0, 1, 0, 0], [0, 0, 1, 0]])
SMALL = PGL4.fromRowMajor([[2, 0, 0, 0], [0, 3, 0, 0], [0, 0, 1, 1], [0, 0, -1, 0]])
EXACT = [
    ("(1, 2, 3, 4)", (1, 2, 3, 4), (4, 1, 2, 3), (8, 3, 5, -2), AffineCard.UX),
    ("its antipode", (-1, -2, -3, -4), (-4, -1, -2, -3), (-8, -3, -5, 2), AffineCard.UX),
    ("largest w after the view", (0, 0, 5, 1), (1, 0, 0, 5), (2, 0, 5, 0), AffineCard.UW),
    ("a tie of all four goes to W", (1, 1, 1, 1), (1, 1, 1, 1), (2, 3, 2, -1), AffineCard.UW),
    ("a tie of Y and Z goes to Y", (2, 2, 0, 0), (0, 2, 2, 0), (0, 6, 2, -2), AffineCard.UY),
    ("largest z", (0, 3, 0, 0), (0, 0, 3, 0), (0, 0, 3, -3), AffineCard.UZ),
    ("all zero", (0, 0, 0, 0), (0, 0, 0, 0), (0, 0, 0, 0), AffineCard.UW),
]


def test_exact_vertices() -> None:
    out = orvik.cpuS3CameraVertexBatch(SHIFT, SMALL, np.array([p for _, p, *_ in EXACT], dtype=np.float64))
    for i, (what, p, eye, clip, card) in enumerate(EXACT):
        v = orvik.cpuS3CameraVertex(SHIFT, SMALL, HomVec4(p))
        assert (tuple(v.eye_position), tuple(v.clip_position), v.card) == (eye, clip, card), what
        assert (tuple(out["eye_position"][i]), tuple(out["clip_position"][i]), out["card"][i]) == (
            eye, clip, card.value), what
    clip, eye, card = orvik.cpuS3CameraVertex(SHIFT, SMALL, HomVec4(1, 2, 3, 4))
    assert repr(CameraVertex(clip, eye, card)) == ("CameraVertex(HomVec4(8.0, 3.0, 5.0, -2.0), "
                                                    "HomVec4(4.0, 1.0, 2.0, 3.0), AffineCard.UX)")


def test_lengths_follow_the_shorter_array() -> None:
    pts = points(6, 32)
    canary = np.zeros(9, dtype=CameraVertex.dtype)
    canary["card"] = 3
    canary["eye_position"] = -9.0
    orvik.cpuS3CameraVertexBatch(VIEW, PROJECTION, pts, canary)
    expected = orvik.cpuS3CameraVertexBatch(VIEW, PROJECTION, pts)
    assert same_bits(canary["eye_position"][:6], expected["eye_position"]) and np.all(canary["eye_position"][6:] == -9)
    assert np.all(canary["card"][6:] == 3)
    short = np.zeros(2, dtype=CameraVertex.dtype)
    orvik.cpuS3CameraVertexBatch(VIEW, PROJECTION, pts, short)
    assert same_bits(short["clip_position"], expected["clip_position"][:2])
    # A slice of a larger array is written where it lies.
    big = np.zeros(10, dtype=CameraVertex.dtype)
    orvik.cpuS3CameraVertexBatch(VIEW, PROJECTION, pts, big[2:8])
    assert same_bits(big["clip_position"][2:8], expected["clip_position"]) and not big["clip_position"][8:].any()


def packed() -> np.dtype:
    """The three fields without the padding: 65 bytes an element."""
    return np.dtype([("clip_position", np.float64, 4), ("eye_position", np.float64, 4), ("card", np.uint8)])


PTS = points(4, 33)
EXPECTED = "cpuS3CameraVertexBatch: out must be a C-contiguous CameraVertex.dtype NumPy array of shape (n,)"
BAD = [
    ("points float32", lambda: orvik.cpuS3CameraVertexBatch(VIEW, PROJECTION, PTS.astype(np.float32)), TypeError,
     "cpuS3CameraVertexBatch: points must be a C-contiguous float64 NumPy array of shape (n, 4)"),
    ("out float64", lambda: orvik.cpuS3CameraVertexBatch(VIEW, PROJECTION, PTS, np.zeros(4)), TypeError, EXPECTED),
    ("out without the padding", lambda: orvik.cpuS3CameraVertexBatch(VIEW, PROJECTION, PTS, np.zeros(4, packed())),
     TypeError, EXPECTED),
    ("out (n, 1)", lambda: orvik.cpuS3CameraVertexBatch(
        VIEW, PROJECTION, PTS, np.zeros((4, 1), CameraVertex.dtype)), ValueError, EXPECTED),
    ("out every other element", lambda: orvik.cpuS3CameraVertexBatch(
        VIEW, PROJECTION, PTS, np.zeros(8, CameraVertex.dtype)[::2]), ValueError, "not C-contiguous"),
    ("out misaligned", lambda: orvik.cpuS3CameraVertexBatch(VIEW, PROJECTION, PTS, misaligned((4,), CameraVertex.dtype, 4)),
     ValueError, "not aligned to 8 bytes"),
    ("out read-only", lambda: orvik.cpuS3CameraVertexBatch(
        VIEW, PROJECTION, PTS, read_only(np.zeros(4, CameraVertex.dtype))), ValueError,
     "cpuS3CameraVertexBatch: out is read-only"),
    ("view a list", lambda: orvik.cpuS3CameraVertexBatch(list(VIEW.data), PROJECTION, PTS), TypeError,
     "incompatible function arguments"),
]


@pytest.mark.parametrize("what, call, error, words", BAD, ids=[r[0] for r in BAD])
def test_arrays_it_cannot_read_or_write_are_refused(what, call, error, words) -> None:
    with pytest.raises(error) as e:
        call()
    assert words in str(e.value), str(e.value)


def test_an_output_over_the_points_is_refused() -> None:
    raw = np.zeros(4 * 72, dtype=np.uint8)
    vertices = raw.view(CameraVertex.dtype)
    pts = raw[8:8 + 4 * 32].view(np.float64).reshape(4, 4)
    with pytest.raises(ValueError, match="cpuS3CameraVertexBatch: out overlaps points"):
        orvik.cpuS3CameraVertexBatch(VIEW, PROJECTION, pts, vertices)
