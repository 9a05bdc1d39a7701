// The single calls that run in JavaScript (mul, det, apply, transpose)
// against the module's own exports, called directly on an instance of
// orvik.wasm of the test's own: bit for bit on a million operand sets of
// random and edge values each, so that a formula written again in JavaScript
// cannot drift from the library's.

import assert from 'node:assert/strict';
import { readFile } from 'node:fs/promises';
import { test } from 'node:test';

import * as orvik from 'orvik';

const raw = (await WebAssembly.instantiate(await readFile(new URL(import.meta.resolve('orvik/orvik.wasm'))), {
    env: { emscripten_notify_memory_growth() {} },
    wasi_snapshot_preview1: { fd_write: () => 0, proc_exit() {}, fd_close: () => 0, fd_seek: () => 70 },
})).instance.exports;
raw._initialize();
// Three operands of up to 16 doubles and a result, in the instance's memory.
const RAW = raw.orvik_alloc(4 * 128);
const operand = (k) => new Float64Array(raw.memory.buffer, RAW + 128 * k, 16);
const OUT = RAW + 3 * 128;

const COUNT = 1_000_000;
// Values where an order of operations shows: signed zeros (0 + −0 is +0),
// subnormals, the extremes of the range, infinities and NaN.
const EDGES = [0, -0, 1, -1, 5e-324, -5e-324, 2.2250738585072014e-308, -2.2250738585072014e-308,
    Number.MAX_VALUE, -Number.MAX_VALUE, Infinity, -Infinity, NaN, 0.1, 3];

/** A small reproducible generator (xorshift32), so that a failure can be replayed. */
function generator(seed) {
    let s = seed >>> 0 || 1;
    const next = () => {
        s ^= s << 13; s >>>= 0;
        s ^= s >>> 17;
        s ^= s << 5; s >>>= 0;
        return s / 2 ** 32;
    };
    // With `fewEdges` a value from the first eight edges (so that whole sums
    // of signed zeros occur), else one value in eight an edge, otherwise a
    // random sign, mantissa and exponent over the range where products
    // neither overflow nor vanish.
    return (fewEdges) => {
        if (fewEdges) return EDGES[Math.floor(next() * 8)];
        if (next() < 0.125) return EDGES[Math.floor(next() * EDGES.length)];
        const value = (1 + next()) * 2 ** Math.floor(next() * 80 - 40);
        return next() < 0.5 ? -value : value;
    };
}

const bits = new BigUint64Array(1);
const asDouble = new Float64Array(bits.buffer);
/** Whether x and y are the same double, bit for bit; any two NaNs count as one. */
function same(x, y) {
    if (Number.isNaN(x) && Number.isNaN(y)) return true;
    asDouble[0] = x;
    const bx = bits[0];
    asDouble[0] = y;
    return bx === bits[0];
}

/** Checks `js` against `module` (given the operands' addresses in the instance and OUT) for COUNT operand sets of `sizes`. */
function compare(name, sizes, outSize, js, module) {
    const random = generator(0x5eed + outSize + sizes.length);
    const plain = sizes.map((n) => new Float64Array(n));
    const out = new Float64Array(outSize);
    const there = sizes.map((n, k) => operand(k).subarray(0, n));
    const thereOut = operand(3).subarray(0, outSize);
    const addresses = sizes.map((n, k) => RAW + 128 * k);
    for (let c = 0; c < COUNT; ++c) {
        // One operand set in four of zeros, ±1 and subnormals only.
        const fewEdges = c % 4 === 0;
        for (let k = 0; k < sizes.length; ++k) {
            for (let i = 0; i < sizes[k]; ++i) plain[k][i] = there[k][i] = random(fewEdges);
        }
        const a = js(plain, out);
        const b = module(addresses);
        const ok = outSize === 0 ? same(a, b) : out.every((x, i) => same(x, thereOut[i]));
        if (!ok) {
            assert.fail(`${name} of ${JSON.stringify(plain.map((v) => [...v].map(String)))}: JavaScript ` +
                `${outSize === 0 ? a : [...out]}, the module ${outSize === 0 ? b : [...thereOut]}`);
        }
    }
}

test('mul, det, apply and transpose in JavaScript give the module\'s bits', () => {
    compare('mul', [16, 16], 16, ([a, b], r) => orvik.mul(a, b, r), ([a, b]) => raw.orvik_mul(a, b, OUT));
    compare('det', [16], 0, ([m]) => orvik.det(m), ([m]) => raw.orvik_det(m));
    compare('apply', [16, 4], 4, ([m, v], r) => orvik.apply(m, v, r), ([m, v]) => raw.orvik_apply(m, v, OUT));
    compare('transpose', [16], 16, ([m], r) => orvik.transpose(m, r), ([m]) => raw.orvik_transpose(m, OUT));
});

test('a destination over an operand gets the result of the operands as they were', () => {
    const m = orvik.mul(orvik.pglTranslate(1, -2, 0.5), orvik.pglRotateXW(0.3));
    const a = orvik.pglRotateXY(0.7);
    const p = orvik.homVec4(1, 2, 3, 4);
    const cases = [
        ['mul into a', orvik.mul(m, a), (x) => orvik.mul(x, a, x), m],
        ['mul into b', orvik.mul(m, a), (x) => orvik.mul(m, x, x), a],
        ['mul of a with itself into it', orvik.mul(m, m), (x) => orvik.mul(x, x, x), m],
        ['apply into v', orvik.apply(m, p), (x) => orvik.apply(m, x, x), p],
        ['transpose in place', orvik.transpose(m), (x) => orvik.transpose(x, x), m],
    ];
    for (const [name, expected, call, operand] of cases) {
        const x = operand.slice();
        assert.deepEqual([...call(x)], [...expected], name);
    }
});
