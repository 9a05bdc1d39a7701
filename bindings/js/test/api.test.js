// The API as a JavaScript caller meets it: destinations, the zero-copy and
// the copying batch paths, overlapping arrays, the shader catalogue, and the
// bad inputs, each a TypeError or RangeError raised before the module is
// called, after which the module must go on working.

import assert from 'node:assert/strict';
import { test } from 'node:test';

import * as orvik from 'orvik';

import { checkDestinations } from './destination.js';

const P = () => orvik.homVec4(1, 2, 3, 4);
const M = () => orvik.mul(orvik.pglTranslate(1, -2, 0.5), orvik.pglRotateXW(0.3));

/** Checks that the module still computes after an error. */
function stillWorks() {
    assert.deepEqual([...orvik.apply(orvik.pglTranslate(1, 2, 3), orvik.homVec4(0, 0, 0, 1))], [1, 2, 3, 1]);
}

test('wrong lengths and wrong kinds of array are TypeErrors', () => {
    const cases = [
        ['fsDistance', () => orvik.fsDistance(new Float64Array(3), P()), /a must have length 4, got 3/],
        ['fsDistance plain array', () => orvik.fsDistance([1, 2, 3, 4], P()), /a must be a Float64Array\(4\), not an Array/],
        ['apply Float32Array', () => orvik.apply(new Float32Array(16), P()), /m must be a Float64Array\(16\), not a Float32Array/],
        ['mul short', () => orvik.mul(M(), new Float64Array(15)), /b must have length 16, got 15/],
        ['det of a point', () => orvik.det(P()), /m must have length 16, got 4/],
        ['dst too long', () => orvik.mul(M(), M(), new Float64Array(17)), /dst must have length 16/],
        ['dst of the wrong type', () => orvik.apply(M(), P(), new Float32Array(4)), /dst must be a Float64Array/],
        // The single calls in JavaScript test lengths before classes: what has the right length but is no
        // Float64Array, and null in any place, must still be refused.
        ['mul of an Array of 16', () => orvik.mul(Array(16).fill(1), M(), M()), /a must be a Float64Array\(16\), not an Array/],
        ['mul of an object of length 16', () => orvik.mul(M(), { length: 16 }, M()), /b must be a Float64Array\(16\), not a Object/],
        ['mul into null', () => orvik.mul(M(), M(), null), /dst must be a Float64Array\(16\), not null/],
        ['apply of an Array of 4', () => orvik.apply(M(), [0, 0, 0, 1], new Float64Array(4)), /v must be a Float64Array\(4\), not an Array/],
        ['apply of null', () => orvik.apply(null, P(), new Float64Array(4)), /m must be a Float64Array\(16\), not null/],
        ['transpose of undefined', () => orvik.transpose(undefined, M()), /m must be a Float64Array\(16\), not undefined/],
        ['transpose into an Array of 16', () => orvik.transpose(M(), Array(16).fill(0)), /dst must be a Float64Array\(16\), not an Array/],
        ['det of an Array of 16', () => orvik.det(Array(16).fill(1)), /m must be a Float64Array\(16\), not an Array/],
        ['det of null', () => orvik.det(null), /m must be a Float64Array\(16\), not null/],
        ['angle as a string', () => orvik.pglRotateXW('0.5'), /angle must be a number, not a string/],
        ['maxIter not an integer', () => orvik.inverse(M(), 1e-12, 2.5), /maxIter must be an integer/],
        ['batch of 4k + 1', () => orvik.applyBatch(M(), new Float64Array(5)), /multiple of 4 numbers, got 5/],
        ['batch of plain numbers', () => orvik.fsDistanceBatch([0, 0, 0, 1], P()), /must be a Float64Array of 4·k numbers/],
        ['detBatch of 17', () => orvik.detBatch(new Float64Array(17)), /multiple of 16 numbers/],
        ['batchToGpu into Float64Array', () => orvik.batchToGpu(P(), new Float64Array(4)), /dst must be a Float32Array/],
        ['null', () => orvik.norm(null), /not null/],
        ['a missing argument', () => orvik.dot(P()), /b must be a Float64Array\(4\), not undefined/],
        ['alloc of another type', () => orvik.alloc(Int32Array, 4), /Float64Array or Float32Array/],
    ];
    for (const [name, call, message] of cases) {
        assert.throws(call, (e) => e instanceof TypeError && message.test(e.message), name);
        stillWorks();
    }
});

