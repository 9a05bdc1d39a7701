// Objects in their own frames and the reversed depth as a JavaScript caller
// meets them: the library's bits (each batch row the single call, the single
// call the composition it is defined as), the lengths, and the bad inputs.

import assert from 'node:assert/strict';
import { test } from 'node:test';

import * as orvik from 'orvik';

const bits32 = (a) => [...new Uint32Array(a.buffer, a.byteOffset, a.length)];
const bits64 = (a) => [...new Uint32Array(a.buffer, a.byteOffset, a.length * 2)];
const VIEW = orvik.pglLookAt(orvik.homVec4(0.1, -0.2, 0.3, 0.9), orvik.homVec4(0, 0, -1, 0.2), orvik.homVec4(0, 1, 0, 0.1));

function frames(n) {
    const out = new Float64Array(16 * n);
    for (let i = 0; i < n; ++i) {
        const c = orvik.homVec4(Math.sin(i + 1), Math.cos(2 * i), 0.3 * i - 1, 0.7);
        out.set(orvik.pglFrameAt(c, orvik.homVec4(0, 0, -1, 0), orvik.homVec4(0, 1, 0, 0)), 16 * i);
    }
    return out;
}

test('a frame is the look-at transposed, and NaN where that is', () => {
    const c = orvik.homVec4(0.2, 0.1, -0.3, 0.9);
    const f = orvik.homVec4(0, 0, -1, 0);
    const u = orvik.homVec4(0, 1, 0, 0);
    assert.deepEqual(bits64(orvik.pglFrameAt(c, f, u)), bits64(orvik.transpose(orvik.pglLookAt(c, f, u))));
    assert.ok(orvik.pglFrameAt(orvik.homVec4(0, 0, 0, 0), f, u).every(Number.isNaN));
});

test('the reversed depth is zNear over the distance, and NaN without a near plane', () => {
    const m = orvik.pglPerspectiveReversedZ(Math.PI / 2, 2, 0.5);
    const clip = orvik.apply(m, orvik.homVec4(0, 0, -2, 1));
    assert.equal(clip[2] / clip[3], 0.25);
    for (const zNear of [0, -1, NaN, Infinity]) assert.ok(orvik.pglPerspectiveReversedZ(1.2, 1.5, zNear).every(Number.isNaN), `${zNear}`);
});

test('the batches give the single calls\' bits, and the single calls the library\'s composition', () => {
    for (const n of [0, 1, 7, 67]) {
        const models = frames(n);
        const mv = orvik.modelViewBatchToGpu(VIEW, models);
        assert.equal(mv.length, 16 * n);
        const world = new Float64Array(4 * n).map((_, k) => Math.sin(3 * k + 1));
        const frame = models.length ? models.subarray(0, 16) : orvik.identity();
        const local = orvik.pointsToLocalGpu(frame, world);
        for (let i = 0; i < n; ++i) {
            const model = models.subarray(16 * i, 16 * i + 16);
            const single = orvik.modelViewToGpu(VIEW, model);
            assert.deepEqual(bits32(mv.subarray(16 * i, 16 * i + 16)), bits32(single), `model ${i} of ${n}`);
            assert.deepEqual(bits32(single), bits32(orvik.pgl4ToGpu(orvik.mul(VIEW, model))));
            const p = world.subarray(4 * i, 4 * i + 4);
            assert.deepEqual(bits32(local.subarray(4 * i, 4 * i + 4)), bits32(orvik.homVec4ToGpu(orvik.apply(orvik.transpose(frame), p))));
        }
    }
    // A shorter output takes the first rows; a longer one keeps the rest.
    const out = new Float32Array(16 * 4).fill(-9);
    orvik.modelViewBatchToGpu(VIEW, frames(2), out);
    assert.ok(out.subarray(32).every((v) => v === -9));
    assert.equal(orvik.pointsToLocalGpu(VIEW, new Float64Array(12), new Float32Array(4)).length, 4);
});

test('the object vertex is the camera vertex of the composed model-view', () => {
    const frame = frames(1);
    const proj = orvik.pglPerspectiveReversedZ(1.2, 1.5, 0.01);
    const p = orvik.homVec4(0.01, -0.02, 0.03, 1);
    const got = orvik.cpuS3ObjectVertex(VIEW, frame, proj, p);
    const want = orvik.cpuS3CameraVertex(orvik.mul(VIEW, frame), proj, p);
    assert.deepEqual(bits64(got.clip_position), bits64(want.clip_position));
    assert.deepEqual(bits64(got.eye_position), bits64(want.eye_position));
    assert.equal(got.card, want.card);
});

test('bad inputs are refused with the host\'s errors', () => {
    assert.throws(() => orvik.modelViewBatchToGpu(VIEW, new Float32Array(16)), TypeError);
    assert.throws(() => orvik.modelViewBatchToGpu(VIEW, new Float64Array(15)), /modelViewBatchToGpu/);
    assert.throws(() => orvik.pointsToLocalGpu(VIEW, new Float64Array(3)), /pointsToLocalGpu/);
    assert.throws(() => orvik.pointsToLocalGpu([1, 2], new Float64Array(4)), TypeError);
    assert.throws(() => orvik.modelViewToGpu(VIEW), TypeError);
    assert.throws(() => orvik.pglPerspectiveReversedZ(1.2, 1.5, 'near'), TypeError);
    const shared = new Float64Array(32);
    assert.throws(() => orvik.modelViewBatchToGpu(VIEW, shared, new Float32Array(shared.buffer, 0, 32)), /overlaps/);
    assert.throws(() => orvik.pointsToLocalGpu(VIEW, shared, new Float32Array(shared.buffer, 0, 16)), /overlaps/);
    // The module keeps working after an error.
    assert.equal(orvik.modelViewBatchToGpu(VIEW, frames(1)).length, 16);
});
