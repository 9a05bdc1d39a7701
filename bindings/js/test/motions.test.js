// The motions of S³, the predicates, the host steps of the shaders and the
// pipelines' descriptors as a JavaScript caller meets them: their bad inputs
// (TypeErrors raised before the module is called), the NaN results the
// library defines for degenerate input, destinations, and the properties the
// library promises, which a wrong binding (swapped operands, a wrong
// address, a state read as two separate points) breaks. Their bits are the
// motions' digest's business (reference.test.js).

import assert from 'node:assert/strict';
import { test } from 'node:test';

import * as orvik from 'orvik';

import { checkDestinations } from './destination.js';

const P = () => orvik.homVec4(0.3, -0.2, 0.5, 0.8);
const Q = () => orvik.homVec4(-0.1, 0.6, 0.2, 0.7);
const UP = () => orvik.homVec4(0, 1, 0, 0);
const M = () => orvik.pglGeodesicTranslate(P(), Q(), 0.4);
const Y = () => Float64Array.from([...orvik.normalize(orvik.homVec4(0, 0, 0, 1)), 0.2, -0.1, 0.3, 0]);

function stillWorks() {
    assert.deepEqual([...orvik.apply(orvik.pglTranslate(1, 2, 3), orvik.homVec4(0, 0, 0, 1))], [1, 2, 3, 1]);
}

const near = (a, b, tol, what) => {
    assert.equal(a.length, b.length, what);
    for (let k = 0; k < a.length; ++k) assert.ok(Math.abs(a[k] - b[k]) <= tol, `${what}: [${k}] ${a[k]} vs ${b[k]}`);
};

test('wrong arrays and arguments are TypeErrors, after which the module works', () => {
    const cases = [
        ['pglGeodesicTranslate short v', () => orvik.pglGeodesicTranslate(P(), new Float64Array(3), 1), /v must have length 4, got 3/],
        ['pglGeodesicTranslateMeters string', () => orvik.pglGeodesicTranslateMeters(P(), Q(), '1', 2), /sMeters must be a number/],
        ['geodesicExp plain array', () => orvik.geodesicExp([0, 0, 0, 1], Q()), /p must be a Float64Array\(4\), not an Array/],
        ['geodesicLog Float32Array', () => orvik.geodesicLog(P(), new Float32Array(4)), /q must be a Float64Array\(4\), not a Float32Array/],
        ['geodesicDistance matrix', () => orvik.geodesicDistance(M(), Q()), /p must have length 4, got 16/],
        ['s3Distance missing', () => orvik.s3Distance(P()), /q must be a Float64Array\(4\), not undefined/],
        ['geodesicInterpolate t missing', () => orvik.geodesicInterpolate(P(), Q()), /t must be a number, not undefined/],
        ['pglFromQuaternions', () => orvik.pglFromQuaternions(P(), new Float64Array(8)), /r must have length 4, got 8/],
        ['quaternionsOf a point', () => orvik.quaternionsOf(P()), /m must have length 16, got 4/],
        ['quaternionsOf dst of 4', () => orvik.quaternionsOf(M(), new Float64Array(4)), /dst must have length 8, got 4/],
        ['pglInterpolate', () => orvik.pglInterpolate(M(), new Float64Array(15), 0.5), /b must have length 16, got 15/],
        ['pglOrthonormalize null', () => orvik.pglOrthonormalize(null), /m must be a Float64Array\(16\), not null/],
        ['pglLookAt without up', () => orvik.pglLookAt(P(), Q()), /up must be a Float64Array\(4\), not undefined/],
        ['geodesicFlow of a point', () => orvik.geodesicFlow(P(), 1), /y must have length 8, got 4/],
        ['cpuGeodesicRk4Step dst of 4', () => orvik.cpuGeodesicRk4Step(Y(), 0.1, new Float64Array(4)), /dst must have length 8/],
        ['cpuGeodesicRk4Batch swapped', () => orvik.cpuGeodesicRk4Batch(Y(), 0.1), /dt must be a number, not a Float64Array/],
        ['cpuGeodesicRk4Batch 8k + 4', () => orvik.cpuGeodesicRk4Batch(0.1, new Float64Array(12)), /multiple of 8 numbers, got 12/],
        ['cpuIdempotentNewtonStep', () => orvik.cpuIdempotentNewtonStep(new Float64Array(9)), /p must have length 16, got 9/],
        ['cpuIdempotentNewtonBatch 16k + 4', () => orvik.cpuIdempotentNewtonBatch(new Float64Array(20)), /multiple of 16 numbers, got 20/],
        ['isFinite of 8', () => orvik.isFinite(new Float64Array(8)), /Float64Array\(4\) or Float64Array\(16\), not one of length 8/],
        ['isFinite of an Array', () => orvik.isFinite([1, 2, 3, 4]), /not an Array/],
        ['inverseResidualBelow tol', () => orvik.inverseResidualBelow(M(), M(), '1e-9'), /tol must be a number, not a string/],
        ['_portableAsin', () => orvik._portableAsin(1n), /x must be a number, not a bigint/],
    ];
    for (const [name, call, message] of cases) {
        assert.throws(call, (e) => e instanceof TypeError && message.test(e.message), name);
        stillWorks();
    }
    const detached = P();
    structuredClone(detached.buffer, { transfer: [detached.buffer] });
    assert.throws(() => orvik.isFinite(detached), (e) => e instanceof TypeError && /detached/.test(e.message));
    stillWorks();
});