test('indices out of bounds are RangeErrors with the library report', () => {
    const cases = [
        ['pgl4Get row 4', () => orvik.pgl4Get(M(), 4, 1), /^orvik_kernel: PGL4 index out of bounds: row 4 is outside 0\.\.3 \(column 1\): flat index 8 of length 16 is the entry \(row 0, column 2\)$/],
        ['pgl4Set column 7', () => orvik.pgl4Set(M(), 0, 7, 1), /PGL4 index out of bounds: column 7 is outside 0\.\.3 \(row 0\): flat index 28 of length 16$/],
        ['homVec4Get 4', () => orvik.homVec4Get(P(), 4), /^orvik_kernel: HomVec4 index out of bounds: index 4 is outside 0\.\.3 \(x, y, z, w\) of length 4$/],
        ['homVec4Set huge', () => orvik.homVec4Set(P(), 2 ** 40, 0), /HomVec4 index out of bounds/],
        ['negative index', () => orvik.homVec4Get(P(), -1), /index -1 is not a non-negative integer/],
        ['fractional index', () => orvik.pgl4Get(M(), 1.5, 0), /index 1.5 is not/],
        ['entryPoint', () => orvik.entryPoint(5), /5 is no ComputePipelineKind/],
    ];
    for (const [name, call, message] of cases) {
        assert.throws(call, (e) => e instanceof RangeError && message.test(e.message), name);
        stillWorks();
    }
    const m = M();
    assert.equal(orvik.pgl4Get(m, 1, 3), m[13], 'entry (1, 3) is stored at col·4 + row');
    assert.equal(orvik.homVec4Get(orvik.homVec4Set(P(), 3, -7), 3), -7);
});

test('a destination is written and returned; without one a new array is', () => {
    const cases = [
        ['mul', (d) => orvik.mul(M(), M(), d), 16],
        ['apply', (d) => orvik.apply(M(), P(), d), 4],
        ['normalize', (d) => orvik.normalize(P(), d), 4],
        ['cartesian3', (d) => orvik.cartesian3(P(), d), 3],
        ['affineInverse', (d) => orvik.affineInverse(M(), d), 16],
        ['inverse', (d) => orvik.inverse(M(), 1e-14, 50, d), 16],
        ['pglPerspective', (d) => orvik.pglPerspective(1, 1.5, 0.1, 100, d), 16],
        ['pglRotateZW', (d) => orvik.pglRotateZW(0.25, d), 16],
        ['identity', (d) => orvik.identity(d), 16],
    ];
    checkDestinations(cases);
    // The operands may be the destination: they are read before it is written.
    const a = M();
    const expected = orvik.mul(a, a);
    assert.deepEqual(orvik.mul(a, a, a), expected);
});

test('NaN, infinities and signed zeros pass through as the library defines them', () => {
    const odd = new Float64Array([NaN, Infinity, -Infinity, -0]);
    const bits = (a) => [...new Uint32Array(a.buffer, a.byteOffset, a.length * 2)];
    // transpose only moves numbers: every bit of every entry must survive the trip.
    const m = new Float64Array(16);
    for (let k = 0; k < 16; ++k) m[k] = odd[k % 4];
    new DataView(m.buffer).setBigUint64(0, 0x7ff4000000000abcn, true); // a NaN with a payload
    assert.deepEqual(bits(orvik.transpose(orvik.transpose(m))), bits(m));
    // Each batch gives what its single call gives, element by element. A NaN
    // that arithmetic makes has a sign and payload IEEE 754 and WebAssembly
    // leave to the machine (x86's is negative, aarch64's positive, and
    // JavaScript's single calls write the engine's own): NaN-ness is compared.
    const same = (a) => bits(Float64Array.from(a, (x) => (Number.isNaN(x) ? NaN : x)));
    const pts = new Float64Array([...odd, 0, 0, 0, 0, 1, 2, 3, NaN, 1e308, 1e308, 1e308, 1e308]);
    const t = M();
    const ref = orvik.homVec4(0, 0, 0, 1);
    const applied = orvik.applyBatch(t, pts);
    const distances = orvik.fsDistanceBatch(pts, ref);
    for (let i = 0; i < 4; ++i) {
        const p = pts.subarray(4 * i, 4 * i + 4);
        assert.deepEqual(same(applied.subarray(4 * i, 4 * i + 4)), same(orvik.apply(t, p)));
        assert.deepEqual(same(distances.subarray(i, i + 1)), same([orvik.fsDistance(p, ref)]));
    }
    assert.ok(Number.isNaN(orvik.det(m)));
    assert.deepEqual([...orvik.homVec4ToGpu(odd)], [NaN, Infinity, -Infinity, -0]);
});

