// The host camera vertex as a JavaScript caller meets it: the single call
// against its definition (two products and the chart of the eye position),
// the batch's records read at the offsets the module reports, on ordinary
// arrays and on arrays from alloc(), and the bad inputs.

import assert from 'node:assert/strict';
import { test } from 'node:test';

import * as orvik from 'orvik';

const bits = (a) => [...new Uint32Array(a.buffer, a.byteOffset, a.length * 2)];
const L = orvik.CAMERA_VERTEX_LAYOUT;
const VIEW = orvik.pglLookAt(orvik.normalize(orvik.homVec4(0.1, 0.2, -0.3, 0.9)), orvik.homVec4(0, 0, 1, 0), orvik.homVec4(0, 1, 0, 0));
const PROJECTION = orvik.pglPerspective(1.1, 1.5, 0.1, 100);

// Positions whose eye images land in every chart, a tie, the zero point
// and a point with a NaN.
const POSITIONS = [
    [0, 0, 0, 1], [3, 0.5, -1, 0.2], [0.1, -4, 0.5, 1], [0.2, 0.1, -6, 0.3], [1, 1, 1, 1], [0, 0, 0, 0], [NaN, 0, 0, 1],
].map((p) => orvik.homVec4(...p));

function expected(p) {
    const eye = orvik.apply(VIEW, p);
    return { clip_position: orvik.apply(PROJECTION, eye), eye_position: eye, card: orvik.pickBestCard(eye) };
}

function same(got, want, what) {
    assert.deepEqual(bits(got.clip_position), bits(want.clip_position), `${what}: clip_position`);
    assert.deepEqual(bits(got.eye_position), bits(want.eye_position), `${what}: eye_position`);
    assert.equal(got.card, want.card, `${what}: card`);
}

test('the single call is the view, then the projection, then the chart of the eye position', () => {
    const cards = new Set();
    POSITIONS.forEach((p, i) => {
        const got = orvik.cpuS3CameraVertex(VIEW, PROJECTION, p);
        same(got, expected(p), `position ${i}`);
        cards.add(got.card);
        // A destination is written and returned.
        const dst = { clip_position: new Float64Array(4).fill(7), eye_position: new Float64Array(4).fill(7), card: 9 };
        assert.equal(orvik.cpuS3CameraVertex(VIEW, PROJECTION, p, dst), dst);
        same(dst, got, `position ${i} into dst`);
    });
    assert.equal(cards.size, 4, 'the positions reach all four charts');
});

test('batch records are laid out as the C++ CameraVertex, each the single call', () => {
    // On wasm32: two points of 8-byte doubles, the one-byte chart, padding to 8.
    assert.deepEqual({ ...L }, { size: 72, align: 8, clip_position: 0, eye_position: 32, card: 64 });
    const n = POSITIONS.length;
    const points = new Float64Array(4 * n);
    POSITIONS.forEach((p, i) => points.set(p, 4 * i));
    const per = L.size / 8;
    const copied = orvik.cpuS3CameraVertexBatch(VIEW, PROJECTION, points);
    assert.equal(copied.length, per * n);
    const bytes = new Uint8Array(copied.buffer);
    for (let i = 0; i < n; ++i) {
        const want = expected(POSITIONS[i]);
        same(orvik.cameraVertexAt(copied, i), want, `record ${i}`);
        // The raw bytes at the layout's offsets, as a GPU upload or a worker would read them.
        const raw = (offset) => new Float64Array(copied.buffer, i * L.size + offset, 4);
        same({ clip_position: raw(L.clip_position), eye_position: raw(L.eye_position), card: bytes[i * L.size + L.card] }, want, `bytes of record ${i}`);
    }

    // In the module's memory, the library writes the records in place.
    const here = orvik.alloc(Float64Array, points.length);
    here.set(points);
    const records = orvik.alloc(Float64Array, per * n);
    assert.equal(orvik.cpuS3CameraVertexBatch(VIEW, PROJECTION, here, records), records);
    for (let i = 0; i < n; ++i) same(orvik.cameraVertexAt(records, i), orvik.cameraVertexAt(copied, i), `record ${i} in the module`);
    orvik.free(records);
    orvik.free(here);

    // A shorter destination gets its records; a longer one keeps its tail.
    const short = orvik.cpuS3CameraVertexBatch(VIEW, PROJECTION, points, new Float64Array(per * 2));
    same(orvik.cameraVertexAt(short, 1), expected(POSITIONS[1]), 'short destination');
    const long = new Float64Array(per * (n + 1)).fill(5);
    orvik.cpuS3CameraVertexBatch(VIEW, PROJECTION, points, long);
    assert.ok(long.subarray(per * n).every((v) => v === 5), 'the tail is left as it was');
    same(orvik.cameraVertexAt(long, n - 1), expected(POSITIONS[n - 1]), 'long destination');
});

test('bad input is a TypeError or RangeError, after which the module works', () => {
    const points = new Float64Array(4 * 3);
    const per = L.size / 8;
    const records = orvik.cpuS3CameraVertexBatch(VIEW, PROJECTION, points);
    const shared = new Float64Array(64);
    const cases = [
        [TypeError, 'view of 4', () => orvik.cpuS3CameraVertex(new Float64Array(4), PROJECTION, POSITIONS[0]), /view must have length 16, got 4/],
        [TypeError, 'position missing', () => orvik.cpuS3CameraVertex(VIEW, PROJECTION), /position must be a Float64Array\(4\), not undefined/],
        [TypeError, 'dst an array', () => orvik.cpuS3CameraVertex(VIEW, PROJECTION, POSITIONS[0], new Float64Array(9)), /dst.clip_position must be a Float64Array\(4\), not undefined/],
        [TypeError, 'dst null', () => orvik.cpuS3CameraVertex(VIEW, PROJECTION, POSITIONS[0], null), /dst must be a CameraVertex, not null/],
        [TypeError, 'batch projection Float32Array', () => orvik.cpuS3CameraVertexBatch(VIEW, new Float32Array(16), points), /projection must be a Float64Array\(16\)/],
        [TypeError, 'batch points 4k + 2', () => orvik.cpuS3CameraVertexBatch(VIEW, PROJECTION, new Float64Array(6)), /points must hold a multiple of 4 numbers, got 6/],
        [TypeError, 'batch dst not whole records', () => orvik.cpuS3CameraVertexBatch(VIEW, PROJECTION, points, new Float64Array(per + 1)), new RegExp(`dst must hold a multiple of ${per} numbers`)],
        [TypeError, 'batch dst over points', () => orvik.cpuS3CameraVertexBatch(VIEW, PROJECTION, shared.subarray(0, 8), shared.subarray(4, 4 + 2 * per)), /dst overlaps points/],
        [TypeError, 'records of the wrong type', () => orvik.cameraVertexAt(new Float32Array(per), 0), /records must be a Float64Array/],
        [RangeError, 'record past the last', () => orvik.cameraVertexAt(records, 3), /record 3 is outside 0\.\.2/],
        [RangeError, 'negative record', () => orvik.cameraVertexAt(records, -1), /index -1 is not a non-negative integer/],
    ];
    for (const [Type, name, call, message] of cases) {
        assert.throws(call, (e) => e instanceof Type && message.test(e.message), name);
        assert.deepEqual([...orvik.apply(orvik.pglTranslate(1, 2, 3), orvik.homVec4(0, 0, 0, 1))], [1, 2, 3, 1]);
    }
});
