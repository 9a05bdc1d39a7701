// The cross-platform digests of the C++ test (tests/kernel/math_digest_test.cpp)
// through the package's API: the same inputs in the same order, so the same
// committed values, the motions' apart. Free of Node's modules, so that a
// browser page runs it too.

const scratch = new DataView(new ArrayBuffer(8));

function f64(bits) {
    scratch.setBigUint64(0, BigInt(bits), true);
    return scratch.getFloat64(0, true);
}

function bits64(v) {
    scratch.setFloat64(0, v, true);
    return scratch.getBigUint64(0, true);
}

/** splitmix64, the generator of the C++ digest test, step for step. */
class Bits {
    static MASK = (1n << 64n) - 1n;
    constructor(seed, orvik) {
        this.state = seed;
        this.orvik = orvik;
    }
    next() {
        this.state = (this.state + 0x9e3779b97f4a7c15n) & Bits.MASK;
        let z = this.state;
        z = ((z ^ (z >> 30n)) * 0xbf58476d1ce4e5b9n) & Bits.MASK;
        z = ((z ^ (z >> 27n)) * 0x94d049bb133111ebn) & Bits.MASK;
        return z ^ (z >> 31n);
    }
    number(lo, hi, withSign) {
        const r = this.next();
        const e = BigInt(lo) + (r % BigInt(hi - lo + 1));
        let b = ((e + 1023n) << 52n) | (this.next() >> 12n);
        if (withSign && r >> 63n !== 0n) b |= 1n << 63n;
        return f64(b);
    }
    point(lo, hi) {
        const x = this.number(lo, hi, true);
        const y = this.number(lo, hi, true);
        const z = this.number(lo, hi, true);
        const w = this.number(lo, hi, true);
        return this.orvik.homVec4(x, y, z, w);
    }
}

/** FNV-1a over 64-bit words; every NaN counts as one value. */
class Digest {
    hash = 0xcbf29ce484222325n;
    word(b) {
        for (let i = 0n; i < 64n; i += 8n) this.hash = ((this.hash ^ ((b >> i) & 0xffn)) * 0x100000001b3n) & Bits.MASK;
    }
    add(v) {
        this.word(Number.isNaN(v) ? 0x7ff8000000000000n : bits64(v));
    }
    all(values) {
        for (const v of values) this.add(v);
    }
}

const hex = (hash) => hash.toString(16).padStart(16, '0');

/**
 * Returns the two digests, each as 16 hex digits: `portable` of every result
 * through acos, cos, sin or pow but the motions', and `motion` of the motions
 * of S³. `orvik` is the package's module, `POINTS` and `MATRICES` the tables
 * of points_metric_algebra_reference.inc and
 * det_inverse_operators_reference.inc (bit patterns as BigInts).
 */