test('batches: the copy and the zero-copy path agree, and the library takes the shorter length', () => {
    const n = 1000;
    const pts = new Float64Array(4 * n);
    for (let k = 0; k < pts.length; ++k) pts[k] = Math.sin(k) * 10;
    const t = M();
    const copied = orvik.cpuPGLActionBatch(t, pts);

    const here = orvik.alloc(Float64Array, 4 * n);
    const out = orvik.alloc(Float64Array, 4 * n);
    here.set(pts);
    assert.equal(orvik.cpuPGLActionBatch(t, here, out), out);
    assert.deepEqual(Float64Array.from(out), copied);
    assert.deepEqual(orvik.fsDistanceBatch(here, P()), orvik.cpuFSDistanceBatch(pts, P()));
    const gpu = orvik.alloc(Float32Array, 4 * n);
    assert.deepEqual(orvik.batchToGpu(here, gpu), Float32Array.from(pts, Math.fround));
    orvik.free(gpu);
    orvik.free(out);
    orvik.free(here);

    // A shorter destination gets n results; a longer one keeps its tail.
    const short = orvik.applyBatch(t, pts, new Float64Array(8));
    assert.deepEqual(short, copied.subarray(0, 8));
    const long = new Float64Array(4 * n + 4).fill(7);
    orvik.applyBatch(t, pts, long);
    assert.deepEqual(long.subarray(0, 4 * n), copied);
    assert.deepEqual([...long.subarray(4 * n)], [7, 7, 7, 7]);

    const ms = new Float64Array(16 * 3);
    [M(), orvik.pglScale(2, 3, 4), orvik.pglPerspective(1, 1, 1, 10)].forEach((m, i) => ms.set(m, 16 * i));
    assert.deepEqual([...orvik.detBatch(ms)], [0, 1, 2].map((i) => orvik.det(ms.subarray(16 * i, 16 * i + 16))));
});

test('overlapping input and output give what the element-by-element loop leaves', () => {
    const t = M();
    const start = () => Float64Array.from({ length: 4 * 6 }, (_, k) => k - 5);
    // The loop, one point at a time on shared storage.
    const loop = (buf, inAt, outAt, n) => {
        for (let i = 0; i < n; ++i) {
            const r = orvik.apply(t, buf.slice(inAt + 4 * i, inAt + 4 * i + 4));
            buf.set(r, outAt + 4 * i);
        }
        return buf;
    };
    const cases = [
        ['in place', 0, 0, 6],
        ['output one point ahead', 0, 4, 5],
        ['output one point behind', 4, 0, 5],
    ];
    for (const [name, inAt, outAt, n] of cases) {
        const buf = start();
        orvik.applyBatch(t, buf.subarray(inAt, inAt + 4 * n), buf.subarray(outAt, outAt + 4 * n));
        assert.deepEqual(buf, loop(start(), inAt, outAt, n), name);
        // The same in the module's memory, where the library runs in place.
        const here = orvik.alloc(Float64Array, 24);
        here.set(start());
        orvik.applyBatch(t, here.subarray(inAt, inAt + 4 * n), here.subarray(outAt, outAt + 4 * n));
        assert.deepEqual(Float64Array.from(here), loop(start(), inAt, outAt, n), `${name}, in the module`);
        orvik.free(here);
    }
    const bytes = new ArrayBuffer(64);
    assert.throws(() => orvik.batchToGpu(new Float64Array(bytes, 0, 4), new Float32Array(bytes, 16, 4)),
        (e) => e instanceof TypeError && /overlaps/.test(e.message));
    stillWorks();
});