test('degenerate input gives the NaN results the library defines, and isFinite tells them', () => {
    const zero = orvik.homVec4(0, 0, 0, 0);
    const cases = [
        ['translate by a NaN angle', () => orvik.pglGeodesicTranslate(P(), Q(), NaN), 16],
        ['translate toward the point itself', () => orvik.pglGeodesicTranslate(P(), P(), 1), 16],
        ['translate by an infinite distance', () => orvik.pglGeodesicTranslateMeters(P(), Q(), Infinity, 1), 16],
        ['exp at the zero point', () => orvik.geodesicExp(zero, Q()), 4],
        ['exp along an infinite direction', () => orvik.geodesicExp(P(), orvik.homVec4(Infinity, 0, 0, 0)), 4],
        ['log to the zero point', () => orvik.geodesicLog(P(), zero), 4],
        ['interpolate at t = NaN', () => orvik.geodesicInterpolate(P(), Q(), NaN), 4],
        ['quaternions of a zero factor', () => orvik.pglFromQuaternions(zero, Q()), 16],
        ['quaternionsOf a scaled rotation', () => orvik.quaternionsOf(orvik.pglScale(2, 2, 2)), 8],
        ['quaternionsOf a reflection', () => orvik.quaternionsOf(orvik.pglScale(-1, 1, 1)), 8],
        ['interpolate to a non-rotation', () => orvik.pglInterpolate(M(), orvik.pglTranslate(1, 0, 0), 0.5), 16],
        ['orthonormalize a reflection', () => orvik.pglOrthonormalize(orvik.pglScale(-1, 1, 1)), 16],
        ['look along up', () => orvik.pglLookAt(orvik.homVec4(0, 0, 0, 1), UP(), UP()), 16],
        ['flow for a NaN time', () => orvik.geodesicFlow(Y(), NaN), 8],
    ];
    for (const [name, call, n] of cases) {
        const r = call();
        assert.equal(r.length, n, name);
        assert.ok(r.every(Number.isNaN), `${name}: ${r}`);
        if (n !== 8) assert.equal(orvik.isFinite(r), false, name);
    }
    assert.ok(Number.isNaN(orvik.geodesicDistance(zero, P())), 'geodesicDistance: NaN, not 0 as fsDistance');
    assert.equal(orvik.fsDistance(zero, P()), 0);
    assert.ok(Number.isNaN(orvik.s3Distance(P(), orvik.homVec4(NaN, 0, 0, 1))));
    assert.equal(orvik.isFinite(M()), true);
    assert.equal(orvik.isFinite(orvik.homVec4(1, 2, 3, -Infinity)), false);
    assert.equal(orvik.isFinite(orvik.homVec4(1, 2, 3, -0)), true);
    // inverseResidualBelow: strictly below, and false for any NaN.
    const m = orvik.pglTranslate(1, 2, 3);
    const x = orvik.affineInverse(m);
    const residual = orvik.inverseResidual(m, x);
    const below = [[residual, false], [residual + 1e-300, true], [Infinity, true], [NaN, false]];
    for (const [tol, expected] of below) assert.equal(orvik.inverseResidualBelow(m, x, tol), expected, `tol ${tol}`);
    assert.equal(orvik.inverseResidualBelow(m, orvik.affineInverse(new Float64Array(16)), Infinity), false, 'a NaN residual');
});