export function crossPlatformDigests(orvik, POINTS, MATRICES) {
    const point = (bits) => Float64Array.from(bits, f64);
    const matrix = point;
    const g = new Bits(0x6f7276696b646967n, orvik);
    const [metric, world, rotations, perspective, normalize, batch] = Array.from({ length: 6 }, () => new Digest());
    const inf = Infinity;
    const nan = NaN;

    const points = [];
    for (let i = 0; i < 3000; ++i) points.push(g.point(-8, 8));
    for (let i = 0; i < 500; ++i) points.push(g.point(-300, 300));
    for (const ref of POINTS.kPairRefs) points.push(point(ref.a), point(ref.b));
    points.push(orvik.homVec4(0, 0, 0, 0), orvik.homVec4(nan, 1, 0, 1), orvik.homVec4(inf, 1, 0, 1));
    for (let i = 0; i + 1 < points.length; ++i) {
        metric.add(orvik.fsDistance(points[i], points[i + 1]));
        metric.add(orvik.fsDistance(points[i], points[i]));
    }
    for (const ref of POINTS.kPairRefs) metric.add(orvik.fsDistance(point(ref.a), point(ref.b)));

    const specials = [0, -0, inf, -inf, nan, Math.PI / 2, Math.PI, -Math.PI / 4, 2 ** -30, 2 ** -1074, 2 ** 20,
        2 ** 1023, Number.MAX_VALUE, 6381956970095103 * 2 ** 797];
    for (let i = 0; i < 3000; ++i) {
        const s = g.number(-20, 30, true);
        const r = g.number(-5, 30, false);
        world.add(orvik.wFromDistance(s, r));
        const w = g.number(-60, 0, true);
        const r2 = g.number(-5, 30, false);
        world.add(orvik.sFromW(w, r2));
    }
    for (const ref of POINTS.kWFromDistanceRefs) world.add(orvik.wFromDistance(f64(ref.s_meters), f64(ref.R_meters)));
    for (const ref of POINTS.kSFromWRefs) world.add(orvik.sFromW(f64(ref.W), f64(ref.R_meters)));
    for (const v of specials) {
        world.add(orvik.wFromDistance(v, 1));
        world.add(orvik.sFromW(v, 1));
    }

    const rotate = [orvik.pglRotateZ, orvik.pglRotateXY, orvik.pglRotateXZ, orvik.pglRotateYZ,
        orvik.pglRotateXW, orvik.pglRotateYW, orvik.pglRotateZW];
    const angles = [...specials];
    for (let i = 0; i < 2000; ++i) angles.push(g.number(-30, 6, true));
    for (let i = 0; i < 300; ++i) angles.push(g.number(6, 1023, true));
    for (const ref of POINTS.kRotateZRefs) angles.push(f64(ref.angle));
    const m = new Float64Array(16);
    for (const a of angles) for (const r of rotate) rotations.all(r(a, m));

    for (let i = 0; i < 2000; ++i) {
        const fovy = g.number(-20, 1, false);
        const aspect = g.number(-3, 3, false);
        const zNear = g.number(-10, 2, false);
        const zFar = g.number(0, 12, false);
        perspective.all(orvik.pglPerspective(fovy, aspect, zNear, zFar));
    }
    perspective.all(orvik.pglPerspective(Math.PI / 2, 2, 1, 3));
    perspective.all(orvik.pglPerspective(nan, 1, 1, 2));

    for (let i = 0; i < 2000; ++i) {
        const a = new Float64Array(16);
        for (let k = 0; k < 16; ++k) a[k] = g.number(-4, 4, true);
        normalize.all(orvik.normalizeDet(a));
    }
    for (const ref of MATRICES.kMatrixInputs) normalize.all(orvik.normalizeDet(matrix(ref.m)));

    const array = new Float64Array(4 * points.length);
    points.forEach((p, i) => array.set(p, 4 * i));
    for (const ref of [points[0], points[1], orvik.homVec4(0, 0, 0, 1), orvik.homVec4(0, 0, 0, 0)]) {
        for (const n of [1, 7, 67, points.length]) batch.all(orvik.fsDistanceBatch(array.subarray(0, 4 * n), ref));
    }

    // The motions on consecutive points of the same set, the generator going
    // on where the groups above left it.
    const motion = new Digest();
    const fractions = [0, 0.25, 0.5, 0.75, 1, -0.5, 1.5, nan];
    const state = new Float64Array(8);
    for (let i = 0; i + 2 < points.length; ++i) {
        const [p, q, r] = [points[i], points[i + 1], points[i + 2]];
        const angle = g.number(-30, 4, true);
        const walk = orvik.pglGeodesicTranslate(p, q, angle);
        motion.all(walk);
        motion.all(orvik.pglGeodesicTranslateMeters(p, q, 1234000, 5838400));
        motion.all(orvik.geodesicExp(p, q));
        motion.all(orvik.geodesicLog(p, q));
        motion.all(orvik.geodesicInterpolate(p, q, fractions[i % 8]));
        motion.add(orvik.geodesicDistance(p, q));
        motion.add(orvik.s3Distance(p, q));
        const turn = orvik.pglFromQuaternions(p, q);
        motion.all(turn);
        motion.all(orvik.quaternionsOf(walk));
        motion.all(orvik.pglInterpolate(walk, turn, fractions[(i + 3) % 8]));
        motion.all(orvik.pglOrthonormalize(orvik.mul(walk, turn)));
        motion.all(orvik.pglLookAt(p, q, r));
        state.set(p);
        state.set(q, 4);
        motion.all(orvik.geodesicFlow(state, angle));
    }
    for (let i = 0; i < 500; ++i) {
        const p = g.point(-2, 2);
        const k = g.number(-1000, -1, false);
        const near = orvik.homVec4(p[0], p[1], p[2], p[3] + k);
        const across = orvik.homVec4(-p[1], p[0], -p[3], p[2] + k);
        for (const q of [near, across]) {
            motion.add(orvik.geodesicDistance(p, q));
            motion.add(orvik.s3Distance(p, q));
            const v = orvik.geodesicInterpolate(p, q, 0.5);
            motion.add(v[0]);
            motion.add(v[3]);
        }
    }
    for (const a of specials) {
        motion.all(orvik.pglGeodesicTranslate(orvik.homVec4(0, 0, 0, 1), orvik.homVec4(1, 0, 0, 0), a));
        motion.add(orvik._portableAsin(a));
    }

    // Frames and the reversed depth, after the motions.
    const scale = new Digest();
    for (let i = 0; i + 2 < points.length; ++i) scale.all(orvik.pglFrameAt(points[i], points[i + 1], points[i + 2]));
    for (const a of specials) {
        scale.all(orvik.pglPerspectiveReversedZ(a, 1.5, 0.01));
        scale.all(orvik.pglPerspectiveReversedZ(1.2, a, 0.01));
        scale.all(orvik.pglPerspectiveReversedZ(1.2, 1.5, a));
    }

    // Picking, in the motions' group, as the C++ test adds it.
    const lenses = [orvik.pglPerspective(1.0, 1.5, 0.01, 100.0), orvik.pglPerspectiveReversedZ(1.0, 1.5, 0.01)];
    const pixels = [0, 0.5, -0.25, 1, -1, 0.75, 2, nan];
    const radii = [0, 2 ** -30, 0.01, 0.5, 2, -0.5, nan];
    for (let i = 0; i + 3 < points.length; ++i) {
        const [p, q, r, s] = points.slice(i, i + 4);
        const view = orvik.pglLookAt(p, q, r);
        const lens = lenses[i % 2];
        const ray = orvik.cameraRay(view, lens, pixels[i % 8], pixels[(i + 3) % 8]);
        motion.all(ray);
        motion.all(orvik.geodesicRayPoint(ray, radii[(i + 2) % 7]));
        motion.add(orvik.geodesicRayBall(ray, r, radii[i % 7]));
        motion.all(orvik.geodesicRayTriangle(ray, q, r, s));
        motion.add(orvik.ballInView(view, lens, r, radii[i % 7]) ? 1 : 0);
    }
    const n = points.length - 1;
    const first = array.subarray(0, 4 * n);
    const following = array.subarray(4, 4 * n + 4);
    motion.all(orvik.geodesicDistanceBatch(first, following));
    motion.all(orvik.geodesicDistanceBatch(first, points[5]));
    motion.all(orvik.geodesicLogBatch(first, following));
    motion.all(orvik.geodesicExpBatch(first, following));
    motion.all(orvik.geodesicInterpolateBatch(first, following, 0.25));
    const view = orvik.pglLookAt(points[0], points[1], points[2]);
    const ball = Float64Array.from({ length: n }, (_, i) => radii[i % 7]);
    motion.all(orvik.ballInViewBatch(view, lenses[1], first, ball));
    const ray = orvik.cameraRay(view, lenses[0], 0.5, -0.25);
    const mesh = orvik.geodesicRayMesh(ray, array.subarray(0, 4 * 67), Uint32Array.from({ length: 66 }, (_, k) => k));
    motion.all(mesh.hit);
    motion.add(mesh.triangle === null ? -1 : mesh.triangle);

    const total = new Digest();
    for (const group of [metric, world, rotations, perspective, normalize, batch]) total.word(group.hash);
    return { portable: hex(total.hash), motion: hex(motion.hash), scale: hex(scale.hash) };
}
