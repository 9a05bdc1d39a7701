"""The reference vectors of tests/data and the cross-platform digest, through
the Python API: the package must give the C++ library's bits. Results built
from + − × ÷ √ must match to the bit; those through acos, cos, sin or pow
within 2 ulp, as in the C++ tests (with the portable functions this package
is built with, they match to the bit on every platform; the digest checks that)."""

import math

import numpy as np
import pytest

import orvik
from orvik import HomVec4, PGL4
from refdata import bits32, bits64, committed_digest, f32, f64, load, motion_digest, portable_digest

POINTS = load("points_metric_algebra_reference.inc")
MATRICES = load("det_inverse_operators_reference.inc")
AFFINE = load("affine_inverse_reference.inc")
LIBM_ULPS = 2


def point(bits: list[int]) -> HomVec4:
    return HomVec4([f64(b) for b in bits])


def matrix(bits: list[int]) -> PGL4:
    return PGL4([f64(b) for b in bits])


def same_bits(actual: float, expected: int) -> bool:
    e = f64(expected)
    return bits64(actual) == expected or (math.isnan(actual) and math.isnan(e))


def within_ulps(actual: float, expected: int, ulps: int = LIBM_ULPS) -> bool:
    e = f64(expected)
    if math.isnan(actual) or math.isnan(e):
        return math.isnan(actual) and math.isnan(e)
    if actual == e:
        return True
    if math.copysign(1, actual) != math.copysign(1, e) or not (math.isfinite(actual) and math.isfinite(e)):
        return False
    return abs((bits64(actual) & ~(1 << 63)) - (expected & ~(1 << 63))) <= ulps


def mismatches(rows: list[tuple[str, float, int]], compare=same_bits) -> list[str]:
    return [f"{what}: got {actual!r}, expected {f64(bits)!r}" for what, actual, bits in rows
            if not compare(actual, bits)]


def test_point_operations() -> None:
    rows = []
    for ref in POINTS["kPointRefs"]:
        p = point(ref["p"])
        rows.append((f"{p!r}.norm()", p.norm(), ref["norm"]))
        rows += [(f"{p!r}.normalize()[{i}]", v, b) for i, (v, b) in enumerate(zip(p.normalize(), ref["normalized"]))]
        rows += [(f"{p!r}.cartesian3()[{i}]", v, b) for i, (v, b) in enumerate(zip(p.cartesian3(), ref["cartesian"]))]
        assert p.pickBestCard().value == ref["card"], repr(p)
    assert mismatches(rows) == []


def test_pair_operations() -> None:
    exact, libm = [], []
    tolerances = POINTS["kSameTolerances"]
    for ref in POINTS["kPairRefs"]:
        a, b = point(ref["a"]), point(ref["b"])
        exact.append((f"{a!r} @ {b!r}", a @ b, ref["dot"]))
        libm.append((f"fsDistance({a!r}, {b!r})", orvik.fsDistance(a, b), ref["fs_distance"]))
        for tol, flag in zip(tolerances, ref["same_point"], strict=True):
            assert a.isSamePoint(b, tol) == (flag == "1"), (a, b, tol)
            assert a.isAntipodalTo(b, tol) == (flag == "1"), (a, b, tol)
    assert mismatches(exact) == []
    assert mismatches(libm, within_ulps) == []


def test_world_distance_mapping() -> None:
    rows = [(f"wFromDistance({f64(r['s_meters'])!r}, {f64(r['R_meters'])!r})",
             orvik.wFromDistance(f64(r["s_meters"]), f64(r["R_meters"])), r["w"])
            for r in POINTS["kWFromDistanceRefs"]]
    rows += [(f"sFromW({f64(r['W'])!r}, {f64(r['R_meters'])!r})",
              orvik.sFromW(f64(r["W"]), f64(r["R_meters"])), r["s_meters"])
             for r in POINTS["kSFromWRefs"]]
    assert mismatches(rows, within_ulps) == []


def test_apply_mul_transpose_and_their_batches() -> None:
    rows = []
    for ref in POINTS["kApplyRefs"]:
        m, p = matrix(ref["m"]), point(ref["p"])
        rows += [(f"{m!r} @ {p!r} [{i}]", v, b) for i, (v, b) in enumerate(zip(m @ p, ref["result"]))]
        batch = orvik.applyBatch(m, np.array([list(p)]))
        rows += [(f"applyBatch [{i}]", float(v), b) for i, (v, b) in enumerate(zip(batch[0], ref["result"]))]
    for ref in POINTS["kMulRefs"]:
        a, b = matrix(ref["a"]), matrix(ref["b"])
        rows += [(f"{a!r} @ {b!r} [{k}]", v, e) for k, (v, e) in enumerate(zip((a @ b).data, ref["product"]))]
        rows += [(f"{a!r}.transpose() [{k}]", v, e) for k, (v, e) in enumerate(zip(a.transpose().data, ref["transpose_a"]))]
    assert mismatches(rows) == []


