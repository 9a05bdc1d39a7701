"""Moving through S³: each motion checked by properties that a wrong binding
(a swapped argument, a wrong function, a dropped field) would break. The
inputs are unnormalised and asymmetric, so that no argument can stand in for
another."""

import math

import pytest

import orvik
from orvik import PGL4, GeodesicState, HomVec4, QuaternionPair

NAN, INF = math.nan, math.inf
H = HomVec4


def close(a: HomVec4, b: HomVec4, tol: float = 1e-14) -> bool:
    return all(abs(x - y) <= tol for x, y in zip(a, b))


def unit(p: HomVec4) -> HomVec4:
    n = p.norm()
    return H([c / n for c in p])


def is_rotation(m: PGL4, tol: float = 1e-14) -> bool:
    return m.inverseResidualBelow(m.transpose(), tol) and abs(m.det() - 1.0) < tol


def tangent(p: HomVec4, v: HomVec4) -> HomVec4:
    """v's part orthogonal to p."""
    u = unit(p)
    return H([a - v.dot(u) * b for a, b in zip(v, u)])


def qmul(a: HomVec4, b: HomVec4) -> HomVec4:
    """The quaternion product a·b, with (x, y, z, w) = w + x·i + y·j + z·k."""
    return H(a.w * b.x + a.x * b.w + a.y * b.z - a.z * b.y,
             a.w * b.y - a.x * b.z + a.y * b.w + a.z * b.x,
             a.w * b.z + a.x * b.y - a.y * b.x + a.z * b.w,
             a.w * b.w - a.x * b.x - a.y * b.y - a.z * b.z)


# Pairs of a point and a second point or direction, far from each other and
# from any special position.
PAIRS = [
    (H(0, 0, 0, 2), H(3, 0, 0, 0)),
    (H(1, 2, -2, 4), H(-0.5, 1, 3, 0.25)),
    (H(-3, 0.5, 1, -1), H(2, 2, -1, 0.5)),
    (H(1e-3, 1, 1e-3, 1), H(1, -1e-3, 0, 1e-3)),
]


@pytest.mark.parametrize("p, v", PAIRS)
@pytest.mark.parametrize("angle", [1e-9, 0.3, 1.2])
def test_geodesic_translate_moves_p_toward_v_by_the_angle(p: HomVec4, v: HomVec4, angle: float) -> None:
    m = orvik.pglGeodesicTranslate(p, v, angle)
    assert is_rotation(m)
    moved = m @ unit(p)
    assert abs(orvik.geodesicDistance(p, moved) - angle) < 1e-14
    # Toward v, not away from it (and not v moved toward p).
    assert orvik.geodesicLog(p, moved).dot(v) > 0
    along = tangent(p, v)
    assert close(moved, orvik.geodesicExp(p, H([c * angle / along.norm() for c in along])))
    # The metre form: 2·R first, then the quotient.
    s, radius = 1234.5, 6.4e6
    assert orvik.pglGeodesicTranslateMeters(p, v, s, radius) == orvik.pglGeodesicTranslate(p, v, s / (2 * radius))
    assert orvik.pglGeodesicTranslateMeters(p, v, s, radius) != orvik.pglGeodesicTranslateMeters(p, v, radius, s)


@pytest.mark.parametrize("p, q", PAIRS + [(H(1, 2, -2, 4), H(1, 2, -2, 4.000001)),
                                        (H(1, 2, -2, 4), H(-1, -2, 2, -3))])
def test_exp_log_and_the_distances(p: HomVec4, q: HomVec4) -> None:
    t = orvik.geodesicLog(p, q)
    d = orvik.geodesicDistance(p, q)
    assert 0 < d <= math.pi / 2 and abs(t.norm() - d) < 1e-15
    assert abs(t.dot(unit(p))) < 1e-15
    assert orvik.geodesicDistance(orvik.geodesicExp(p, t), q) < 1e-14
    # The distance of RP³ is symmetric and blind to sign and scale; the one
    # of S³ tells a representative from its antipode.
    neg_q = H([-2.5 * c for c in q])
    assert orvik.geodesicDistance(q, p) == pytest.approx(d, abs=1e-15)
    assert orvik.geodesicDistance(p, neg_q) == pytest.approx(d, abs=1e-15)
    s3 = orvik.s3Distance(p, q)
    assert min(s3, math.pi - s3) == pytest.approx(d, abs=1e-15)
    assert orvik.s3Distance(p, neg_q) == pytest.approx(math.pi - s3, abs=1e-14)
    assert orvik.geodesicDistance(p, H([4 * c for c in p])) == 0