test('the motions keep what they promise', () => {
    const p = orvik.normalize(P());
    const q = orvik.normalize(Q());
    // A translation: a rotation whose transpose undoes it, and which moves p by the angle.
    const t = orvik.pglGeodesicTranslate(p, q, 0.4);
    near(orvik.mul(orvik.transpose(t), t), orvik.identity(), 1e-15, 'tᵀt');
    assert.ok(Math.abs(orvik.geodesicDistance(p, orvik.apply(t, p)) - 0.4) < 1e-15);
    near(orvik.pglGeodesicTranslateMeters(p, q, 1234e3, 5838.4e3), orvik.pglGeodesicTranslate(p, q, 1234e3 / (2 * 5838.4e3)), 0, 'metres');
    // exp and log: log's norm is the distance, exp of it reaches q.
    const v = orvik.geodesicLog(p, q);
    assert.ok(Math.abs(orvik.norm(v) - orvik.geodesicDistance(p, q)) < 1e-15);
    assert.ok(orvik.isSamePoint(orvik.geodesicExp(p, v), q, 1e-14));
    assert.ok(Math.abs(orvik.dot(v, p)) < 1e-15, 'the log is tangent at p');
    // Interpolation: exact ends, the middle halfway; distances of S³ and RP³.
    assert.deepEqual(orvik.geodesicInterpolate(p, q, 0), p);
    assert.deepEqual(orvik.geodesicInterpolate(P(), Q(), 1), q);
    const mid = orvik.geodesicInterpolate(p, q, 0.5);
    assert.ok(Math.abs(orvik.geodesicDistance(p, mid) - orvik.geodesicDistance(mid, q)) < 1e-15);
    const minusQ = orvik.homVec4(-q[0], -q[1], -q[2], -q[3]);
    assert.equal(orvik.geodesicDistance(p, minusQ), orvik.geodesicDistance(p, q));
    assert.ok(Math.abs(orvik.s3Distance(p, minusQ) - (Math.PI - orvik.s3Distance(p, q))) < 1e-15);
    // Quaternion pairs: l at 0–3 and r at 4–7, as pglFromQuaternions takes them.
    const pair = orvik.quaternionsOf(t);
    near(orvik.pglFromQuaternions(pair.subarray(0, 4), pair.subarray(4, 8)), t, 1e-15, 'quaternion round trip');
    assert.deepEqual([...orvik.quaternionsOf(orvik.identity())], [0, 0, 0, 1, 0, 0, 0, 1]);
    const rot = orvik.pglRotateXW(1.1);
    assert.deepEqual(orvik.pglInterpolate(t, rot, 0), t);
    near(orvik.pglInterpolate(t, rot, 1).map(Math.abs), rot.map(Math.abs), 0, 'the far end, up to sign');
    // Orthonormalize a drifted rotation; look-at maps eye and forward where promised.
    const drifted = t.map((e, k) => e * (1 + 1e-9 * ((k % 3) - 1)));
    near(orvik.pglOrthonormalize(drifted), t, 1e-8, 'nearest rotation');
    const view = orvik.pglLookAt(p, q, UP());
    assert.ok(orvik.isSamePoint(orvik.apply(view, p), orvik.homVec4(0, 0, 0, 1), 1e-15));
    const ahead = orvik.apply(view, orvik.geodesicExp(p, orvik.geodesicLog(p, q)));
    assert.ok(ahead[2] < 0 && Math.abs(ahead[0]) < 1e-15 && Math.abs(ahead[1]) < 1e-15, `forward lands on −z: ${ahead}`);
});

test('the geodesic flow and the host steps of the shaders, single and as batches', () => {
    const y = Y();
    // The state is q at 0–3 and v at 4–7: the exact flow keeps |q| = 1 and moves q along v.
    const exact = orvik.geodesicFlow(y, 0.5);
    assert.ok(Math.abs(orvik.norm(exact.subarray(0, 4)) - 1) < 1e-15);
    const rk4 = orvik.cpuGeodesicRk4Step(y, 0.5);
    near(rk4, exact, 1e-5, 'one RK4 step against the exact flow');
    assert.ok(rk4.some((c, k) => c !== exact[k]), 'RK4 is not the closed form');
    // A projector is a fixed point of the purification step; 0.5·I moves to 0.5·I as well (3/4 − 2/8).
    const proj = orvik.identity();
    proj[10] = 0;
    proj[15] = 0;
    assert.deepEqual(orvik.cpuIdempotentNewtonStep(proj), proj);
    const half = orvik.identity().map((e) => e / 2);
    assert.deepEqual(orvik.cpuIdempotentNewtonStep(half), half);

    // Batches give the single step element by element: copied, in place, in the module's memory.
    const n = 5;
    const states = new Float64Array(8 * n);
    for (let i = 0; i < n; ++i) states.set(orvik.geodesicFlow(y, 0.3 * i), 8 * i);
    const mats = new Float64Array(16 * n);
    for (let i = 0; i < n; ++i) mats.set(orvik.pglRotateXY(0.2 * i).map((e) => e * (0.6 + 0.1 * i)), 16 * i);
    const single = (all, size, step) => Float64Array.from({ length: all.length }, (_, k) => step(all.subarray(k - (k % size), k - (k % size) + size))[k % size]);
    const expectRk4 = single(states, 8, (s) => orvik.cpuGeodesicRk4Step(s, 0.1));
    const expectNewton = single(mats, 16, (m) => orvik.cpuIdempotentNewtonStep(m));
    assert.deepEqual(orvik.cpuGeodesicRk4Batch(0.1, states), expectRk4);
    assert.deepEqual(orvik.cpuIdempotentNewtonBatch(mats), expectNewton);
    const inPlace = states.slice();
    assert.equal(orvik.cpuGeodesicRk4Batch(0.1, inPlace, inPlace), inPlace);
    assert.deepEqual(inPlace, expectRk4);
    const here = orvik.alloc(Float64Array, 16 * n);
    here.set(mats);
    orvik.cpuIdempotentNewtonBatch(here, here);
    assert.deepEqual(Float64Array.from(here), expectNewton);
    // The shorter length counts; the rest of dst is left alone.
    const long = new Float64Array(8 * n + 8).fill(7);
    orvik.cpuGeodesicRk4Batch(0.1, states, long);
    assert.deepEqual([...long.subarray(8 * n)], Array(8).fill(7));
    assert.deepEqual(orvik.cpuGeodesicRk4Batch(0.1, states, new Float64Array(8)), expectRk4.subarray(0, 8));
    // Overlap other than element for element is refused, in and out of the module's memory.
    const cases = [
        ['one state ahead', () => orvik.cpuGeodesicRk4Batch(0.1, states.subarray(0, 32), states.subarray(8, 40))],
        ['half a matrix ahead', () => orvik.cpuIdempotentNewtonBatch(here.subarray(0, 32), here.subarray(8, 40))],
    ];
    for (const [name, call] of cases) {
        assert.throws(call, (e) => e instanceof TypeError && /overlaps the input/.test(e.message), name);
        stillWorks();
    }
    orvik.free(here);
});

