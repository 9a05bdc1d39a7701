// The reference vectors of tests/data and the cross-platform digest, through
// the package's API: it must give the C++ library's bits. Results built from
// + − × ÷ √ match the vectors to the bit; those through acos, cos, sin or pow
// within 2 ulp of the correctly rounded vectors, as in the C++ tests. The
// digest then checks that those are the C++ library's own bits.

import assert from 'node:assert/strict';
import { test } from 'node:test';

import * as orvik from 'orvik';
import { bits32, bits64, f32, f64, load, portableDigest } from './refdata.js';

const POINTS = load('points_metric_algebra_reference.inc');
const MATRICES = load('det_inverse_operators_reference.inc');
const AFFINE = load('affine_inverse_reference.inc');

const point = (bits) => Float64Array.from(bits, f64);
const matrix = (bits) => Float64Array.from(bits, f64);

const LIBM_ULPS = 2n;

/** Whether `actual` is within `ulps` of the double with bit pattern `bits` (NaN matching any NaN). */
function near(actual, bits, ulps) {
    const e = f64(bits);
    if (Number.isNaN(actual) || Number.isNaN(e)) return Number.isNaN(actual) && Number.isNaN(e);
    if (bits64(actual) === bits) return true;
    if (Math.sign(actual) !== Math.sign(e) || !Number.isFinite(actual) || !Number.isFinite(e)) return false;
    const d = (bits64(actual) & ~(1n << 63n)) - (bits & ~(1n << 63n));
    return (d < 0n ? -d : d) <= ulps;
}

/** Collects the results that differ from their expected bit patterns by more than `ulps`. */
class Check {
    constructor(ulps = 0n) {
        this.ulps = ulps;
        this.bad = [];
    }
    one(what, actual, bits) {
        if (!near(actual, bits, this.ulps)) this.bad.push(`${what}: got ${actual}, expected ${f64(bits)}`);
    }
    all(what, actual, bits) {
        assert.equal(actual.length, bits.length, what);
        bits.forEach((b, k) => this.one(`${what} [${k}]`, actual[k], b));
    }
    done() {
        assert.deepEqual(this.bad, []);
    }
}

test('point operations', () => {
    const c = new Check();
    for (const ref of POINTS.kPointRefs) {
        const p = point(ref.p);
        c.one(`norm(${p})`, orvik.norm(p), ref.norm);
        c.all(`normalize(${p})`, orvik.normalize(p), ref.normalized);
        c.all(`cartesian3(${p})`, orvik.cartesian3(p), ref.cartesian);
        assert.equal(orvik.pickBestCard(p), ref.card, `pickBestCard(${p})`);
    }
    c.done();
});

test('pair operations and the metric', () => {
    const c = new Check();
    const libm = new Check(LIBM_ULPS);
    for (const ref of POINTS.kPairRefs) {
        const a = point(ref.a);
        const b = point(ref.b);
        c.one(`dot(${a}, ${b})`, orvik.dot(a, b), ref.dot);
        libm.one(`fsDistance(${a}, ${b})`, orvik.fsDistance(a, b), ref.fs_distance);
        POINTS.kSameTolerances.forEach((tol, k) => {
            const expected = ref.same_point[k] === '1';
            assert.equal(orvik.isSamePoint(a, b, tol), expected, `isSamePoint(${a}, ${b}, ${tol})`);
            assert.equal(orvik.isAntipodalTo(a, b, tol), expected, `isAntipodalTo(${a}, ${b}, ${tol})`);
        });
    }
    c.done();
    libm.done();
});

test('world distance mapping', () => {
    const c = new Check(LIBM_ULPS);
    for (const r of POINTS.kWFromDistanceRefs) {
        c.one(`wFromDistance(${f64(r.s_meters)}, ${f64(r.R_meters)})`, orvik.wFromDistance(f64(r.s_meters), f64(r.R_meters)), r.w);
    }
    for (const r of POINTS.kSFromWRefs) {
        c.one(`sFromW(${f64(r.W)}, ${f64(r.R_meters)})`, orvik.sFromW(f64(r.W), f64(r.R_meters)), r.s_meters);
    }
    c.done();
});