def test_rotate_z() -> None:
    rows = [(f"pglRotateZ({f64(r['angle'])!r}) [{k}]", v, e)
            for r in POINTS["kRotateZRefs"]
            for k, (v, e) in enumerate(zip(orvik.pglRotateZ(f64(r["angle"])).data, r["m"]))]
    assert mismatches(rows, within_ulps) == []


def test_vector_primitives() -> None:
    rows = [(f"cordicInvSqrt({f64(r['x'])!r})", orvik.cordicInvSqrt(f64(r["x"])), r["result"])
            for r in POINTS["kInvSqrtRefs"]]
    assert mismatches(rows) == []
    for r in POINTS["kSimdRefs"]:
        a = [f32(b) for b in r["a_f32"]]
        b = [f32(b) for b in r["b_f32"]]
        # The lanes are floats already, so the binding's rounding to f32 keeps them.
        assert bits32(orvik.simdDot4(a, b)) == r["dot_f32"] or math.isnan(f32(r["dot_f32"])), a
        got = [bits32(v) for v in orvik.simdNormalize3(a)]
        assert [g == e or math.isnan(f32(e)) for g, e in zip(got, r["normalized_f32"])] == [True] * 4, a


def test_determinant_inverse_and_operators() -> None:
    inputs = MATRICES["kMatrixInputs"]
    exact, pow_rows = [], []
    for r in MATRICES["kDetRefs"]:
        m = matrix(inputs[r["matrix"]]["m"])
        exact.append((f"{inputs[r['matrix']]['name']}.det()", m.det(), r["det"]))
        pow_rows += [(f"normalizeDet [{k}]", v, e) for k, (v, e) in enumerate(zip(m.normalizeDet().data, r["normalized_pow"]))]
    dets = orvik.detBatch(np.array([matrix(inputs[r["matrix"]]["m"]).data for r in MATRICES["kDetRefs"]]))
    exact += [("detBatch", float(d), r["det"]) for d, r in zip(dets, MATRICES["kDetRefs"])]
    for r in MATRICES["kInverseRefs"]:
        name = inputs[r["matrix"]]["name"]
        x = matrix(inputs[r["matrix"]]["m"]).inverse(f64(r["delta"]), r["max_iter"])
        exact += [(f"{name}.inverse [{k}]", v, e) for k, (v, e) in enumerate(zip(x.data, r["result"]))]
    for r in MATRICES["kOperatorRefs"]:
        a, b = matrix(inputs[r["a"]]["m"]), matrix(inputs[r["b"]]["m"])
        delta, eps = f64(r["delta"]), f64(r["epsilon"])
        for label, got in (("resonance", orvik.computeResonance(a)),
                           ("projector", orvik.computeProjector(a, delta)),
                           ("projector_of_resonance", orvik.computeProjector(orvik.computeResonance(a), delta)),
                           ("deformed", orvik.deformedTensorProduct(a, b, eps))):
            exact += [(f"{label} [{k}]", v, e) for k, (v, e) in enumerate(zip(got.data, r[label]))]
    for r in AFFINE["kAffineInverseRefs"]:
        m = matrix(r["m"])
        x = m.affineInverse()
        exact += [(f"{r['name']}.affineInverse [{k}]", v, e) for k, (v, e) in enumerate(zip(x.data, r["result"]))]
        exact.append((f"{r['name']} residual", m.inverseResidual(x), r["residual"]))
    assert mismatches(exact) == []
    assert mismatches(pow_rows, within_ulps) == []


class Bits:
    """splitmix64, the generator of the C++ digest test, step for step."""

    MASK = (1 << 64) - 1

    def __init__(self, seed: int) -> None:
        self.state = seed

    def next(self) -> int:
        self.state = (self.state + 0x9E3779B97F4A7C15) & self.MASK
        z = self.state
        z = ((z ^ (z >> 30)) * 0xBF58476D1CE4E5B9) & self.MASK
        z = ((z ^ (z >> 27)) * 0x94D049BB133111EB) & self.MASK
        return z ^ (z >> 31)

    def number(self, lo: int, hi: int, with_sign: bool) -> float:
        r = self.next()
        e = lo + r % (hi - lo + 1)
        b = ((e + 1023) << 52) | (self.next() >> 12)
        if with_sign and (r >> 63) != 0:
            b |= 1 << 63
        return f64(b)

    def point(self, lo: int, hi: int) -> HomVec4:
        x = self.number(lo, hi, True)
        y = self.number(lo, hi, True)
        z = self.number(lo, hi, True)
        w = self.number(lo, hi, True)
        return HomVec4(x, y, z, w)


