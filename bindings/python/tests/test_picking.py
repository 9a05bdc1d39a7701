"""Picking, culling and the motions' batches: the library's results through
the binding, each check one that a swapped argument or a wrong function
would break, and the batches bit for bit the single calls."""

import math

import numpy as np
import pytest

import orvik
from orvik import PGL4, GeodesicRay, HomVec4, RayHit
from arrays import same_bits, with_specials

H = HomVec4
SPECIAL = [[0, 0, 0, 0], [math.nan, 1, 0, 0], [0, 0, 0, -3], [1e-300, 0, 0, 2e-300]]


def test_a_drawn_point_lies_on_its_pixels_ray() -> None:
    view = orvik.pglLookAt(H(0.3, -0.2, 0.5, 0.8), H(1, 0.5, 0, 0), H(0, 0, 1, 0.2))
    for proj in (orvik.pglPerspective(1.0, 16 / 9, 0.01, 100.0), orvik.pglPerspective(0.3, 1.0, 1e-6, 1.0)):
        e = H(0.1, -0.05, -0.3, 0.9)  # ahead of the eye in its frame
        p = view.transpose().apply(e)
        clip = proj.apply(view.apply(p))
        ray = orvik.cameraRay(view, proj, clip.x / clip.w, clip.y / clip.w)
        origin, direction = ray
        assert abs(origin.norm() - 1) < 1e-15 and abs(origin.dot(direction)) < 1e-15
        t = orvik.geodesicDistance(origin, p)
        assert orvik.geodesicDistance(orvik.geodesicRayPoint(ray, t), p) < 1e-15
    nan = orvik.cameraRay(view, orvik.pglPerspective(1, 1, 0.1, 10), math.nan, 0.0)
    assert all(math.isnan(c) for c in nan.origin)


def test_rays_meet_balls_and_triangles() -> None:
    ray = GeodesicRay(H(0, 0, 0, 1), H(1, 0, 0, 0))
    assert orvik.geodesicRayBall(ray, H(math.sin(0.5), 0, 0, math.cos(0.5)), 0.1) == pytest.approx(0.4, abs=1e-15)
    assert orvik.geodesicRayBall(ray, H(-math.sin(0.5), 0, 0, math.cos(0.5)), 0.1) == pytest.approx(
        math.pi - 0.6, abs=1e-15)
    assert math.isnan(orvik.geodesicRayBall(ray, H(0, 1, 0, 1), 0.1))
    assert math.isnan(orvik.geodesicRayBall(ray, H(0, 0, -1, 1), -0.1))
    forward = GeodesicRay(H(0, 0, 0, 1), H(0, 0, -1, 0))
    t, u, v = orvik.geodesicRayTriangle(forward, H(-1, -1, -2, 1), H(3, -1, -2, 1), H(-1, 3, -2, 1))
    assert t == pytest.approx(math.atan(2), abs=1e-15) and u == pytest.approx(0.25) and v == pytest.approx(0.25)
    assert all(math.isnan(x) for x in orvik.geodesicRayTriangle(forward, H(1, 1, -2, 1), H(1, 1, -2, 1), H(0, 1, -2, 1)))
    assert isinstance(orvik.geodesicRayTriangle(forward, H(1, 1, -2, 1), H(3, 1, -2, 1), H(1, 3, -2, 1)), RayHit)

    vertices = np.array([[-4, -4, -4, 1], [4, -4, -4, 1], [4, 4, -4, 1], [-1, -1, -2, 1], [1, -1, -2, 1], [1, 1, -2, 1]],
                        dtype=np.float64)
    near = orvik.geodesicRayMesh(forward, vertices, np.array([0, 1, 2, 3, 4, 5], dtype=np.uint32))
    assert near.triangle == 1 and near.hit.t == pytest.approx(math.atan(2), abs=1e-15)
    none = orvik.geodesicRayMesh(ray, vertices, np.array([0, 1, 2], dtype=np.uint32))
    assert none.triangle is None and math.isnan(none.hit.t)
    with pytest.raises(TypeError):
        orvik.geodesicRayMesh(forward, vertices, np.array([0, 1, 2], dtype=np.int64))


