// Times the package against wgpu-matrix (its double-precision mat4d/vec4d)
// and gl-matrix (its functions on Float64Arrays) in one run, and prints each
// as a ratio to the fastest peer (below 1: orvik is faster). The peers
// transform points one at a time, as their API does; orvik as a batch, with
// and without the copies. The cases of a row take turns, run after run, and
// each figure is the median of the runs. The runs of the 64-element cases
// are short (64 calls 16 times, some tens of microseconds) and many: on a
// shared machine a longer run is as often as not cut by the scheduler, and
// its time is then the other processes' (on a 2-core machine at load 20 a
// run of 1.5 ms came out ten times longer one run in three).
// For the single calls it also shows where the time goes: the library's
// export alone on operands already in the module's memory (a second instance
// of orvik.wasm, called directly), the export with the copies in and out
// that the package makes, and the package's call with and without a
// destination (the difference of the last two is the allocation; of the
// package's call and the copies, its checks).
// Usage: node bench/bench.mjs [--n POINTS] [--repeat R]

import { readFile } from 'node:fs/promises';

import * as orvik from 'orvik';
import { mat4 as glMat4, vec4 as glVec4 } from 'gl-matrix';
import { mat4d, vec4d } from 'wgpu-matrix';

const arg = (name, fallback) => {
    const i = process.argv.indexOf(name);
    return i < 0 ? fallback : Number(process.argv[i + 1]);
};
const N = arg('--n', 1_000_000);
const REPEAT = arg('--repeat', 7);

/** Runs each case of `cases` (name → function) `repeat` times in turn, after `warm` unmeasured runs; returns name → median time in ms. */
function medians(cases, repeat, warm) {
    const runs = Object.fromEntries(Object.keys(cases).map((k) => [k, []]));
    for (const run of Object.values(cases)) for (let w = 0; w < warm; ++w) run();
    for (let r = 0; r < repeat; ++r) {
        for (const [k, run] of Object.entries(cases)) {
            const t0 = performance.now();
            run();
            runs[k].push(performance.now() - t0);
        }
    }
    return Object.fromEntries(Object.entries(runs).map(([k, t]) => [k, t.sort((a, b) => a - b)[t.length >> 1]]));
}

const m = orvik.mul(orvik.pglTranslate(1, 2, 3), orvik.mul(orvik.pglRotateXY(0.3), orvik.pglScale(2, 1, 0.5)));
const points = Float64Array.from({ length: 4 * N }, (_, k) => Math.sin(k) * 10);
const out = new Float64Array(4 * N);

// 64 affine matrices, the same for every library.
const MATS = Array.from({ length: 64 }, (_, i) => orvik.mul(orvik.pglTranslate(i, -i, 0.5 * i), orvik.pglRotateXZ(0.01 * i)));
const LOOPS = 16;
// Each 64-element case: 300 unmeasured runs (300 000 calls, long enough for
// V8 to optimise them), then 50·REPEAT measured.
const SMALL = [64 * LOOPS, 50 * REPEAT, 300];

const rows = [];
let gpuLine = '';
let dawn = null;

/** Returns a device of Dawn's OpenGL ES backend (the `webgpu` package), or null where there is none. */
async function dawnDevice() {
    try {
        process.env.EGL_PLATFORM ??= 'surfaceless';
        const { create, globals } = await import('webgpu');
        Object.assign(globalThis, globals);
        // Kept for the process's life: Dawn aborts at exit when its GPU object was collected.
        dawn = create(['backend=opengles']);
        const adapter = await dawn.requestAdapter({ featureLevel: 'compatibility' });
        return adapter ? await adapter.requestDevice() : null;
    } catch {
        return null;
    }
}
/** Times a row's cases and keeps orvik's against the fastest peer, in ns per element (`per` elements a run). */
function row(what, cases, per, repeat = REPEAT, warm = 1) {
    const times = Object.fromEntries(Object.entries(medians(cases, repeat, warm)).map(([k, t]) => [k, (t * 1e6) / per]));
    const peers = Object.entries(times).filter(([k]) => !k.startsWith('orvik'));
    const [bestPeer, bestTime] = peers.reduce((a, b) => (b[1] < a[1] ? b : a));
    for (const [k, t] of Object.entries(times)) {
        if (k.startsWith('orvik')) rows.push([what, k, t, bestPeer, bestTime, t / bestTime]);
    }
}

