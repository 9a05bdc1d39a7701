"""Objects in their own frames and the reversed depth: the library's bits
through the package (frames, model-views, points into a frame, the object
shader's CPU version) and what it refuses."""

import math

import numpy as np
import pytest

import orvik
from orvik import HomVec4, PGL4

from arrays import misaligned, with_specials

VIEW = orvik.pglLookAt(HomVec4(0.1, -0.2, 0.3, 0.9), HomVec4(0, 0, -1, 0.2), HomVec4(0, 1, 0, 0.1))


def same_bits32(a: np.ndarray, b: np.ndarray) -> bool:
    """Equal bit for bit, any NaN matching any NaN."""
    both_nan = np.isnan(a) & np.isnan(b)
    return bool(np.all((a.view(np.uint32) == b.view(np.uint32)) | both_nan))


def frames(n: int, seed: int) -> np.ndarray:
    rng = np.random.default_rng(seed)
    rows = [orvik.pglFrameAt(HomVec4(*rng.normal(size=4)), HomVec4(*rng.normal(size=4)),
                             HomVec4(*rng.normal(size=4))).data for _ in range(n)]
    rows[0] = [math.nan] * 16
    return np.array(rows)


def test_frame_is_the_look_at_transposed_and_nan_where_it_is() -> None:
    center, forward, up = HomVec4(0.2, 0.1, -0.3, 0.9), HomVec4(0, 0, -1, 0), HomVec4(0, 1, 0, 0)
    assert orvik.pglFrameAt(center, forward, up) == orvik.pglLookAt(center, forward, up).transpose()
    assert np.all(np.isnan(orvik.pglFrameAt(HomVec4(0, 0, 0, 0), forward, up).data))


def test_reversed_depth_is_near_over_distance_and_nan_without_a_near_plane() -> None:
    m = orvik.pglPerspectiveReversedZ(math.pi / 2, 2.0, 0.5)
    clip = m @ HomVec4(0, 0, -2, 1)
    assert clip.z / clip.w == 0.25
    assert [m.data[k] for k in (0, 5)] == [orvik.pglPerspective(math.pi / 2, 2.0, 0.5, 9.0).data[k] for k in (0, 5)]
    for z_near in (0.0, -1.0, math.nan, math.inf):
        assert np.all(np.isnan(orvik.pglPerspectiveReversedZ(1.2, 1.5, z_near).data)), z_near


@pytest.mark.parametrize("n", [0, 1, 7, 67])
def test_batches_are_the_single_calls_bit_for_bit(n: int) -> None:
    models = frames(max(n, 1), 41)[:n]
    got = orvik.modelViewBatchToGpu(VIEW, models)
    assert got.shape == (n, 16) and got.dtype == np.float32
    for i in range(n):
        single = orvik.modelViewToGpu(VIEW, PGL4(models[i]))
        assert same_bits32(got[i], single)
        assert same_bits32(single, orvik.pgl4ToGpu(VIEW @ PGL4(models[i])))
    world = with_specials(np.random.default_rng(42).normal(size=(n, 4)), [[0, 0, 0, 0], [math.nan, 1, 0, 1]])
    frame = PGL4(frames(2, 43)[1])
    local = orvik.pointsToLocalGpu(frame, world)
    for i in range(n):
        assert same_bits32(local[i], orvik.homVec4ToGpu(frame.transpose() @ HomVec4(*world[i])))


def test_outputs_follow_the_shorter_length() -> None:
    models = frames(5, 44)
    out = np.full((8, 16), -9.0, dtype=np.float32)
    orvik.modelViewBatchToGpu(VIEW, models, out)
    assert same_bits32(out[:5], orvik.modelViewBatchToGpu(VIEW, models)) and np.all(out[5:] == -9)
    points = np.random.default_rng(45).normal(size=(3, 4))
    short = np.zeros((2, 4), dtype=np.float32)
    orvik.pointsToLocalGpu(VIEW, points, short)
    assert same_bits32(short, orvik.pointsToLocalGpu(VIEW, points)[:2])


def test_object_vertex_is_the_camera_vertex_of_the_composed_model_view() -> None:
    frame = PGL4(frames(2, 46)[1])
    proj = orvik.pglPerspectiveReversedZ(1.2, 1.5, 0.01)
    p = HomVec4(0.01, -0.02, 0.03, 1)
    got = orvik.cpuS3ObjectVertex(VIEW, frame, proj, p)
    want = orvik.cpuS3CameraVertex(VIEW @ frame, proj, p)
    assert (got.clip_position, got.eye_position, got.card) == (want.clip_position, want.eye_position, want.card)


BAD = [
    ("models float32", lambda: orvik.modelViewBatchToGpu(VIEW, np.zeros((2, 16), np.float32)), TypeError,
     "modelViewBatchToGpu: models must be a C-contiguous float64 NumPy array of shape (n, 16)"),
    ("models (n, 4)", lambda: orvik.modelViewBatchToGpu(VIEW, np.zeros((2, 4))), ValueError, "modelViewBatchToGpu"),
    ("model-views out float64", lambda: orvik.modelViewBatchToGpu(VIEW, np.zeros((2, 16)), np.zeros((2, 16))),
     TypeError, "modelViewBatchToGpu: out"),
    ("model-views out misaligned", lambda: orvik.modelViewBatchToGpu(
        VIEW, np.zeros((2, 16)), misaligned((2, 16), np.float32, 4)), ValueError, "not aligned to 16 bytes"),
    ("world (n, 3)", lambda: orvik.pointsToLocalGpu(VIEW, np.zeros((2, 3))), ValueError, "pointsToLocalGpu"),
    ("local out misaligned", lambda: orvik.pointsToLocalGpu(
        VIEW, np.zeros((2, 4)), misaligned((2, 4), np.float32, 4)), ValueError, "not aligned to 16 bytes"),
    ("frame a list", lambda: orvik.pointsToLocalGpu([1.0] * 16, np.zeros((2, 4))), TypeError,
     "incompatible function arguments"),
]


@pytest.mark.parametrize("what, call, error, words", BAD, ids=[r[0] for r in BAD])
def test_arrays_it_cannot_read_or_write_are_refused(what, call, error, words) -> None:
    with pytest.raises(error) as e:
        call()
    assert words in str(e.value), str(e.value)


def test_outputs_over_the_inputs_are_refused() -> None:
    raw = np.zeros(2 * 128, dtype=np.uint8)
    models = raw.view(np.float64).reshape(2, 16)
    with pytest.raises(ValueError, match="modelViewBatchToGpu: out overlaps models"):
        orvik.modelViewBatchToGpu(VIEW, models, raw[:128].view(np.float32).reshape(2, 16))
    world = raw[:64].view(np.float64).reshape(2, 4)
    with pytest.raises(ValueError, match="pointsToLocalGpu: out overlaps world"):
        orvik.pointsToLocalGpu(VIEW, world, raw[:32].view(np.float32).reshape(2, 4))
