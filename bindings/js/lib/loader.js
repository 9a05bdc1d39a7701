// Loads orvik.wasm (with top-level await, so that an import of the package is
// ready to use) and holds what the other modules read from it: its exports,
// views of its memory (taken again when it grows), the scratch area through
// which single calls copy their operands, and the texts it carries.

// The other modules copy the constants below into constants of their own
// (`const { A, wasm } = loader`) rather than use the imported bindings:
// TurboFan folds a module's own constants into the code that uses them, the
// call into the module included, but loads an imported binding at every use,
// which made a single call through the scratch area a fifth slower.

// The numbers of a point, of a matrix and of a geodesic state (q, v).
export const HOMVEC4 = 4;
export const PGL4 = 16;
export const STATE = 8;

/** Returns the bytes of orvik.wasm, located beside this file (and beside the bundle, when a bundler inlines it). */
async function wasmBytes() {
    const url = new URL('./orvik.wasm', import.meta.url);
    if (url.protocol === 'file:') {
        // Named through a variable, so that a bundler for the browser leaves
        // this Node-only import alone instead of failing to resolve it.
        const fs = 'node:fs/promises';
        const { readFile } = await import(fs);
        return readFile(url);
    }
    const response = await fetch(url);
    if (!response.ok) throw new Error(`orvik: cannot load ${url}: HTTP ${response.status}`);
    return response.arrayBuffer();
}

export let memory;
// The memory's buffer as last taken: WebAssembly.Memory's `buffer` is a
// getter that costs a call into the engine, so it is read on growth only.
export let heap;
export let f64;
export let f32;
export let u8;

/** Takes new views after the module's memory grew (which detaches the old). */
export function renewViews() {
    heap = memory.buffer;
    f64 = new Float64Array(heap);
    f32 = new Float32Array(heap);
    u8 = new Uint8Array(heap);
}

// What the module writes to stderr before a contract stop; the stop itself
// is reported as an Error carrying it. Reached only if a check below misses
// a case: the stop ends the instance, and the package with it.
let stderr = '';
// It decodes copies (slice()), as a TextDecoder refuses views of a resizable buffer.
export const decoder = new TextDecoder();

const imports = {
    env: { emscripten_notify_memory_growth: renewViews },
    wasi_snapshot_preview1: {
        fd_write(fd, iovs, count, written) {
            const words = new Uint32Array(memory.buffer);
            let total = 0;
            for (let k = 0; k < count; ++k) {
                const base = words[(iovs >> 2) + 2 * k];
                const size = words[(iovs >> 2) + 2 * k + 1];
                if (fd === 2) stderr += decoder.decode(new Uint8Array(memory.buffer, base, size).slice());
                total += size;
            }
            new Uint32Array(memory.buffer)[written >> 2] = total;
            return 0;
        },
        proc_exit(code) {
            throw new Error(`orvik: the module stopped (exit ${code}): ${stderr.trim()}`);
        },
        fd_close: () => 0,
        fd_seek: () => 70, // ESPIPE: the module has no files
    },
};

const { instance } = await WebAssembly.instantiate(await wasmBytes(), imports);
export const wasm = instance.exports;
memory = wasm.memory;
// Where the engine can (Chromium; not Node 20), the memory's buffer is made
// resizable: its growth then leaves every view of it attached, and no array
// from alloc() ever loses a write. Elsewhere growth detaches the views, and
// every function refuses a detached array from alloc() with a TypeError that
// names refresh(): a write to it is lost, but never without a word.
if (typeof memory.toResizableBuffer === 'function') memory.toResizableBuffer();
wasm._initialize();
renewViews();

// Scratch space for the single-element functions: three operands and a
// result of up to 16 doubles, and a buffer for the library's reports.
const SCRATCH = wasm.orvik_alloc(4 * PGL4 * 8 + 256);
export const A = SCRATCH;
export const B = A + PGL4 * 8;
export const C = B + PGL4 * 8;
export const OUT = C + PGL4 * 8;
export const MSG = OUT + PGL4 * 8;
// The same addresses as indices of the Float64Array view.
export const A8 = A >> 3;
export const B8 = B >> 3;
export const C8 = C >> 3;
export const OUT8 = OUT >> 3;
renewViews();

export function text(which, i = 0) {
    const data = wasm.orvik_text_data(which, i);
    return decoder.decode(u8.slice(data, data + wasm.orvik_text_size(which, i)));
}

export function texts(which) {
    const names = [];
    for (let i = 0; i < wasm.orvik_text_count(which); ++i) names.push(text(which, i));
    return Object.freeze(names);
}