// Transforming N points.
{
    const a = new Float64Array(4);
    const r = new Float64Array(4);
    // The copying case first, once: the room it takes for its copies grows
    // the module's memory, which would detach the arrays below in Node.
    orvik.cpuPGLActionBatch(m, points, out);
    const first = orvik.alloc(Float64Array, 4 * N);
    const there = orvik.alloc(Float64Array, 4 * N);
    // The second alloc() grew the memory: a new view of the first.
    const here = orvik.refresh(first);
    here.set(points);
    row(`transform ${N} points`, {
        'orvik cpuPGLActionBatch, copied': () => orvik.cpuPGLActionBatch(m, points, out),
        'orvik cpuPGLActionBatch, in module memory': () => orvik.cpuPGLActionBatch(m, here, there),
        'gl-matrix vec4.transformMat4 loop': () => {
            for (let i = 0; i < 4 * N; i += 4) {
                a[0] = points[i]; a[1] = points[i + 1]; a[2] = points[i + 2]; a[3] = points[i + 3];
                glVec4.transformMat4(r, a, m);
                out[i] = r[0]; out[i + 1] = r[1]; out[i + 2] = r[2]; out[i + 3] = r[3];
            }
        },
        'wgpu-matrix vec4d.transformMat4 loop': () => {
            for (let i = 0; i < 4 * N; i += 4) {
                a[0] = points[i]; a[1] = points[i + 1]; a[2] = points[i + 2]; a[3] = points[i + 3];
                vec4d.transformMat4(a, m, r);
                out[i] = r[0]; out[i + 1] = r[1]; out[i + 2] = r[2]; out[i + 3] = r[3];
            }
        },
    }, N);
    // The WebGPU runtime on Dawn (its OpenGL ES backend on Mesa's llvmpipe
    // here, a CPU rasteriser: no GPU's figure), upload and read-back
    // included, taking turns with the batch in module memory.
    const device = await dawnDevice();
    if (device) {
        const { createRuntime } = await import('orvik/webgpu');
        const action = (await createRuntime(device)).compute.pgl_action_batch;
        const input = orvik.batchToGpu(points);
        const gpu = [];
        const cpu = [];
        for (let r = 0; r < REPEAT + 1; ++r) {
            let t0 = performance.now();
            await action.run({ input_points: input, transform: m });
            if (r > 0) gpu.push(performance.now() - t0);
            t0 = performance.now();
            orvik.cpuPGLActionBatch(m, here, there);
            if (r > 0) cpu.push(performance.now() - t0);
        }
        const median = (t) => t.sort((x, y) => x - y)[t.length >> 1];
        gpuLine = `${N} points through pgl_action_batch with the WebGPU runtime on Dawn (upload, dispatch, read-back): ` +
            `${((median(gpu) * 1e6) / N).toFixed(2)} ns a point, ${(median(gpu) / median(cpu)).toFixed(2)}× cpuPGLActionBatch in module memory`;
        device.destroy();
    } else {
        gpuLine = 'the WebGPU runtime: no Dawn adapter, not timed';
    }
    orvik.free(there);
    orvik.free(here);
}