@pytest.mark.parametrize("p, q", PAIRS + [(H(1, 2, -2, 4), H(-1, -2, 2.5, -3))])
def test_interpolate_runs_the_shorter_geodesic_at_constant_speed(p: HomVec4, q: HomVec4) -> None:
    d = orvik.geodesicDistance(p, q)
    assert orvik.geodesicInterpolate(p, q, 0.0) == p.normalize()
    end = orvik.geodesicInterpolate(p, q, 1.0)
    assert end == q.normalize() or end == H([-c for c in q.normalize()])
    assert end.dot(p) >= 0  # on p's side
    for t in (0.25, 0.75, 1.5):
        x = orvik.geodesicInterpolate(p, q, t)
        assert abs(x.norm() - 1) < 1e-15
        # From p's own representative, on S³, so that 1.5·d past π/2 still counts.
        assert orvik.s3Distance(p, x) == pytest.approx(t * d, abs=1e-14)
        assert orvik.geodesicDistance(q, x) == pytest.approx(abs(1 - t) * d, abs=1e-14)


QUATERNIONS = [
    (H(0, 0, 0, 1), H(0, 0, 0, 1)),
    (H(1, 2, 3, 4), H(0, 0, 0, 3)),
    (H(0, 0, 0, 0.5), H(-2, 1, 0.5, 1)),
    (H(1, -2, 0.5, -0.25), H(0.3, 2, -1, 1.5)),
]


@pytest.mark.parametrize("l, r", QUATERNIONS)
def test_quaternions_name_the_rotation_x_to_l_x_r(l: HomVec4, r: HomVec4) -> None:
    m = orvik.pglFromQuaternions(l, r)
    assert is_rotation(m)
    for x in (H(1, 0, 0, 0), H(0, 0.6, 0, 0.8), H(0.5, -0.5, 0.5, 0.5)):
        assert close(m @ x, qmul(qmul(unit(l), x), unit(r)))
    pair = orvik.quaternionsOf(m)
    assert isinstance(pair, QuaternionPair)
    back_l, back_r = pair
    assert (back_l, back_r) == (pair.l, pair.r)
    # One sign for both factors: (l, r) and (−l, −r) are one rotation.
    sign = 1.0 if back_l.dot(l) > 0 else -1.0
    assert close(back_l, H([sign * c for c in unit(l)])) and close(back_r, H([sign * c for c in unit(r)]))
    assert max(back_l, key=abs) > 0
    assert orvik.pglFromQuaternions(back_l, back_r).inverseResidualBelow(m.transpose(), 1e-14)


def test_quaternions_of_the_identity_and_the_pair_as_a_value() -> None:
    pair = orvik.quaternionsOf(PGL4.identity())
    assert (pair.l, pair.r) == (H(0, 0, 0, 1), H(0, 0, 0, 1))
    made = QuaternionPair(H(1, 2, 3, 4), H(5, 6, 7, 8))
    made.r = H(0, 0, 0, 1)
    assert (made.l, made.r) == (H(1, 2, 3, 4), H(0, 0, 0, 1))
    assert repr(made) == "QuaternionPair(HomVec4(1.0, 2.0, 3.0, 4.0), HomVec4(0.0, 0.0, 0.0, 1.0))"


ROTATIONS = [
    (PGL4.identity(), orvik.pglRotateXY(0.8)),
    (orvik.pglRotateXW(0.3), orvik.pglRotateXY(0.8) @ orvik.pglRotateZW(-0.4)),
    (orvik.pglRotateYZ(2.5), orvik.pglRotateXW(-1.0)),
]