test('detached and shared memory views', () => {
    const pts = new Float64Array(8).fill(1);
    structuredClone(pts.buffer, { transfer: [pts.buffer] });
    assert.throws(() => orvik.applyBatch(M(), pts), (e) => e instanceof TypeError && /detached/.test(e.message));
    const p = P();
    structuredClone(p.buffer, { transfer: [p.buffer] });
    assert.throws(() => orvik.norm(p), (e) => e instanceof TypeError && /p is detached/.test(e.message));
    stillWorks();
    // A view of shared memory is read and written like any other.
    const shared = new Float64Array(new SharedArrayBuffer(8 * 8));
    shared.set([1, 2, 3, 4, 0, 0, 0, 1]);
    const out = new Float64Array(new SharedArrayBuffer(8 * 8));
    orvik.applyBatch(M(), shared, out);
    assert.deepEqual([...out], [...orvik.applyBatch(M(), Float64Array.from(shared))]);
});

test('the shader texts and the pipeline catalogue are plain data from the library', () => {
    const cat = orvik.catalogue();
    assert.notEqual(orvik.catalogue(), cat, 'each call returns a new object');
    assert.deepEqual(Object.keys(orvik.WGSL_TEXTS), cat.texts.map((t) => t.name));
    for (const t of cat.texts) assert.equal(orvik.WGSL_TEXTS[t.name].length, t.bytes, t.name);
    assert.deepEqual(orvik.wgslModuleParts(), cat.modules.compute.parts);
    assert.deepEqual(orvik.wgslVertexModuleParts(), cat.modules.vertex.parts);
    assert.equal(orvik.buildWgslModule(), orvik.wgslModuleParts().map((n) => orvik.WGSL_TEXTS[n]).join('\n'));
    assert.equal(orvik.buildWgslModule().length, cat.modules.compute.bytes);
    assert.equal(orvik.buildWgslVertexModule().length, cat.modules.vertex.bytes);
    for (const p of cat.compute) {
        assert.equal(orvik.ComputePipelineKind[p.kind], p.value);
        assert.equal(orvik.entryPoint(p.value), p.entry_point);
        assert.match(orvik.WGSL_TEXTS[p.text], new RegExp(`fn ${p.entry_point}\\b`));
    }
    assert.equal(cat.WORKGROUP_SIZE, orvik.WORKGROUP_SIZE);
    assert.equal(cat.vertex.entry_point, orvik.VERTEX_ENTRY_POINT);
});

/** Whether the engine keeps views of the module's memory attached as it grows (Chromium does, Node 20 does not). */
const stableViews = typeof WebAssembly.Memory.prototype.toResizableBuffer === 'function';

test('alloc() returns zeros, as every typed array starts, also where a freed array was', () => {
    for (const Type of [Float64Array, Float32Array]) {
        for (let round = 0; round < 3; ++round) {
            const v = orvik.alloc(Type, 64);
            assert.ok(v.every((x) => Object.is(x, 0)), `${Type.name}, round ${round}`);
            v.fill(7);
            orvik.free(v);
        }
    }
});