// 64 products, determinants, points and inverses, each repeated LOOPS times a run.
const acc = new Float64Array(16);
const many = (f) => () => {
    for (let l = 0; l < LOOPS; ++l) f();
};
// The export alone: an instance of its own, with the operands in its memory.
const raw = (await WebAssembly.instantiate(await readFile(new URL(import.meta.resolve('orvik/orvik.wasm'))), {
    env: { emscripten_notify_memory_growth() {} },
    wasi_snapshot_preview1: { fd_write: () => 0, proc_exit() {}, fd_close: () => 0, fd_seek: () => 70 },
})).instance.exports;
raw._initialize();
const RAW = raw.orvik_alloc(3 * 128 + 64 * 128 + 64 * 8);
const RAW_BATCH = RAW + 3 * 128;
const RAW_DETS = RAW_BATCH + 64 * 128;
const rawF64 = new Float64Array(raw.memory.buffer);
const R = RAW >> 3;
/** The package's copies, as it makes them: element by element, written out. */
function copyIn16(at, v) {
    const m = rawF64;
    m[at] = v[0]; m[at + 1] = v[1]; m[at + 2] = v[2]; m[at + 3] = v[3]; m[at + 4] = v[4]; m[at + 5] = v[5]; m[at + 6] = v[6]; m[at + 7] = v[7];
    m[at + 8] = v[8]; m[at + 9] = v[9]; m[at + 10] = v[10]; m[at + 11] = v[11]; m[at + 12] = v[12]; m[at + 13] = v[13]; m[at + 14] = v[14]; m[at + 15] = v[15];
}
function copyOut16(v, at) {
    const m = rawF64;
    v[0] = m[at]; v[1] = m[at + 1]; v[2] = m[at + 2]; v[3] = m[at + 3]; v[4] = m[at + 4]; v[5] = m[at + 5]; v[6] = m[at + 6]; v[7] = m[at + 7];
    v[8] = m[at + 8]; v[9] = m[at + 9]; v[10] = m[at + 10]; v[11] = m[at + 11]; v[12] = m[at + 12]; v[13] = m[at + 13]; v[14] = m[at + 14]; v[15] = m[at + 15];
}
MATS.forEach((x, i) => i < 2 && copyIn16(R + 16 * i, x));
// The same matrices, points and destinations as arrays from alloc(), which
// single calls read and write in place.
const inModule = (v) => {
    const h = orvik.alloc(Float64Array, v.length);
    h.set(v);
    return h;
};
const MATS_HERE = MATS.map(inModule);
const accHere = orvik.alloc(Float64Array, 16);
const accHere2 = orvik.alloc(Float64Array, 16);