@pytest.mark.parametrize("a, b", ROTATIONS)
def test_rotation_interpolation_has_its_ends_and_constant_speed(a: PGL4, b: PGL4) -> None:
    assert orvik.pglInterpolate(a, b, 0.0) == a
    end = orvik.pglInterpolate(a, b, 1.0)
    assert end == b or end == PGL4([-e for e in b.data])
    mid = orvik.pglInterpolate(a, b, 0.5)
    assert is_rotation(mid)
    # Halfway: the same rotation takes a to mid and mid to ±b.
    step = mid @ a.transpose()
    assert (step @ mid).inverseResidualBelow(end.transpose(), 1e-14)


def test_rotation_interpolation_between_identity_and_a_plane_rotation() -> None:
    assert orvik.pglInterpolate(PGL4.identity(), orvik.pglRotateXY(0.8), 0.25).inverseResidualBelow(
        orvik.pglRotateXY(-0.2), 1e-14)


@pytest.mark.parametrize("m, nearest", [
    (PGL4([3.0 * e for e in orvik.pglRotateXW(0.3).data]), orvik.pglRotateXW(0.3)),
    (PGL4([e + (1e-10 if k == 4 else 0.0) for k, e in enumerate(orvik.pglRotateYZ(1.1).data)]),
     orvik.pglRotateYZ(1.1)),
    (PGL4.identity(), PGL4.identity()),
])
def test_orthonormalize_finds_the_nearest_rotation(m: PGL4, nearest: PGL4) -> None:
    r = orvik.pglOrthonormalize(m)
    assert is_rotation(r, 1e-15)
    assert max(abs(x - y) for x, y in zip(r.data, nearest.data)) < 1e-10


@pytest.mark.parametrize("eye, forward, up", [
    (H(0, 0, 0, 1), H(0, 0, -1, 0), H(0, 1, 0, 0)),
    (H(1, 2, -2, 4), H(3, -1, 0.5, 0), H(0.2, 1, 2, -1)),
    (H(-3, 0.5, 1, -1), H(1, 1, 1, 1), H(0, 0, 1, 0)),
])
def test_look_at_maps_eye_forward_and_up(eye: HomVec4, forward: HomVec4, up: HomVec4) -> None:
    view = orvik.pglLookAt(eye, forward, up)
    assert is_rotation(view)
    assert close(view @ unit(eye), H(0, 0, 0, 1))
    f = view @ forward
    assert abs(f.x) < 1e-14 and abs(f.y) < 1e-14 and f.z < 0
    u = view @ up
    assert abs(u.x) < 1e-14 and u.y > 0
    # forward's part along eye goes to w, so along the view only −z remains.
    assert abs(f.w - forward.dot(unit(eye))) < 1e-14


@pytest.mark.parametrize("speed, t", [(0.5, 1.0), (2.0, -0.3), (1e-3, 7.0)])
def test_geodesic_flow_follows_the_great_circle(speed: float, t: float) -> None:
    q = unit(H(1, 2, -2, 4))
    v = orvik.geodesicLog(q, H(-0.5, 1, 3, 0.25))
    v = H([c * speed / v.norm() for c in v])
    y = orvik.geodesicFlow(GeodesicState(q, v), t)
    assert isinstance(y, GeodesicState)
    assert close(y.q, orvik.geodesicExp(q, H([c * t for c in v])))
    assert abs(y.v.norm() - speed) < 1e-14 and abs(y.v.dot(y.q)) < 1e-14
    # Back along the flow: the velocity at the end, run for −t, returns.
    q_back, v_back = orvik.geodesicFlow(y, -t)
    assert close(q_back, q) and close(v_back, v)


def test_geodesic_flow_at_rest_and_the_state_as_a_value() -> None:
    y = orvik.geodesicFlow(GeodesicState(H(1, 2, 3, 4), H(0, 0, 0, 0)), 2.0)
    assert (y.q, y.v) == (H(1, 2, 3, 4), H(0, 0, 0, 0))
    s = GeodesicState(q=H(0, 0, 0, 1), v=H(0.5, 0, 0, 0))
    s.v = H(0, 0.25, 0, 0)
    assert repr(s) == "GeodesicState(HomVec4(0.0, 0.0, 0.0, 1.0), HomVec4(0.0, 0.25, 0.0, 0.0))"