def test_ball_in_view_and_its_batch() -> None:
    view = PGL4.identity()
    proj = orvik.pglPerspective(math.pi / 2, 1.0, 0.1, 10.0)
    assert orvik.ballInView(view, proj, H(0, 0, -math.sin(0.5), math.cos(0.5)), 0.01)
    assert not orvik.ballInView(view, proj, H(0, 0, math.sin(0.5), math.cos(0.5)), 0.1)  # behind
    assert not orvik.ballInView(view, proj, H(0, 0, -1, 1), math.nan)
    rng = np.random.default_rng(7)
    centers = with_specials(rng.uniform(-1, 1, (33, 4)), SPECIAL)
    radii = rng.uniform(0, 0.5, 33)
    radii[:3] = [math.nan, -1.0, 2.0]
    flags = orvik.ballInViewBatch(view, proj, centers, radii)
    assert flags.dtype == np.uint8
    assert list(flags) == [int(orvik.ballInView(view, proj, H(c), r)) for c, r in zip(centers, radii)]
    short = orvik.ballInViewBatch(view, proj, centers, radii[:5])
    assert short.shape == (5,)


def test_motion_batches_give_the_single_calls_bits() -> None:
    rng = np.random.default_rng(11)
    p = with_specials(rng.uniform(-1, 1, (37, 4)), SPECIAL)
    q = rng.uniform(-1, 1, (40, 4))
    n = len(p)
    d = orvik.geodesicDistanceBatch(p, q)
    assert d.shape == (n,)
    assert same_bits(d, np.array([orvik.geodesicDistance(H(a), H(b)) for a, b in zip(p, q)]))
    ref = H(q[5])
    assert same_bits(orvik.geodesicDistanceBatch(p, ref), np.array([orvik.geodesicDistance(H(a), ref) for a in p]))
    for batch, single, extra in ((orvik.geodesicLogBatch, orvik.geodesicLog, ()),
                                 (orvik.geodesicExpBatch, orvik.geodesicExp, ()),
                                 (orvik.geodesicInterpolateBatch, orvik.geodesicInterpolate, (0.3,))):
        got = batch(p, q, *extra)
        want = np.array([list(single(H(a), H(b), *extra)) for a, b in zip(p, q)])
        assert got.shape == (n, 4) and same_bits(got, want), batch.__name__
    out = np.zeros((n, 4))
    assert orvik.geodesicLogBatch(p, q, out=out) is out
    with pytest.raises(TypeError):
        orvik.geodesicLogBatch(p.astype(np.float32), q)
    with pytest.raises(ValueError):
        orvik.geodesicExpBatch(p, q[:, :3].copy())


def test_cull_balls_cpu_version_and_planes() -> None:
    """cpuS3CullBalls lists, ascending, the balls ballInView keeps; cullPlanesToGpu
    is the six unit normals the s3_cull_balls shader reads."""
    view = orvik.pglLookAt(HomVec4(0.1, 0.2, -0.1, 1), HomVec4(0.3, -1, 0.2, 0), HomVec4(0, 0, 1, 0))
    proj = orvik.pglPerspective(1.0, 1.5, 0.01, 100.0)
    centers = np.sin(1.3 * np.arange(4 * 300) + 0.2).reshape(300, 4)
    radii = 0.03 * (np.arange(300) % 9)
    flags = orvik.ballInViewBatch(view, proj, centers, radii)
    want = np.flatnonzero(flags)
    assert 0 < len(want) < 300
    got = orvik.cpuS3CullBalls(view, proj, centers, radii)
    assert got.dtype == np.uint32 and list(got) == list(want)
    assert len(orvik.cpuS3CullBalls(view, proj, centers[:0], radii)) == 0
    planes = orvik.cullPlanesToGpu(view, proj)
    assert planes.dtype == np.float32 and planes.shape == (6, 4)
    assert np.all(np.abs(np.linalg.norm(planes.astype(np.float64), axis=1) - 1) < 1e-6)
    with pytest.raises(TypeError, match="cpuS3CullBalls: centers"):
        orvik.cpuS3CullBalls(view, proj, centers.astype(np.float32), radii)