row('64 matrix products', {
    'orvik mul': many(() => { orvik.identity(acc); for (const x of MATS) orvik.mul(acc, x, acc); }),
    'orvik mul, no dst (allocates)': many(() => { let r = orvik.identity(); for (const x of MATS) r = orvik.mul(r, x); }),
    // Two accumulators in turn: a destination apart from the operands is written in place.
    'orvik mul, arrays in module memory': many(() => {
        let [s, t] = [accHere, accHere2];
        orvik.identity(s);
        for (const x of MATS_HERE) [s, t] = [orvik.mul(s, x, t), s];
    }),
    'orvik export + copies': many(() => { orvik.identity(acc); for (const x of MATS) { copyIn16(R, acc); copyIn16(R + 16, x); raw.orvik_mul(RAW, RAW + 128, RAW + 256); copyOut16(acc, R + 32); } }),
    'orvik export alone': many(() => { for (let k = 0; k < 64; ++k) raw.orvik_mul(RAW, RAW + 128, RAW + 256); }),
    'gl-matrix mat4.multiply': many(() => { glMat4.identity(acc); for (const x of MATS) glMat4.multiply(acc, acc, x); }),
    'wgpu-matrix mat4d.multiply': many(() => { mat4d.identity(acc); for (const x of MATS) mat4d.multiply(acc, x, acc); }),
}, ...SMALL);
const all = new Float64Array(16 * 64);
MATS.forEach((x, i) => all.set(x, 16 * i));
// 64 independent products, as a scene graph composes its nodes: the peers'
// loop of single products against mulBatch, elementwise and with one parent.
const ROT = Array.from({ length: 64 }, (_, i) => orvik.pglRotateXW(0.02 * i));
const rot = new Float64Array(16 * 64);
ROT.forEach((x, i) => rot.set(x, 16 * i));
const prods = new Float64Array(16 * 64);
const OUTS = Array.from({ length: 64 }, () => new Float64Array(16));
const allHere2 = orvik.alloc(Float64Array, 16 * 64);
const rotHere = orvik.alloc(Float64Array, 16 * 64);
const prodsHere = orvik.alloc(Float64Array, 16 * 64);
orvik.refresh(allHere2).set(all);
orvik.refresh(rotHere).set(rot);
row('64 independent products', {
    'orvik mulBatch, copied': many(() => orvik.mulBatch(all, rot, prods)),
    'orvik mulBatch, in module memory': many(() => orvik.mulBatch(allHere2, rotHere, prodsHere)),
    'orvik mulBatch, one parent, copied': many(() => orvik.mulBatch(m, rot, prods)),
    'gl-matrix mat4.multiply loop': many(() => { for (let i = 0; i < 64; ++i) glMat4.multiply(OUTS[i], MATS[i], ROT[i]); }),
    'wgpu-matrix mat4d.multiply loop': many(() => { for (let i = 0; i < 64; ++i) mat4d.multiply(MATS[i], ROT[i], OUTS[i]); }),
}, ...SMALL);
const dets = new Float64Array(64);
const allHere = orvik.alloc(Float64Array, 16 * 64);
const detsHere = orvik.alloc(Float64Array, 64);
orvik.refresh(allHere).set(all);
new Float64Array(raw.memory.buffer, RAW_BATCH, 16 * 64).set(all);
let sink = 0;
row('64 determinants', {
    'orvik det': many(() => { for (const x of MATS) sink += orvik.det(x); }),
    'orvik det, arrays in module memory': many(() => { for (const x of MATS_HERE) sink += orvik.det(x); }),
    'orvik export + copies': many(() => { for (const x of MATS) { copyIn16(R, x); sink += raw.orvik_det(RAW); } }),
    'orvik export alone': many(() => { for (let k = 0; k < 64; ++k) sink += raw.orvik_det(RAW); }),
    'orvik detBatch, copied': many(() => orvik.detBatch(all, dets)),
    'orvik detBatch, in module memory': many(() => orvik.detBatch(allHere, detsHere)),
    'orvik detBatch export alone': many(() => raw.orvik_det_batch(RAW_BATCH, 64, RAW_DETS, 64)),
    'gl-matrix mat4.determinant': many(() => { for (const x of MATS) sink += glMat4.determinant(x); }),
    'wgpu-matrix mat4d.determinant': many(() => { for (const x of MATS) sink += mat4d.determinant(x); }),
}, ...SMALL);
const P = MATS.map((x, i) => orvik.homVec4(i, 1 - i, 0.5 * i, 1));
const r4 = new Float64Array(4);
const m3 = MATS[3];
const P_HERE = P.map(inModule);
const r4Here = orvik.alloc(Float64Array, 4);
const m3Here = MATS_HERE[3];
row('64 points transformed', {
    'orvik apply': many(() => { for (const p of P) orvik.apply(m3, p, r4); }),
    'orvik apply, arrays in module memory': many(() => { for (const p of P_HERE) orvik.apply(m3Here, p, r4Here); }),
    'orvik export alone': many(() => { for (let k = 0; k < 64; ++k) raw.orvik_apply(RAW, RAW + 128, RAW + 256); }),
    'gl-matrix vec4.transformMat4': many(() => { for (const p of P) glVec4.transformMat4(r4, p, m3); }),
    'wgpu-matrix vec4d.transformMat4': many(() => { for (const p of P) vec4d.transformMat4(p, m3, r4); }),
}, ...SMALL);
row('64 transposes', {
    'orvik transpose': many(() => { for (const x of MATS) orvik.transpose(x, acc); }),
    'orvik transpose, arrays in module memory': many(() => { for (const x of MATS_HERE) orvik.transpose(x, accHere); }),
    'gl-matrix mat4.transpose': many(() => { for (const x of MATS) glMat4.transpose(acc, x); }),
    'wgpu-matrix mat4d.transpose': many(() => { for (const x of MATS) mat4d.transpose(x, acc); }),
}, ...SMALL);
row('64 inverses', {
    'orvik affineInverse': many(() => { for (const x of MATS) orvik.affineInverse(x, acc); }),
    'orvik affineInverse, arrays in module memory': many(() => { for (const x of MATS_HERE) orvik.affineInverse(x, accHere); }),
    'orvik export + copies': many(() => { for (const x of MATS) { copyIn16(R, x); raw.orvik_affine_inverse(RAW, RAW + 256); copyOut16(acc, R + 32); } }),
    'orvik export alone': many(() => { for (let k = 0; k < 64; ++k) raw.orvik_affine_inverse(RAW, RAW + 256); }),
    'gl-matrix mat4.invert': many(() => { for (const x of MATS) glMat4.invert(acc, x); }),
    'wgpu-matrix mat4d.inverse': many(() => { for (const x of MATS) mat4d.inverse(x, acc); }),
}, ...SMALL);

console.log(`${'case (ns per element)'.padEnd(28)} ${'orvik'.padEnd(42)} ${'ns'.padStart(8)}   ${'best peer'.padEnd(36)} ${'ns'.padStart(8)}  ratio`);
for (const [what, k, t, p, pt, ratio] of rows) {
    console.log(`${what.padEnd(28)} ${k.padEnd(42)} ${t.toFixed(2).padStart(8)}   ${p.padEnd(36)} ${pt.toFixed(2).padStart(8)}  ${ratio.toFixed(2)}`);
}
console.log(gpuLine);
if (Number.isNaN(sink)) console.log('');
