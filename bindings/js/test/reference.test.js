// The reference vectors of tests/data and the cross-platform digest, through
// the package's API: it must give the C++ library's bits. Results built from
// + − × ÷ √ match the vectors to the bit; those through acos, cos, sin or pow
// within 2 ulp of the correctly rounded vectors, as in the C++ tests. The
// digest then checks that those are the C++ library's own bits.

import assert from 'node:assert/strict';
import { test } from 'node:test';

import * as orvik from 'orvik';
import { crossPlatformDigests } from './digest.js';
import { bits32, bits64, committedDigests, f32, f64, load } from './refdata.js';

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

test('vector primitives: the inverse square root and the single-precision lanes', () => {
    const c = new Check();
    for (const ref of POINTS.kInvSqrtRefs) c.one(`cordicInvSqrt(${f64(ref.x)})`, orvik.cordicInvSqrt(f64(ref.x)), ref.result);
    c.done();
    const same = (got, bits) => bits32(got) === Number(bits) || Number.isNaN(f32(bits));
    for (const ref of POINTS.kSimdRefs) {
        // The lanes are floats already, so the binding's rounding to f32 keeps them.
        const a = Float64Array.from(ref.a_f32, f32);
        const b = Float64Array.from(ref.b_f32, f32);
        assert.ok(same(orvik.simdDot4(a, b), ref.dot_f32), `simdDot4(${a}, ${b})`);
        assert.deepEqual([...orvik.simdNormalize3(a)].map((v, k) => same(v, ref.normalized_f32[k])), [true, true, true, true], `simdNormalize3(${a})`);
    }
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

test('the cross-platform digests, the motions\' apart: the inputs and the order of the C++ test, so the committed values', () => {
    assert.ok(orvik.portableMath, 'the package is built with the portable functions');
    assert.deepEqual(crossPlatformDigests(orvik, POINTS, MATRICES), committedDigests());
});