test('no write to an array from alloc() is lost to the growth of the module memory', () => {
    // A newcomer's sequence: the second alloc() grows the memory.
    const m = M();
    const input = orvik.alloc(Float64Array, 4e6);
    const output = orvik.alloc(Float64Array, 4e6);
    for (let i = 0; i < 8; ++i) input[i] = 1;
    if (stableViews) {
        assert.equal(orvik.cpuPGLActionBatch(m, input, output), output);
        assert.deepEqual([...output.subarray(0, 4)], [...orvik.apply(m, new Float64Array([1, 1, 1, 1]))]);
    } else {
        assert.equal(input.length, 0, 'the second alloc() detached the first');
        assert.throws(() => orvik.cpuPGLActionBatch(m, input, output),
            (e) => e instanceof TypeError && /points was detached .*memory grew.*refresh\(points\)/.test(e.message));
    }
    orvik.free(output);
    orvik.free(input);

    const here = orvik.alloc(Float64Array, 8);
    here.set([1, 2, 3, 4, 0, 0, 0, 1]);
    const out = orvik.alloc(Float64Array, 8);
    // An alloc() larger than all the memory before grows it.
    orvik.free(orvik.alloc(Float64Array, 1.2e7));
    const expected = orvik.applyBatch(M(), new Float64Array([1, 2, 3, 4, 0, 0, 0, 1]));
    if (stableViews) {
        assert.deepEqual(Float64Array.from(orvik.applyBatch(M(), here, out)), expected);
    } else {
        assert.equal(here.length, 0, 'the view is detached');
        // Refused whichever the argument, never read at its address nor taken for an empty array.
        for (const call of [() => orvik.applyBatch(M(), here, orvik.refresh(out)), () => orvik.applyBatch(M(), orvik.refresh(here), out),
            () => orvik.det(out), () => orvik.isFinite(here)]) {
            assert.throws(call, (e) => e instanceof TypeError && /was detached .*refresh\(/.test(e.message));
        }
        assert.deepEqual(Float64Array.from(orvik.applyBatch(M(), orvik.refresh(here), orvik.refresh(out))), expected);
    }
    orvik.free(out);
    orvik.free(here);
    const cases = [
        ['free twice', () => orvik.free(here), /freed already/],
        ['batch on a freed array', () => orvik.applyBatch(M(), here), /points was freed/],
        ['refresh of another array', () => orvik.refresh(new Float64Array(4)), /not an array made by alloc/],
        ['free of another array', () => orvik.free(new Float64Array(4)), /not an array made by alloc/],
    ];
    for (const [name, call, message] of cases) {
        assert.throws(call, (e) => e instanceof TypeError && message.test(e.message), name);
        stillWorks();
    }
});

test('layout entries and vertex buffers shaped as WebGPU takes them', () => {
    assert.deepEqual(orvik.computeBindGroupLayoutEntries(orvik.ComputePipelineKind.pgl_action_batch), [
        { binding: 0, visibility: 4, buffer: { type: 'read-only-storage', minBindingSize: 16 } },
        { binding: 1, visibility: 4, buffer: { type: 'storage', minBindingSize: 16 } },
        { binding: 2, visibility: 4, buffer: { type: 'uniform', minBindingSize: 64 } },
    ]);
    assert.deepEqual(orvik.computeBindGroupLayoutEntries(orvik.ComputePipelineKind.pgl_action_batch, 1), []);
    assert.deepEqual(orvik.vertexBindGroupLayoutEntries(), [{ binding: 0, visibility: 1, buffer: { type: 'uniform', minBindingSize: 64 } }]);
    assert.deepEqual(orvik.vertexBufferLayouts().map((b) => [b.arrayStride, b.attributes[0].shaderLocation, b.attributes[0].format]),
        [[16, 0, 'float32x4'], [16, 1, 'float32x4'], [8, 2, 'float32x2']]);
    assert.throws(() => orvik.computeBindGroupLayoutEntries(9), (e) => e instanceof RangeError && /9 is no ComputePipelineKind/.test(e.message));
    const camera = orvik.VertexPipelineKind.s3_camera_vertex;
    assert.deepEqual(orvik.vertexBindGroupLayoutEntries(0, camera), [
        { binding: 0, visibility: 1, buffer: { type: 'uniform', minBindingSize: 64 } },
        { binding: 1, visibility: 1, buffer: { type: 'uniform', minBindingSize: 64 } },
    ]);
    assert.deepEqual(orvik.vertexBufferLayouts(camera).map((b) => [b.arrayStride, b.attributes[0].shaderLocation, b.attributes[0].format]),
        [[16, 0, 'float32x4']]);
    assert.equal(orvik.vertexPipelineModule(camera), orvik.WGSL_TEXTS.wgsl_s3_camera_vertex);
    assert.equal(orvik.vertexPipelineModule(), orvik.buildWgslVertexModule());
    const objects = orvik.VertexPipelineKind.s3_object_vertex;
    assert.deepEqual(orvik.vertexBindGroupLayoutEntries(0, objects), [
        { binding: 0, visibility: 1, buffer: { type: 'read-only-storage', minBindingSize: 64 } },
        { binding: 1, visibility: 1, buffer: { type: 'uniform', minBindingSize: 64 } },
    ]);
    assert.equal(orvik.vertexPipelineModule(objects), orvik.WGSL_TEXTS.wgsl_s3_object_vertex);
    assert.throws(() => orvik.vertexBufferLayouts(3), (e) => e instanceof RangeError && /3 is no VertexPipelineKind/.test(e.message));
    stillWorks();
});

test('single calls on arrays from alloc() read and write them in place, with the results of copies', () => {
    const bits = (a) => [...new Uint32Array(Float64Array.from(a).buffer)];
    const inModule = (v) => {
        const h = orvik.alloc(Float64Array, v.length);
        h.set(v);
        return h;
    };
    const m = M();
    m[3] = 0.125; // a projective row, so that no entry of a product is trivially 0 or 1
    const a = orvik.affineInverse(M());
    const p = P();
    const cases = [
        ['mul', (x, y, d) => orvik.mul(x, y, d), [m, a], 16],
        ['apply', (x, y, d) => orvik.apply(x, y, d), [m, p], 4],
        ['transpose', (x, d) => orvik.transpose(x, d), [m], 16],
        ['affineInverse', (x, d) => orvik.affineInverse(x, d), [M()], 16],
        ['det', (x) => [orvik.det(x)], [m], 0],
    ];
    for (const [name, call, operands, n] of cases) {
        const want = call(...operands);
        const here = operands.map(inModule);
        // Every mix of operands in and outside the module (a mix takes the copies), with a destination in it.
        for (let mask = 0; mask < 1 << operands.length; ++mask) {
            const args = operands.map((v, i) => (mask >> i) & 1 ? here[i] : v);
            if (n === 0) {
                assert.deepEqual(bits(call(...args)), bits(want), `${name} ${mask}`);
                continue;
            }
            const dst = orvik.alloc(Float64Array, n);
            assert.equal(call(...args, dst), dst, `${name} ${mask}`);
            assert.deepEqual(bits(dst), bits(want), `${name} ${mask}`);
            orvik.free(dst);
        }
        here.forEach(orvik.free);
    }

    // A destination that is an operand, or another view of its bytes, gets the product of the operands as they were.
    const x = inModule(m);
    const y = inModule(a);
    const product = orvik.mul(m, a);
    assert.deepEqual(bits(orvik.mul(x, y, x)), bits(product), 'dst is a');
    x.set(m);
    assert.deepEqual(bits(orvik.mul(x, y, orvik.refresh(y))), bits(product), 'dst is another view of b');
    x.set(m);
    assert.deepEqual(bits(orvik.mul(x, x, x)), bits(orvik.mul(m, m)), 'all three one array');
    // A slice or a subarray is a plain Float64Array; a slice lives outside the module.
    for (const copy of [x.slice(), x.subarray(0, 16), x.map((v) => v)]) {
        assert.equal(Object.getPrototypeOf(copy), Float64Array.prototype);
        assert.deepEqual(bits(orvik.transpose(copy)), bits(orvik.transpose(x)));
    }
    orvik.free(y);
    orvik.free(x);

    // A view detached by the memory's growth is refused, not read at offset 0.
    const d = inModule(m);
    orvik.applyBatch(M(), new Float64Array(4 * 2_000_000));
    assert.throws(() => orvik.det(d), (e) => e instanceof TypeError && /m was detached/.test(e.message));
    assert.throws(() => orvik.mul(M(), M(), d), (e) => e instanceof TypeError && /dst was detached/.test(e.message));
    assert.equal(orvik.det(orvik.refresh(d)), orvik.det(m));
    orvik.free(d);
    stillWorks();
});

test('fromRowMajor reads rows; the pipeline descriptors are the catalogue entries', () => {
    const rows = Float64Array.from({ length: 16 }, (_, k) => k + 1);
    const m = orvik.fromRowMajor(rows);
    for (let r = 0; r < 4; r++) for (let c = 0; c < 4; c++) assert.equal(orvik.pgl4Get(m, r, c), rows[r * 4 + c]);
    assert.throws(() => orvik.fromRowMajor(new Float64Array(15)), TypeError);
    const cat = orvik.catalogue();
    assert.deepEqual(orvik.allComputePipelines(), cat.compute.map((p) => orvik.computePipelineDesc(p.value)));
    const all = orvik.allVertexPipelines();
    assert.equal(all.length, cat.vertex_pipelines.length);
    for (const p of cat.vertex_pipelines) {
        const d = orvik.vertexPipelineDesc(p.value);
        assert.deepEqual(all[p.value], d);
        assert.deepEqual([d.kind, d.entryPoint, d.moduleParts, d.bindings, d.attributes],
            [p.value, p.entry_point, p.module.parts, p.bindings, p.attributes]);
        assert.equal(d.shader, orvik.WGSL_TEXTS[p.text]);
        assert.equal(d.module, orvik.vertexPipelineModule(p.value));
    }
    assert.throws(() => orvik.vertexPipelineDesc(cat.vertex_pipelines.length), new RegExp(`vertexPipelineDesc: ${cat.vertex_pipelines.length} is no VertexPipelineKind`));
    stillWorks();
});