test('apply, mul, transpose, rotateZ and the point batches', () => {
    const c = new Check();
    for (const ref of POINTS.kApplyRefs) {
        const m = matrix(ref.m);
        const p = point(ref.p);
        c.all('apply', orvik.apply(m, p), ref.result);
        c.all('applyBatch', orvik.applyBatch(m, p), ref.result);
        c.all('cpuPGLActionBatch', orvik.cpuPGLActionBatch(m, p), ref.result);
    }
    for (const ref of POINTS.kMulRefs) {
        c.all('mul', orvik.mul(matrix(ref.a), matrix(ref.b)), ref.product);
        c.all('transpose', orvik.transpose(matrix(ref.a)), ref.transpose_a);
    }
    c.done();
    const libm = new Check(LIBM_ULPS);
    for (const r of POINTS.kRotateZRefs) libm.all(`pglRotateZ(${f64(r.angle)})`, orvik.pglRotateZ(f64(r.angle)), r.m);
    libm.done();
});

test('determinant, normalizeDet, both inverses, the residual and the operators', () => {
    const c = new Check();
    const libm = new Check(LIBM_ULPS);
    const inputs = MATRICES.kMatrixInputs;
    const m = (i) => matrix(inputs[i].m);
    for (const r of MATRICES.kDetRefs) {
        c.one(`det(${inputs[r.matrix].name})`, orvik.det(m(r.matrix)), r.det);
        libm.all(`normalizeDet(${inputs[r.matrix].name})`, orvik.normalizeDet(m(r.matrix)), r.normalized_pow);
    }
    const all = new Float64Array(16 * MATRICES.kDetRefs.length);
    MATRICES.kDetRefs.forEach((r, i) => all.set(m(r.matrix), 16 * i));
    c.all('detBatch', orvik.detBatch(all), MATRICES.kDetRefs.map((r) => r.det));
    for (const r of MATRICES.kInverseRefs) {
        c.all(`inverse(${inputs[r.matrix].name}, ${f64(r.delta)}, ${r.max_iter})`, orvik.inverse(m(r.matrix), f64(r.delta), r.max_iter), r.result);
    }
    for (const r of MATRICES.kOperatorRefs) {
        const a = m(r.a);
        const delta = f64(r.delta);
        c.all('resonance', orvik.computeResonance(a), r.resonance);
        c.all('projector', orvik.computeProjector(a, delta), r.projector);
        c.all('projector_of_resonance', orvik.computeProjector(orvik.computeResonance(a), delta), r.projector_of_resonance);
        c.all('deformed', orvik.deformedTensorProduct(a, m(r.b), f64(r.epsilon)), r.deformed);
    }
    for (const r of AFFINE.kAffineInverseRefs) {
        const x = orvik.affineInverse(matrix(r.m));
        c.all(`affineInverse(${r.name})`, x, r.result);
        c.one(`inverseResidual(${r.name})`, orvik.inverseResidual(matrix(r.m), x), r.residual);
    }
    c.done();
    libm.done();
});

test('conversions to the GPU layouts round each coordinate to f32', () => {
    // Every reference point's coordinates, each against Math.fround (round to
    // nearest, ties to even): the conversion the library states.
    const pts = new Float64Array(POINTS.kPointRefs.flatMap((r) => r.p.map(f64)));
    const gpu = orvik.batchToGpu(pts);
    assert.deepEqual([...gpu].map(bits32), [...pts].map((v) => bits32(Math.fround(v))));
    assert.deepEqual([...orvik.homVec4ToGpu(pts.subarray(0, 4))].map(bits32), [...gpu.subarray(0, 4)].map(bits32));
    const m = matrix(POINTS.kMulRefs[1].a);
    assert.deepEqual([...orvik.pgl4ToGpu(m)].map(bits32), [...m].map((v) => bits32(Math.fround(v))));
    assert.equal(f32(bits32(1 / 3)), Math.fround(1 / 3));
});

/** splitmix64, the generator of the C++ digest test, step for step. */
class Bits {
    static MASK = (1n << 64n) - 1n;
    constructor(seed) {
        this.state = seed;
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
        return orvik.homVec4(x, y, z, w);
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

test('the cross-platform digest: the inputs and the order of the C++ test, so the committed value', () => {
    assert.ok(orvik.portableMath, 'the package is built with the portable functions');
    const g = new Bits(0x6f7276696b646967n);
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

    const total = new Digest();
    for (const group of [metric, world, rotations, perspective, normalize, batch]) total.word(group.hash);
    assert.equal(total.hash.toString(16).padStart(16, '0'), portableDigest().toString(16).padStart(16, '0'));
});
