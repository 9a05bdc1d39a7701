// mulBatch as a JavaScript caller meets it: both forms against the single
// product, bit for bit, on ordinary arrays and on arrays from alloc(); the
// shorter length; views that overlap in every way the loop allows (the
// result must be what one product at a time leaves in the shared storage);
// and the bad inputs, TypeErrors after which the module goes on working.

import assert from 'node:assert/strict';
import { test } from 'node:test';

import * as orvik from 'orvik';

const bits = (a) => [...new Uint32Array(a.buffer, a.byteOffset, a.length * 2)];

/** k distinct matrices of 16 numbers each, none of them symmetric, so that a swapped product shows. */
function matrices(k, seed = 0) {
    const m = new Float64Array(16 * k);
    for (let i = 0; i < k; ++i) {
        const t = orvik.mul(orvik.pglTranslate(i + seed, 1 - i, 0.5), orvik.pglRotateXW(0.1 * (i + seed) + 0.2));
        t[3] = 0.25 * (i - seed); // a projective row, so that no product is affine only
        m.set(t, 16 * i);
    }
    return m;
}
const at = (m, i) => m.subarray(16 * i, 16 * i + 16);

/** The loop the batch must equal: one product at a time, in ascending order, on `buf` (a Float64Array). */
function loop(buf, aAt, bAt, outAt, n, parent) {
    const p = parent === undefined ? undefined : buf.slice(parent, parent + 16);
    for (let i = 0; i < n; ++i) {
        const a = p ?? buf.slice(aAt + 16 * i, aAt + 16 * i + 16);
        buf.set(orvik.mul(a, buf.slice(bAt + 16 * i, bAt + 16 * i + 16)), outAt + 16 * i);
    }
    return buf;
}

function stillWorks() {
    assert.deepEqual([...orvik.apply(orvik.pglTranslate(1, 2, 3), orvik.homVec4(0, 0, 0, 1))], [1, 2, 3, 1]);
}

test('each product is mul of its pair, or of the parent and its child, bit for bit', () => {
    const a = matrices(5, 1);
    const b = matrices(7, 3);
    const parent = at(matrices(1, 9), 0);
    const cases = [
        // name, a, b, dst length in matrices (undefined: none), products made
        ['pairs, b longer', a, b, undefined, 5],
        ['pairs, a longer', b, a, undefined, 5],
        ['pairs, dst shorter', a, b, 2, 2],
        ['pairs, dst longer', a, b, 6, 5],
        ['parent and children', parent, b, undefined, 7],
        ['parent, dst shorter', parent, b, 3, 3],
        ['parent, no children', parent, new Float64Array(0), undefined, 0],
        ['no pairs', new Float64Array(0), b, undefined, 0],
    ];
    for (const [name, x, y, dstLength, n] of cases) {
        const single = x.length === 16;
        const want = (i) => orvik.mul(single ? x : at(x, i), at(y, i));
        const dst = dstLength === undefined ? undefined : new Float64Array(16 * dstLength).fill(7);
        const copied = orvik.mulBatch(x, y, dst);
        if (dst !== undefined) assert.equal(copied, dst, name);
        else assert.equal(copied.length, 16 * n, name);
        for (let i = 0; i < n; ++i) assert.deepEqual(bits(at(copied, i)), bits(want(i)), `${name}: product ${i}`);
        assert.ok(copied.subarray(16 * n).every((v) => v === 7), `${name}: the tail is left as it was`);

        // The same in the module's memory, where the library works in place.
        const [hx, hy, hd] = [x, y, copied].map((v) => orvik.alloc(Float64Array, v.length));
        hx.set(x);
        hy.set(y);
        hd.fill(7);
        assert.equal(orvik.mulBatch(hx, hy, hd), hd, name);
        assert.deepEqual(bits(hd), bits(copied), `${name}, in the module`);
        [hx, hy, hd].forEach(orvik.free);
    }
    // A mix of the two: one operand in the module, one outside.
    const here = orvik.alloc(Float64Array, a.length);
    here.set(a);
    assert.deepEqual(bits(orvik.mulBatch(here, b)), bits(orvik.mulBatch(a, b)));
    assert.deepEqual(bits(orvik.mulBatch(b, here)), bits(orvik.mulBatch(b, a)));
    orvik.free(here);
});