P, V = H(1, 2, -2, 4), H(-0.5, 1, 3, 0.25)
ZERO = H(0, 0, 0, 0)
REFLECTION = orvik.pglScale(-1, 1, 1)


@pytest.mark.parametrize("result", [
    pytest.param(lambda: orvik.pglGeodesicTranslate(ZERO, V, 0.3), id="translate-zero-point"),
    pytest.param(lambda: orvik.pglGeodesicTranslate(P, H([-3 * c for c in P]), 0.3), id="translate-parallel"),
    pytest.param(lambda: orvik.pglGeodesicTranslate(P, V, INF), id="translate-inf-angle"),
    pytest.param(lambda: orvik.pglGeodesicTranslateMeters(P, V, NAN, 6.4e6), id="translate-meters-nan"),
    pytest.param(lambda: orvik.geodesicExp(ZERO, V), id="exp-zero-point"),
    pytest.param(lambda: orvik.geodesicExp(P, H(0, INF, 0, 0)), id="exp-inf-direction"),
    pytest.param(lambda: orvik.geodesicLog(P, ZERO), id="log-zero-target"),
    pytest.param(lambda: orvik.geodesicLog(H(NAN, 0, 0, 1), V), id="log-nan-point"),
    pytest.param(lambda: orvik.geodesicInterpolate(P, V, NAN), id="interpolate-nan-t"),
    pytest.param(lambda: orvik.geodesicInterpolate(P, ZERO, 0.5), id="interpolate-zero-end"),
    pytest.param(lambda: orvik.pglFromQuaternions(P, ZERO), id="quaternions-zero-r"),
    pytest.param(lambda: orvik.pglFromQuaternions(H(1e-16, 0, 0, 0), V), id="quaternions-tiny-l"),
    pytest.param(lambda: orvik.pglInterpolate(orvik.pglRotateXY(0.3), REFLECTION, 0.5), id="interpolate-reflection"),
    pytest.param(lambda: orvik.pglInterpolate(PGL4.identity(), orvik.pglRotateXY(0.3), NAN), id="pgl-interp-nan-t"),
    pytest.param(lambda: orvik.pglOrthonormalize(REFLECTION), id="orthonormalize-reflection"),
    pytest.param(lambda: orvik.pglOrthonormalize(PGL4([NAN] + [0.0] * 15)), id="orthonormalize-nan"),
    pytest.param(lambda: orvik.pglLookAt(ZERO, V, H(0, 1, 0, 0)), id="look-at-zero-eye"),
    pytest.param(lambda: orvik.pglLookAt(P, H([2 * c for c in P]), V), id="look-at-forward-along-eye"),
    pytest.param(lambda: orvik.pglLookAt(P, V, H([-c for c in V])), id="look-at-up-along-forward"),
])
def test_degenerate_input_gives_nan_everywhere(result) -> None:
    r = result()
    assert not r.isFinite()
    assert all(math.isnan(c) for c in (r.data if isinstance(r, PGL4) else r))


@pytest.mark.parametrize("result", [
    pytest.param(lambda: orvik.quaternionsOf(REFLECTION), id="reflection"),
    pytest.param(lambda: orvik.quaternionsOf(orvik.pglScale(2, 2, 2)), id="scaled"),
    pytest.param(lambda: orvik.geodesicFlow(GeodesicState(P, V), NAN), id="flow-nan-t"),
])
def test_degenerate_pairs_are_nan_in_both_halves(result) -> None:
    a, b = result()
    assert not a.isFinite() and not b.isFinite()
    assert all(math.isnan(c) for c in (*a, *b))


@pytest.mark.parametrize("p, q", [(ZERO, V), (P, ZERO), (H(INF, 0, 0, 1), V), (P, H(0, NAN, 0, 1))])
def test_distances_of_a_degenerate_point_are_nan(p: HomVec4, q: HomVec4) -> None:
    assert math.isnan(orvik.geodesicDistance(p, q)) and math.isnan(orvik.s3Distance(p, q))