test('a destination is written and returned', () => {
    const cases = [
        ['pglGeodesicTranslate', (d) => orvik.pglGeodesicTranslate(P(), Q(), 0.3, d), 16],
        ['pglGeodesicTranslateMeters', (d) => orvik.pglGeodesicTranslateMeters(P(), Q(), 10, 20, d), 16],
        ['geodesicExp', (d) => orvik.geodesicExp(P(), Q(), d), 4],
        ['geodesicLog', (d) => orvik.geodesicLog(P(), Q(), d), 4],
        ['geodesicInterpolate', (d) => orvik.geodesicInterpolate(P(), Q(), 0.3, d), 4],
        ['pglFromQuaternions', (d) => orvik.pglFromQuaternions(P(), Q(), d), 16],
        ['quaternionsOf', (d) => orvik.quaternionsOf(M(), d), 8],
        ['pglInterpolate', (d) => orvik.pglInterpolate(M(), orvik.identity(), 0.3, d), 16],
        ['pglOrthonormalize', (d) => orvik.pglOrthonormalize(M(), d), 16],
        ['pglLookAt', (d) => orvik.pglLookAt(P(), Q(), UP(), d), 16],
        ['geodesicFlow', (d) => orvik.geodesicFlow(Y(), 0.3, d), 8],
        ['cpuGeodesicRk4Step', (d) => orvik.cpuGeodesicRk4Step(Y(), 0.3, d), 8],
        ['cpuIdempotentNewtonStep', (d) => orvik.cpuIdempotentNewtonStep(M(), d), 16],
    ];
    checkDestinations(cases);
    // The operands may be the destination.
    const m = M();
    const expected = orvik.pglOrthonormalize(m);
    assert.deepEqual(orvik.pglOrthonormalize(m, m), expected);
});

test('each pipeline descriptor: its module, entry point and bindings, as the catalogue has them', () => {
    const cat = orvik.catalogue();
    assert.deepEqual(Object.keys(orvik.ComputePipelineKind), cat.compute.map((p) => p.kind));
    for (const p of cat.compute) {
        const desc = orvik.computePipelineDesc(p.value);
        assert.equal(desc.kind, p.value);
        assert.equal(desc.shader, orvik.WGSL_TEXTS[p.text]);
        assert.equal(desc.workgroup_size, p.workgroup_size);
        assert.equal(desc.entryPoint, orvik.entryPoint(p.value));
        assert.deepEqual(desc.bindings, p.bindings);
        assert.deepEqual(orvik.pipelineModuleParts(p.value), p.module.parts);
        assert.equal(p.module.parts.at(-1), p.text, `${p.kind}: its own text comes last`);
        assert.equal(desc.module, p.module.parts.map((name) => orvik.WGSL_TEXTS[name]).join('\n'), p.kind);
        assert.equal(desc.module.length, p.module.bytes);
        assert.match(desc.module, new RegExp(`fn ${desc.entryPoint}\\b`));
    }
    const kinds = cat.compute.length;
    for (const [name, call] of [['computePipelineDesc', () => orvik.computePipelineDesc(kinds)], ['pipelineModuleParts', () => orvik.pipelineModuleParts(-1)]]) {
        assert.throws(call, (e) => e instanceof RangeError && /is no ComputePipelineKind/.test(e.message), name);
        stillWorks();
    }
});