test('overlapping views give what the one-by-one loop leaves in the shared storage', () => {
    const K = 8;
    const start = () => matrices(K, 2);
    // Offsets in matrices into one buffer of K matrices: a, b, out, n, and
    // the parent's offset for the parent form (a is then ignored).
    const cases = [
        ['all three the same', 0, 0, 0, K],
        ['out over a', 0, 3, 0, 5],
        ['out over b', 3, 0, 0, 5],
        ['out one matrix ahead of a and b', 0, 0, 1, 7],
        ['out one matrix behind', 1, 2, 0, 6],
        ['a and b shifted, out apart', 0, 1, 5, 3],
        ['parent inside the children', 0, 0, 0, K, 2],
        ['parent inside the output', 0, 0, 2, 6, 3],
        ['parent, out one child ahead', 0, 0, 1, 7, 0],
    ];
    for (const [name, aAt, bAt, outAt, n, parentAt] of cases) {
        const expected = loop(start(), 16 * aAt, 16 * bAt, 16 * outAt, n, parentAt === undefined ? undefined : 16 * parentAt);
        const run = (buf) => {
            const view = (from, k) => buf.subarray(16 * from, 16 * (from + k));
            const first = parentAt === undefined ? view(aAt, n) : view(parentAt, 1);
            orvik.mulBatch(first, view(bAt, n), view(outAt, n));
            return buf;
        };
        assert.deepEqual(bits(run(start())), bits(expected), name);
        const here = orvik.alloc(Float64Array, 16 * K);
        here.set(start());
        assert.deepEqual(bits(Float64Array.from(run(here))), bits(expected), `${name}, in the module`);
        orvik.free(here);
    }
    // Two views of one buffer that do not overlap are staged apart; the
    // bytes between them are left alone.
    const buf = start();
    const gap = buf.slice(16 * 2, 16 * 6);
    orvik.mulBatch(buf.subarray(0, 32), buf.subarray(96, 128), buf.subarray(96, 128));
    assert.deepEqual(bits(buf.subarray(32, 96)), bits(gap));
    assert.deepEqual(bits(buf), bits(loop(start(), 0, 96, 96, 2)));
});

test('bad arrays are TypeErrors, after which the module works', () => {
    const m = matrices(2);
    const freed = orvik.alloc(Float64Array, 32);
    orvik.free(freed);
    const detached = matrices(2);
    structuredClone(detached.buffer, { transfer: [detached.buffer] });
    const cases = [
        ['a plain array', () => orvik.mulBatch([...m], m), /a must be a Float64Array of 16·k numbers, not an Array/],
        ['b of Float32Array', () => orvik.mulBatch(m, new Float32Array(32)), /b must be a Float64Array of 16·k numbers/],
        ['a of 16k + 4', () => orvik.mulBatch(new Float64Array(20), m), /a must hold a multiple of 16 numbers, got 20/],
        ['children of 16k + 1', () => orvik.mulBatch(at(m, 0), new Float64Array(17)), /b must hold a multiple of 16 numbers, got 17/],
        ['dst of the wrong type', () => orvik.mulBatch(m, m, new Float32Array(32)), /dst must be a Float64Array/],
        ['dst of 16k + 8', () => orvik.mulBatch(m, m, new Float64Array(24)), /dst must hold a multiple of 16 numbers, got 24/],
        ['b missing', () => orvik.mulBatch(m), /b must be a Float64Array of 16·k numbers, not undefined/],
        ['a freed', () => orvik.mulBatch(freed, m), /a was freed/],
        ['b detached', () => orvik.mulBatch(m, detached), /b is detached/],
    ];
    for (const [name, call, message] of cases) {
        assert.throws(call, (e) => e instanceof TypeError && message.test(e.message), name);
        stillWorks();
    }
});