class Digest:
    """FNV-1a over 64-bit words; every NaN counts as one value."""

    def __init__(self) -> None:
        self.hash = 0xCBF29CE484222325

    def word(self, b: int) -> None:
        for i in range(8):
            self.hash = ((self.hash ^ ((b >> (8 * i)) & 0xFF)) * 0x100000001B3) & Bits.MASK

    def add(self, v: float) -> None:
        self.word(0x7FF8000000000000 if v != v else bits64(v))

    def matrix(self, m: PGL4) -> None:
        for v in m.data:
            self.add(v)

    def values(self, vs) -> None:
        for v in vs:
            self.add(v)


def test_cross_platform_digest() -> None:
    """The inputs and the order of the C++ digest, so the same committed values:
    the one of all groups but the motions, and the motions' own."""
    if not orvik._orvik._portableMathSelected():
        pytest.skip("built without the portable arc cosine, cosine, sine and power: the digest is not comparable")
    g = Bits(0x6F7276696B646967)
    metric, world, rotations, perspective, normalize, batch = (Digest() for _ in range(6))
    inf, nan = math.inf, math.nan

    points = [g.point(-8, 8) for _ in range(3000)] + [g.point(-300, 300) for _ in range(500)]
    for ref in POINTS["kPairRefs"]:
        points += [point(ref["a"]), point(ref["b"])]
    points += [HomVec4(0, 0, 0, 0), HomVec4(nan, 1, 0, 1), HomVec4(inf, 1, 0, 1)]
    for a, b in zip(points, points[1:]):
        metric.add(orvik.fsDistance(a, b))
        metric.add(orvik.fsDistance(a, a))
    for ref in POINTS["kPairRefs"]:
        metric.add(orvik.fsDistance(point(ref["a"]), point(ref["b"])))

    specials = [0.0, -0.0, inf, -inf, nan, math.pi / 2, math.pi, -math.pi / 4, 2.0**-30, 2.0**-1074, 2.0**20,
                2.0**1023, 1.7976931348623157e308, 6381956970095103.0 * 2.0**797]
    for _ in range(3000):
        s = g.number(-20, 30, True)
        r = g.number(-5, 30, False)
        world.add(orvik.wFromDistance(s, r))
        w = g.number(-60, 0, True)
        r2 = g.number(-5, 30, False)
        world.add(orvik.sFromW(w, r2))
    for ref in POINTS["kWFromDistanceRefs"]:
        world.add(orvik.wFromDistance(f64(ref["s_meters"]), f64(ref["R_meters"])))
    for ref in POINTS["kSFromWRefs"]:
        world.add(orvik.sFromW(f64(ref["W"]), f64(ref["R_meters"])))
    for v in specials:
        world.add(orvik.wFromDistance(v, 1.0))
        world.add(orvik.sFromW(v, 1.0))

    rotate = [orvik.pglRotateZ, orvik.pglRotateXY, orvik.pglRotateXZ, orvik.pglRotateYZ,
              orvik.pglRotateXW, orvik.pglRotateYW, orvik.pglRotateZW]
    angles = list(specials) + [g.number(-30, 6, True) for _ in range(2000)]
    angles += [g.number(6, 1023, True) for _ in range(300)]
    angles += [f64(ref["angle"]) for ref in POINTS["kRotateZRefs"]]
    for a in angles:
        for r in rotate:
            rotations.matrix(r(a))

    for _ in range(2000):
        fovy = g.number(-20, 1, False)
        aspect = g.number(-3, 3, False)
        z_near = g.number(-10, 2, False)
        z_far = g.number(0, 12, False)
        perspective.matrix(orvik.pglPerspective(fovy, aspect, z_near, z_far))
    perspective.matrix(orvik.pglPerspective(math.pi / 2, 2.0, 1.0, 3.0))
    perspective.matrix(orvik.pglPerspective(nan, 1.0, 1.0, 2.0))

    for _ in range(2000):
        normalize.matrix(PGL4([g.number(-4, 4, True) for _ in range(16)]).normalizeDet())
    for ref in MATRICES["kMatrixInputs"]:
        normalize.matrix(matrix(ref["m"]).normalizeDet())

    array = np.array([list(p) for p in points])
    for ref in (points[0], points[1], HomVec4(0, 0, 0, 1), HomVec4(0, 0, 0, 0)):
        for n in (1, 7, 67, len(points)):
            for v in orvik.fsDistanceBatch(array[:n], ref):
                batch.add(float(v))

    # The motions of S³, after the other groups, on the same generator.
    motion = Digest()
    fractions = [0.0, 0.25, 0.5, 0.75, 1.0, -0.5, 1.5, nan]
    for i in range(len(points) - 2):
        p, q, r = points[i], points[i + 1], points[i + 2]
        angle = g.number(-30, 4, True)
        walk = orvik.pglGeodesicTranslate(p, q, angle)
        motion.matrix(walk)
        motion.matrix(orvik.pglGeodesicTranslateMeters(p, q, 1234000.0, 5838400.0))
        for v in (orvik.geodesicExp(p, q), orvik.geodesicLog(p, q), orvik.geodesicInterpolate(p, q, fractions[i % 8])):
            motion.values(v)
        motion.add(orvik.geodesicDistance(p, q))
        motion.add(orvik.s3Distance(p, q))
        turn = orvik.pglFromQuaternions(p, q)
        motion.matrix(turn)
        pair = orvik.quaternionsOf(walk)
        motion.values([*pair.l, *pair.r])
        motion.matrix(orvik.pglInterpolate(walk, turn, fractions[(i + 3) % 8]))
        motion.matrix(orvik.pglOrthonormalize(walk @ turn))
        motion.matrix(orvik.pglLookAt(p, q, r))
        y = orvik.geodesicFlow(orvik.GeodesicState(p, q), angle)
        motion.values([*y.q, *y.v])
    for _ in range(500):
        p = g.point(-2, 2)
        k = g.number(-1000, -1, False)
        near = HomVec4(p.x, p.y, p.z, p.w + k)
        across = HomVec4(-p.y, p.x, -p.w, p.z + k)
        for q in (near, across):
            motion.add(orvik.geodesicDistance(p, q))
            motion.add(orvik.s3Distance(p, q))
            v = orvik.geodesicInterpolate(p, q, 0.5)
            motion.add(v.x)
            motion.add(v.w)
    for a in specials:
        motion.matrix(orvik.pglGeodesicTranslate(HomVec4(0, 0, 0, 1), HomVec4(1, 0, 0, 0), a))
        motion.add(orvik._orvik._portableAsin(a))

    # Frames and the reversed depth, after the motions.
    scale = Digest()
    for i in range(len(points) - 2):
        scale.matrix(orvik.pglFrameAt(points[i], points[i + 1], points[i + 2]))
    for a in specials:
        scale.matrix(orvik.pglPerspectiveReversedZ(a, 1.5, 0.01))
        scale.matrix(orvik.pglPerspectiveReversedZ(1.2, a, 0.01))
        scale.matrix(orvik.pglPerspectiveReversedZ(1.2, 1.5, a))

    # Picking, in the motions' group, as the C++ test adds it.
    lenses = [orvik.pglPerspective(1.0, 1.5, 0.01, 100.0), orvik.pglPerspectiveReversedZ(1.0, 1.5, 0.01)]
    pixels = [0.0, 0.5, -0.25, 1.0, -1.0, 0.75, 2.0, nan]
    radii = [0.0, 2.0**-30, 0.01, 0.5, 2.0, -0.5, nan]
    for i in range(len(points) - 3):
        p, q, r, s = points[i : i + 4]
        view = orvik.pglLookAt(p, q, r)
        lens = lenses[i % 2]
        ray = orvik.cameraRay(view, lens, pixels[i % 8], pixels[(i + 3) % 8])
        motion.values([*ray.origin, *ray.direction])
        motion.values(orvik.geodesicRayPoint(ray, radii[(i + 2) % 7]))
        motion.add(orvik.geodesicRayBall(ray, r, radii[i % 7]))
        motion.values(orvik.geodesicRayTriangle(ray, q, r, s))
        motion.add(1.0 if orvik.ballInView(view, lens, r, radii[i % 7]) else 0.0)
    first, following = array[:-1], array[1:]
    for batch_result in (orvik.geodesicDistanceBatch(first, following), orvik.geodesicDistanceBatch(first, points[5])):
        motion.values(float(v) for v in batch_result)
    for moved in (orvik.geodesicLogBatch(first, following), orvik.geodesicExpBatch(first, following),
                  orvik.geodesicInterpolateBatch(first, following, 0.25)):
        motion.values(float(v) for v in moved.ravel())
    view = orvik.pglLookAt(points[0], points[1], points[2])
    ball = np.array([radii[i % 7] for i in range(len(first))])
    motion.values(float(f) for f in orvik.ballInViewBatch(view, lenses[1], first, ball))
    ray = orvik.cameraRay(view, lenses[0], 0.5, -0.25)
    mesh = orvik.geodesicRayMesh(ray, array[:67], np.arange(66, dtype=np.uint32))
    motion.values(mesh.hit)
    motion.add(-1.0 if mesh.triangle is None else float(mesh.triangle))

    total = Digest()
    for group in (metric, world, rotations, perspective, normalize, batch):
        total.word(group.hash)
    assert (f"{total.hash:016x}", f"{motion.hash:016x}", f"{scale.hash:016x}") == (
        f"{portable_digest():016x}", f"{motion_digest():016x}", f"{committed_digest('kWorldScaleDigest'):016x}")
