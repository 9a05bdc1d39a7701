// The package's one module: it loads orvik.wasm (with top-level await, so an
// import is ready to use) and wraps its C exports in functions that take and
// return typed arrays. Every argument is checked here, before the module is
// called: a wrong length or type is a TypeError, an index out of bounds a
// RangeError with the library's own report, and the module stays usable after
// either, because the contract stop inside it is never reached.

const HOMVEC4 = 4;
const PGL4 = 16;

// ---------------------------------------------------------------- loading

/** Returns the bytes of orvik.wasm, located beside this file. */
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

/**
 * The class of the Float64Arrays alloc() makes: a single call tells them by
 * their class, which V8 compiles to a check of the object's map, and hands
 * the module their byte offsets instead of copying them (looking an array up
 * in a WeakMap, or reading its `buffer`, costs more than the copy). Arrays
 * derived from one (subarray(), slice(), map()) are plain Float64Arrays: a
 * slice lives outside the module, and a subarray is copied as any array is.
 * A view detached by the memory's growth has length 0 and fails the length
 * check before its offset is read.
 */
class ModuleFloat64Array extends Float64Array {
    // What subarray(), slice() and map() construct through the species is
    // a plain Float64Array: only alloc() and refresh() make this class. (A
    // species getter would do the same, but defining one turns off an
    // optimisation of V8's for every typed array: a product took 2.5 times
    // as long.)
    constructor(buffer, offset, length, record) {
        if (!making) return new Float64Array(buffer, offset, length);
        super(buffer, offset, length);
        this.#addr = offset;
        this.#record = record;
    }

    // The address and the allocation's record, kept in fields of their own:
    // V8 20 reads a view's byteOffset through a call (some 15 ns) and finds
    // an object in a WeakMap in some 25, a field in a load. Private, so that
    // no caller can point the module elsewhere in its memory.
    #addr;
    #record;

    /** Returns the address of `v`, which must be a ModuleFloat64Array. */
    static addressOf(v) {
        return v.#addr;
    }

    /** Returns the record of the allocation `v` views, which must be a ModuleFloat64Array. */
    static recordOf(v) {
        return v.#record;
    }
}
let making = false;

/** A view of allocation `record` ({ Type, addr, length }): a ModuleFloat64Array, or a Float32Array kept in `allocations`. */
function moduleView(record) {
    const { Type, addr, length } = record;
    if (Type !== Float64Array) {
        const view = new Type(memory.buffer, addr, length);
        allocations.set(view, record);
        return view;
    }
    making = true;
    try {
        return new ModuleFloat64Array(memory.buffer, addr, length, record);
    } finally {
        making = false;
    }
}

// Where each Float32Array made by alloc() lives: a view detached by the
// memory's growth reports neither its offset nor its length any more. (A
// ModuleFloat64Array carries its record itself.)
const allocations = new WeakMap();

/** Returns the record of the allocation `v` views, or undefined when alloc() did not make it. */
function allocationOf(v) {
    if (v instanceof ModuleFloat64Array) return ModuleFloat64Array.recordOf(v);
    return v instanceof Float32Array ? allocations.get(v) : undefined;
}

/** Returns the address of `v` in the module's memory, or null when `v` is elsewhere. */
function address(v) {
    const a = allocationOf(v);
    if (a) return a.addr;
    return bufferOf(v) === heap ? v.byteOffset : null;
}

// The buffer of each view a batch was given. A view's `buffer` is a getter
// that V8 20 does not inline: 60 ns a read, against 25 for this lookup, and
// a batch asks for it up to four times. A view keeps its buffer for life.
const buffers = new WeakMap();

function bufferOf(v) {
    let b = buffers.get(v);
    if (b === undefined) {
        b = v.buffer;
        buffers.set(v, b);
    }
    return b;
}

let memory;
// The memory's buffer as last taken: WebAssembly.Memory's `buffer` is a
// getter that costs a call into the engine, so it is read on growth only.
let heap;
let f64;
let f32;
let u8;

/** Takes new views after the module's memory grew (which detaches the old). */
function renewViews() {
    heap = memory.buffer;
    f64 = new Float64Array(heap);
    f32 = new Float32Array(heap);
    u8 = new Uint8Array(heap);
}

// What the module writes to stderr before a contract stop; the stop itself
// is reported as an Error carrying it. Reached only if a check below misses
// a case: the stop ends the instance, and the package with it.
let stderr = '';
const decoder = new TextDecoder();

const imports = {
    env: { emscripten_notify_memory_growth: renewViews },
    wasi_snapshot_preview1: {
        fd_write(fd, iovs, count, written) {
            const words = new Uint32Array(memory.buffer);
            let total = 0;
            for (let k = 0; k < count; ++k) {
                const base = words[(iovs >> 2) + 2 * k];
                const size = words[(iovs >> 2) + 2 * k + 1];
                if (fd === 2) stderr += decoder.decode(new Uint8Array(memory.buffer, base, size));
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
const wasm = instance.exports;
memory = wasm.memory;
wasm._initialize();
renewViews();

// Scratch space for the single-element functions: three operands and a
// result of up to 16 doubles, and a buffer for the library's reports.
const SCRATCH = wasm.orvik_alloc(4 * PGL4 * 8 + 256);
const A = SCRATCH;
const B = A + PGL4 * 8;
const C = B + PGL4 * 8;
const OUT = C + PGL4 * 8;
const MSG = OUT + PGL4 * 8;
// The same addresses as indices of the Float64Array view.
const A8 = A >> 3;
const B8 = B >> 3;
const C8 = C >> 3;
const OUT8 = OUT >> 3;
renewViews();

// ---------------------------------------------------------------- checks

function describe(v) {
    if (v === null || v === undefined) return String(v);
    if (Array.isArray(v)) return 'an Array';
    if (ArrayBuffer.isView(v)) return `a ${v.constructor.name}`;
    return typeof v === 'object' ? `a ${v.constructor?.name ?? 'object'}` : `a ${typeof v}`;
}

function isDetached(view) {
    if (!(view.length === 0 && view.byteOffset === 0 && view.buffer.byteLength === 0)) return false;
    // An empty array looks the same; only a detached buffer refuses a view.
    try {
        new Uint8Array(view.buffer);
        return false;
    } catch {
        return true;
    }
}

// The checks of a single call: the test is a class named in the code, which
// V8 compiles to a check of the object's map, and the report is made out of
// line. With the class as a parameter the same test went through the
// generic instanceof whenever the check was not inlined, and three checks
// made a product take twice as long as its copies and its call together.

/** Checks that `v` is a Float64Array of exactly `n` elements. */
function doubles(v, n, fn, name) {
    if (!(v instanceof Float64Array && v.length === n)) mismatch(v, Float64Array, n, fn, name);
}

/** Checks that `v` is a Float32Array of exactly `n` elements. */
function floats(v, n, fn, name) {
    if (!(v instanceof Float32Array && v.length === n)) mismatch(v, Float32Array, n, fn, name);
}

/** Throws the TypeError that says why `v` is not a `Type` of `n` elements. */
function mismatch(v, Type, n, fn, name) {
    if (!(v instanceof Type)) throw new TypeError(`${fn}: ${name} must be a ${Type.name}(${n}), not ${describe(v)}`);
    if (isDetached(v)) throw new TypeError(`${fn}: ${name} is detached`);
    throw new TypeError(`${fn}: ${name} must have length ${n}, got ${v.length}`);
}

/** Checks that `v` is a `Type` whose length is a multiple of `n`; returns the element count. */
function rows(v, Type, n, fn, name) {
    // The class named in the code, as in doubles() and floats().
    if (!(Type === Float64Array ? v instanceof Float64Array : v instanceof Float32Array)) throw new TypeError(`${fn}: ${name} must be a ${Type.name} of ${n}·k numbers, not ${describe(v)}`);
    const a = allocationOf(v);
    if (a?.freed) throw new TypeError(`${fn}: ${name} was freed`);
    // An array from alloc() is found by its address even when the memory's
    // growth detached this view of it; any other detached view is an error.
    if (!a && isDetached(v)) throw new TypeError(`${fn}: ${name} is detached`);
    const length = a ? a.length : v.length;
    if (length % n !== 0) throw new TypeError(`${fn}: ${name} must hold a multiple of ${n} numbers, got ${length}`);
    return length / n;
}

function number(v, fn, name) {
    if (typeof v !== 'number') throw new TypeError(`${fn}: ${name} must be a number, not ${describe(v)}`);
}

// The copies in and out of the scratch area, written out element by element:
// in V8 a loop over the same 48 numbers of a product took four times as long
// (81 against 18 ns) and set() on fixed views three times. `at` indexes
// doubles; the view is read once per copy, as a call may have renewed it.
function put4(at, v) {
    const m = f64;
    m[at] = v[0]; m[at + 1] = v[1]; m[at + 2] = v[2]; m[at + 3] = v[3];
}

function put16(at, v) {
    const m = f64;
    m[at] = v[0]; m[at + 1] = v[1]; m[at + 2] = v[2]; m[at + 3] = v[3];
    m[at + 4] = v[4]; m[at + 5] = v[5]; m[at + 6] = v[6]; m[at + 7] = v[7];
    m[at + 8] = v[8]; m[at + 9] = v[9]; m[at + 10] = v[10]; m[at + 11] = v[11];
    m[at + 12] = v[12]; m[at + 13] = v[13]; m[at + 14] = v[14]; m[at + 15] = v[15];
}

function take3(v) {
    const m = f64;
    v[0] = m[OUT8]; v[1] = m[OUT8 + 1]; v[2] = m[OUT8 + 2];
    return v;
}

function take4(v) {
    const m = f64;
    const at = OUT8;
    v[0] = m[at]; v[1] = m[at + 1]; v[2] = m[at + 2]; v[3] = m[at + 3];
    return v;
}

function take8(v) {
    const m = f64;
    const at = OUT8;
    v[0] = m[at]; v[1] = m[at + 1]; v[2] = m[at + 2]; v[3] = m[at + 3];
    v[4] = m[at + 4]; v[5] = m[at + 5]; v[6] = m[at + 6]; v[7] = m[at + 7];
    return v;
}

function take16(v) {
    const m = f64;
    const at = OUT8;
    v[0] = m[at]; v[1] = m[at + 1]; v[2] = m[at + 2]; v[3] = m[at + 3];
    v[4] = m[at + 4]; v[5] = m[at + 5]; v[6] = m[at + 6]; v[7] = m[at + 7];
    v[8] = m[at + 8]; v[9] = m[at + 9]; v[10] = m[at + 10]; v[11] = m[at + 11];
    v[12] = m[at + 12]; v[13] = m[at + 13]; v[14] = m[at + 14]; v[15] = m[at + 15];
    return v;
}

/** Returns `dst` after checking it, or a new Float64Array(n) when it is undefined. */
function result(dst, n, fn) {
    if (dst === undefined) return new Float64Array(n);
    doubles(dst, n, fn, 'dst');
    return dst;
}

function text(which, i = 0) {
    const data = wasm.orvik_text_data(which, i);
    return decoder.decode(u8.subarray(data, data + wasm.orvik_text_size(which, i)));
}

// ---------------------------------------------------------------- points and the metric

/** Magnitude of w below which a point is taken to lie at infinity; the library's customary tolerance. */
export const W_EPS = wasm.orvik_w_eps();
/** Radius of the world sphere in kilometres; pass 1000 × R_TOLMERA_KM as `RMeters`. */
export const R_TOLMERA_KM = wasm.orvik_r_tolmera_km();

/** Returns the point (x, y, z, w) as a new Float64Array(4), or in `dst`. */
export function homVec4(x, y, z, w, dst) {
    const r = dst === undefined ? new Float64Array(HOMVEC4) : (doubles(dst, HOMVEC4, 'homVec4', 'dst'), dst);
    r[0] = x;
    r[1] = y;
    r[2] = z;
    r[3] = w;
    return r;
}

/** Returns the point (x, y, z, 1) of the ordinary chart. */
export function fromCartesian(x, y, z, dst) {
    return homVec4(x, y, z, 1, dst);
}

function indexError(i, fn) {
    if (!Number.isInteger(i) || i < 0) return new RangeError(`${fn}: index ${i} is not a non-negative integer`);
    return null;
}

/** Returns coordinate `i` of `p`; an index past 3 is a RangeError with the library's report. */
export function homVec4Get(p, i) {
    doubles(p, HOMVEC4, 'homVec4Get', 'p');
    checkPointIndex(i, 'homVec4Get');
    return p[i];
}

/** Sets coordinate `i` of `p` to `value` and returns `p`; index checked as in homVec4Get. */
export function homVec4Set(p, i, value) {
    doubles(p, HOMVEC4, 'homVec4Set', 'p');
    checkPointIndex(i, 'homVec4Set');
    number(value, 'homVec4Set', 'value');
    p[i] = value;
    return p;
}

function checkPointIndex(i, fn) {
    const bad = indexError(i, fn);
    if (bad) throw bad;
    if (i > 3) {
        const n = wasm.orvik_hom_vec4_index_message(MSG, 256, Math.min(i, 2 ** 32 - 1));
        throw new RangeError(decoder.decode(u8.subarray(MSG, MSG + Math.min(n, 255))));
    }
}

function checkEntryIndex(row, col, fn) {
    const bad = indexError(row, fn) ?? indexError(col, fn);
    if (bad) throw bad;
    if (row > 3 || col > 3) {
        const n = wasm.orvik_pgl4_index_message(MSG, 256, Math.min(row, 2 ** 32 - 1), Math.min(col, 2 ** 32 - 1));
        throw new RangeError(decoder.decode(u8.subarray(MSG, MSG + Math.min(n, 255))));
    }
}

function point1(fn, p, name = 'p') {
    doubles(p, HOMVEC4, fn, name);
    put4(A8, p);
}

function point2(fn, a, b, na = 'a', nb = 'b') {
    doubles(a, HOMVEC4, fn, na);
    doubles(b, HOMVEC4, fn, nb);
    put4(A8, a);
    put4(B8, b);
}

/** Returns the Fubini–Study distance between the points a and b, in radians, in [0, π/2]. */
export function fsDistance(a, b) {
    point2('fsDistance', a, b);
    return wasm.orvik_fs_distance(A, B);
}

/** Returns the homogeneous w that puts a point at world distance `sMeters` on a sphere of radius `RMeters`. */
export function wFromDistance(sMeters, RMeters) {
    number(sMeters, 'wFromDistance', 'sMeters');
    number(RMeters, 'wFromDistance', 'RMeters');
    return wasm.orvik_w_from_distance(sMeters, RMeters);
}

/** Returns the world distance in metres for the homogeneous `W` on a sphere of radius `RMeters`; the inverse of wFromDistance. */
export function sFromW(W, RMeters) {
    number(W, 'sFromW', 'W');
    number(RMeters, 'sFromW', 'RMeters');
    return wasm.orvik_s_from_w(W, RMeters);
}

/** Returns the Euclidean norm of all four coordinates. */
export function norm(p) {
    point1('norm', p);
    return wasm.orvik_norm(A);
}

/** Returns p divided by its norm, or (0, 0, 0, 1) when the norm is below 1e-15. */
export function normalize(p, dst) {
    point1('normalize', p);
    const r = result(dst, HOMVEC4, 'normalize');
    wasm.orvik_normalize(A, OUT);
    return take4(r);
}

/** Returns the dot product in R⁴, summed left to right. */
export function dot(a, b) {
    point2('dot', a, b);
    return wasm.orvik_dot(A, B);
}

/** Returns the Cartesian coordinates (x/w, y/w, z/w), or the unit direction of a point at infinity. */
export function cartesian3(p, dst) {
    point1('cartesian3', p);
    const r = result(dst, 3, 'cartesian3');
    wasm.orvik_cartesian3(A, OUT);
    return take3(r);
}

/** Returns whether a and b name the same projective point, within `tol`. */
export function isSamePoint(a, b, tol) {
    point2('isSamePoint', a, b);
    number(tol, 'isSamePoint', 'tol');
    return wasm.orvik_is_same_point(A, B, tol) !== 0;
}

/** Returns isSamePoint(−b, tol), which equals isSamePoint(b, tol): the comparison ignores sign. */
export function isAntipodalTo(a, b, tol) {
    point2('isAntipodalTo', a, b);
    number(tol, 'isAntipodalTo', 'tol');
    return wasm.orvik_is_antipodal_to(A, B, tol) !== 0;
}

/** The four affine charts, as the library numbers them. */
export const AffineCard = Object.freeze({ UW: 0, UX: 1, UY: 2, UZ: 3 });

/** Returns the chart of the coordinate with the largest magnitude; ties go to the earlier of W, X, Y, Z. */
export function pickBestCard(p) {
    point1('pickBestCard', p);
    return wasm.orvik_pick_best_card(A);
}

// ---------------------------------------------------------------- transformations

// The single calls' path for arrays from alloc(): one check that every
// array of the call is one, of its length, then the module on their
// addresses. Anything else takes the copies, whose code stays as it was:
// handling each operand on its own (its address or a copy) slowed the copying
// path by up to two thirds, as V8 then compiled one function for both kinds.
const here = (v, n) => v instanceof ModuleFloat64Array && v.length === n;
const at = (v) => ModuleFloat64Array.addressOf(v);
/** Whether the 16 doubles at `o` lie apart from those at `a`. */
const apart = (o, a) => o >= a + PGL4 * 8 || a >= o + PGL4 * 8;

function matrix1(fn, m, name = 'm') {
    doubles(m, PGL4, fn, name);
    put16(A8, m);
}

function matrix2(fn, a, b, na = 'a', nb = 'b') {
    doubles(a, PGL4, fn, na);
    doubles(b, PGL4, fn, nb);
    put16(A8, a);
    put16(B8, b);
}

/** Returns the identity as a new Float64Array(16), or in `dst`. */
export function identity(dst) {
    const r = result(dst, PGL4, 'identity');
    r.fill(0);
    r[0] = r[5] = r[10] = r[15] = 1;
    return r;
}

/** Returns entry (row, col) of m, stored at index col·4 + row; an index past 3 is a RangeError with the library's report. */
export function pgl4Get(m, row, col) {
    doubles(m, PGL4, 'pgl4Get', 'm');
    checkEntryIndex(row, col, 'pgl4Get');
    return m[col * 4 + row];
}

/** Sets entry (row, col) of m to `value` and returns m; indices checked as in pgl4Get. */
export function pgl4Set(m, row, col, value) {
    doubles(m, PGL4, 'pgl4Set', 'm');
    checkEntryIndex(row, col, 'pgl4Set');
    number(value, 'pgl4Set', 'value');
    m[col * 4 + row] = value;
    return m;
}

/** Returns the product a·b (b applied first). */
export function mul(a, b, dst) {
    // The product is written while its operands are still read: a
    // destination over either goes through the scratch area.
    if (here(a, PGL4) && here(b, PGL4) && here(dst, PGL4) && apart(at(dst), at(a)) && apart(at(dst), at(b))) {
        wasm.orvik_mul(at(a), at(b), at(dst));
        return dst;
    }
    matrix2('mul', a, b);
    const r = result(dst, PGL4, 'mul');
    wasm.orvik_mul(A, B, OUT);
    return take16(r);
}

/** Returns m·v, not dehomogenised. */
export function apply(m, v, dst) {
    if (here(m, PGL4) && here(v, HOMVEC4) && here(dst, HOMVEC4)) {
        wasm.orvik_apply(at(m), at(v), at(dst));
        return dst;
    }
    matrix1('apply', m);
    doubles(v, HOMVEC4, 'apply', 'v');
    const r = result(dst, HOMVEC4, 'apply');
    put4(B8, v);
    wasm.orvik_apply(A, B, OUT);
    return take4(r);
}

/** Returns the transpose of m. */
export function transpose(m, dst) {
    if (here(m, PGL4) && here(dst, PGL4)) {
        wasm.orvik_transpose(at(m), at(dst));
        return dst;
    }
    matrix1('transpose', m);
    const r = result(dst, PGL4, 'transpose');
    wasm.orvik_transpose(A, OUT);
    return take16(r);
}

/** Returns the determinant of m. */
export function det(m) {
    if (here(m, PGL4)) return wasm.orvik_det(at(m));
    matrix1('det', m);
    return wasm.orvik_det(A);
}

/** Returns m scaled to determinant ±1 (the same projective map). */
export function normalizeDet(m, dst) {
    matrix1('normalizeDet', m);
    const r = result(dst, PGL4, 'normalizeDet');
    wasm.orvik_normalize_det(A, OUT);
    return take16(r);
}

/** Returns the inverse of m by Newton–Schulz iteration to residual `delta`, at most `maxIter` steps. */
export function inverse(m, delta, maxIter, dst) {
    matrix1('inverse', m);
    number(delta, 'inverse', 'delta');
    if (!Number.isInteger(maxIter) || maxIter < 0 || maxIter > 0xffffffff) {
        throw new TypeError(`inverse: maxIter must be an integer in [0, 2³² − 1], got ${maxIter}`);
    }
    const r = result(dst, PGL4, 'inverse');
    wasm.orvik_inverse(A, delta, maxIter, OUT);
    return take16(r);
}

/** Returns the residual of x as an inverse of m, as `inverse` tests it; NaN when any entry of m·x is NaN. */
export function inverseResidual(m, x) {
    matrix1('inverseResidual', m);
    doubles(x, PGL4, 'inverseResidual', 'x');
    put16(B8, x);
    return wasm.orvik_inverse_residual(A, B);
}

/** Returns the inverse of an affine m in closed form: finite in all 16 entries, or NaN in all 16 when singular. */
export function affineInverse(m, dst) {
    if (here(m, PGL4) && here(dst, PGL4)) {
        wasm.orvik_affine_inverse(at(m), at(dst));
        return dst;
    }
    matrix1('affineInverse', m);
    const r = result(dst, PGL4, 'affineInverse');
    wasm.orvik_affine_inverse(A, OUT);
    return take16(r);
}

function three(fn, x, y, z) {
    number(x, fn, 'x');
    number(y, fn, 'y');
    number(z, fn, 'z');
}

/** Returns the translation by (tx, ty, tz). */
export function pglTranslate(tx, ty, tz, dst) {
    three('pglTranslate', tx, ty, tz);
    const r = result(dst, PGL4, 'pglTranslate');
    wasm.orvik_translate(tx, ty, tz, OUT);
    return take16(r);
}

/** Returns the scaling by (sx, sy, sz). */
export function pglScale(sx, sy, sz, dst) {
    three('pglScale', sx, sy, sz);
    const r = result(dst, PGL4, 'pglScale');
    wasm.orvik_scale(sx, sy, sz, OUT);
    return take16(r);
}

function rotation(plane, fn) {
    return (angle, dst) => {
        number(angle, fn, 'angle');
        const r = result(dst, PGL4, fn);
        wasm.orvik_rotate(plane, angle, OUT);
        return take16(r);
    };
}

// The planes in the order of the module's rotation table.
/** Returns the rotation by `angle` radians about the z axis. */
export const pglRotateZ = rotation(0, 'pglRotateZ');
/** Returns the rotation by `angle` radians in the xy plane. */
export const pglRotateXY = rotation(1, 'pglRotateXY');
/** Returns the rotation by `angle` radians in the xz plane. */
export const pglRotateXZ = rotation(2, 'pglRotateXZ');
/** Returns the rotation by `angle` radians in the yz plane. */
export const pglRotateYZ = rotation(3, 'pglRotateYZ');
/** Returns the rotation by `angle` radians in the xw plane. */
export const pglRotateXW = rotation(4, 'pglRotateXW');
/** Returns the rotation by `angle` radians in the yw plane. */
export const pglRotateYW = rotation(5, 'pglRotateYW');
/** Returns the rotation by `angle` radians in the zw plane. */
export const pglRotateZW = rotation(6, 'pglRotateZW');

/** Returns the perspective projection. */
export function pglPerspective(fovy, aspect, zNear, zFar, dst) {
    for (const [v, name] of [[fovy, 'fovy'], [aspect, 'aspect'], [zNear, 'zNear'], [zFar, 'zFar']]) {
        number(v, 'pglPerspective', name);
    }
    const r = result(dst, PGL4, 'pglPerspective');
    wasm.orvik_perspective(fovy, aspect, zNear, zFar, OUT);
    return take16(r);
}

/** Returns the resonance J = a − aᵀ (no factor ½). */
export function computeResonance(a, dst) {
    matrix1('computeResonance', a, 'a');
    const r = result(dst, PGL4, 'computeResonance');
    wasm.orvik_compute_resonance(A, OUT);
    return take16(r);
}

/** Returns the regularised projector onto the null space of jc: I − jcᵀ·inverse(jc·jcᵀ + delta·I)·jc. */
export function computeProjector(jc, delta, dst) {
    matrix1('computeProjector', jc, 'jc');
    number(delta, 'computeProjector', 'delta');
    const r = result(dst, PGL4, 'computeProjector');
    wasm.orvik_compute_projector(A, delta, OUT);
    return take16(r);
}

/** Returns x·y + epsilon·(x ∘ y), ∘ the entry-wise product. */
export function deformedTensorProduct(x, y, epsilon, dst) {
    matrix1('deformedTensorProduct', x, 'x');
    doubles(y, PGL4, 'deformedTensorProduct', 'y');
    number(epsilon, 'deformedTensorProduct', 'epsilon');
    const r = result(dst, PGL4, 'deformedTensorProduct');
    put16(B8, y);
    wasm.orvik_deformed_tensor_product(A, B, epsilon, OUT);
    return take16(r);
}


// ---------------------------------------------------------------- predicates

/** Returns whether every coordinate of a point (4 numbers) or entry of a matrix (16) is finite. */
export function isFinite(x) {
    if (x instanceof Float64Array && x.length === HOMVEC4) {
        put4(A8, x);
        return wasm.orvik_hom_vec4_is_finite(A) !== 0;
    }
    if (x instanceof Float64Array && x.length === PGL4) {
        put16(A8, x);
        return wasm.orvik_pgl4_is_finite(A) !== 0;
    }
    if (x instanceof Float64Array && isDetached(x)) throw new TypeError('isFinite: x is detached');
    throw new TypeError(`isFinite: x must be a Float64Array(4) or Float64Array(16), not ${x instanceof Float64Array ? `one of length ${x.length}` : describe(x)}`);
}

/** Returns whether inverseResidual(m, x) < tol, strictly; false when the residual or tol is NaN. */
export function inverseResidualBelow(m, x, tol) {
    matrix2('inverseResidualBelow', m, x, 'm', 'x');
    number(tol, 'inverseResidualBelow', 'tol');
    return wasm.orvik_inverse_residual_below(A, B, tol) !== 0;
}

// ---------------------------------------------------------------- motions of S³

const STATE = 8;

/** Returns the rotation of S³ that moves p by `angle` radians along its geodesic toward v. */
export function pglGeodesicTranslate(p, v, angle, dst) {
    point2('pglGeodesicTranslate', p, v, 'p', 'v');
    number(angle, 'pglGeodesicTranslate', 'angle');
    const r = result(dst, PGL4, 'pglGeodesicTranslate');
    wasm.orvik_pgl_geodesic_translate(A, B, angle, OUT);
    return take16(r);
}

/** Returns pglGeodesicTranslate(p, v, sMeters / (2·RMeters)). */
export function pglGeodesicTranslateMeters(p, v, sMeters, RMeters, dst) {
    point2('pglGeodesicTranslateMeters', p, v, 'p', 'v');
    number(sMeters, 'pglGeodesicTranslateMeters', 'sMeters');
    number(RMeters, 'pglGeodesicTranslateMeters', 'RMeters');
    const r = result(dst, PGL4, 'pglGeodesicTranslateMeters');
    wasm.orvik_pgl_geodesic_translate_meters(A, B, sMeters, RMeters, OUT);
    return take16(r);
}

/** Returns the unit point reached from p along v's part orthogonal to p after the arc of its norm. */
export function geodesicExp(p, v, dst) {
    point2('geodesicExp', p, v, 'p', 'v');
    const r = result(dst, HOMVEC4, 'geodesicExp');
    wasm.orvik_geodesic_exp(A, B, OUT);
    return take4(r);
}

/** Returns the tangent at p toward q whose norm is geodesicDistance(p, q). */
export function geodesicLog(p, q, dst) {
    point2('geodesicLog', p, q, 'p', 'q');
    const r = result(dst, HOMVEC4, 'geodesicLog');
    wasm.orvik_geodesic_log(A, B, OUT);
    return take4(r);
}

/** Returns the Fubini–Study distance of p and q from the sine and cosine of their angle: accurate at every distance. */
export function geodesicDistance(p, q) {
    point2('geodesicDistance', p, q, 'p', 'q');
    return wasm.orvik_geodesic_distance(A, B);
}

/** Returns the distance on S³ of p/‖p‖ and q/‖q‖, in [0, π]. */
export function s3Distance(p, q) {
    point2('s3Distance', p, q, 'p', 'q');
    return wasm.orvik_s3_distance(A, B);
}

/** Returns the point at fraction t of the shorter geodesic of RP³ from p to q, as a unit vector. */
export function geodesicInterpolate(p, q, t, dst) {
    point2('geodesicInterpolate', p, q, 'p', 'q');
    number(t, 'geodesicInterpolate', 't');
    const r = result(dst, HOMVEC4, 'geodesicInterpolate');
    wasm.orvik_geodesic_interpolate(A, B, t, OUT);
    return take4(r);
}

/** Returns the rotation x ↦ l̂·x·r̂ of S³. */
export function pglFromQuaternions(l, r, dst) {
    point2('pglFromQuaternions', l, r, 'l', 'r');
    const out = result(dst, PGL4, 'pglFromQuaternions');
    wasm.orvik_pgl_from_quaternions(A, B, OUT);
    return take16(out);
}

/** Returns the quaternion pair (l, r) of the rotation m as a Float64Array(8), l then r. */
export function quaternionsOf(m, dst) {
    matrix1('quaternionsOf', m);
    const r = result(dst, STATE, 'quaternionsOf');
    wasm.orvik_quaternions_of(A, OUT);
    return take8(r);
}

/** Returns the rotation at fraction t between the rotations a and b. */
export function pglInterpolate(a, b, t, dst) {
    matrix2('pglInterpolate', a, b);
    number(t, 'pglInterpolate', 't');
    const r = result(dst, PGL4, 'pglInterpolate');
    wasm.orvik_pgl_interpolate(A, B, t, OUT);
    return take16(r);
}

/** Returns the rotation nearest to m. */
export function pglOrthonormalize(m, dst) {
    matrix1('pglOrthonormalize', m);
    const r = result(dst, PGL4, 'pglOrthonormalize');
    wasm.orvik_pgl_orthonormalize(A, OUT);
    return take16(r);
}

/** Returns the view rotation of a camera at eye looking along forward with up above. */
export function pglLookAt(eye, forward, up, dst) {
    point2('pglLookAt', eye, forward, 'eye', 'forward');
    doubles(up, HOMVEC4, 'pglLookAt', 'up');
    put4(C8, up);
    const r = result(dst, PGL4, 'pglLookAt');
    wasm.orvik_pgl_look_at(A, B, C, OUT);
    return take16(r);
}

/** Returns the ray from the eye of projection · view through (ndc_x, ndc_y): Float64Array(8), origin then direction. */
export function cameraRay(view, projection, ndcX, ndcY, dst) {
    matrix2('cameraRay', view, projection, 'view', 'projection');
    number(ndcX, 'cameraRay', 'ndcX');
    number(ndcY, 'cameraRay', 'ndcY');
    const r = result(dst, 8, 'cameraRay');
    wasm.orvik_camera_ray(A, B, ndcX, ndcY, OUT);
    return take8(r);
}

/** Returns ray.origin·cos t + ray.direction·sin t. */
export function geodesicRayPoint(ray, t, dst) {
    doubles(ray, 8, 'geodesicRayPoint', 'ray');
    number(t, 'geodesicRayPoint', 't');
    const r = result(dst, HOMVEC4, 'geodesicRayPoint');
    put4(A8, ray.subarray(0, 4));
    put4(A8 + 4, ray.subarray(4, 8));
    wasm.orvik_geodesic_ray_point(A, t, OUT);
    return take4(r);
}

/** Returns the first t in [0, π) at which the ray is within radius of center; NaN when it misses. */
export function geodesicRayBall(ray, center, radius) {
    doubles(ray, 8, 'geodesicRayBall', 'ray');
    doubles(center, HOMVEC4, 'geodesicRayBall', 'center');
    number(radius, 'geodesicRayBall', 'radius');
    put4(A8, ray.subarray(0, 4));
    put4(A8 + 4, ray.subarray(4, 8));
    put4(B8, center);
    return wasm.orvik_geodesic_ray_ball(A, B, radius);
}

/** Returns where the ray meets the geodesic triangle a, b, c: Float64Array(3) of t, u, v, NaN when it misses. */
export function geodesicRayTriangle(ray, a, b, c, dst) {
    const fn = 'geodesicRayTriangle';
    doubles(ray, 8, fn, 'ray');
    doubles(a, HOMVEC4, fn, 'a');
    doubles(b, HOMVEC4, fn, 'b');
    doubles(c, HOMVEC4, fn, 'c');
    const r = result(dst, 3, fn);
    put4(A8, ray.subarray(0, 4));
    put4(A8 + 4, ray.subarray(4, 8));
    put4(B8, a);
    put4(B8 + 4, b);
    put4(B8 + 8, c);
    wasm.orvik_geodesic_ray_triangle(A, B, OUT);
    return take3(r);
}

/** Returns false only when no point of the ball can be drawn by the camera projection · view. */
export function ballInView(view, projection, center, radius) {
    matrix2('ballInView', view, projection, 'view', 'projection');
    doubles(center, HOMVEC4, 'ballInView', 'center');
    number(radius, 'ballInView', 'radius');
    put4(C8, center);
    return wasm.orvik_ball_in_view(A, B, C, radius) !== 0;
}

function state1(fn, y) {
    doubles(y, STATE, fn, 'y');
    put4(A8, y);
    f64[A8 + 4] = y[4]; f64[A8 + 5] = y[5]; f64[A8 + 6] = y[6]; f64[A8 + 7] = y[7];
}

/** Returns the state (q, v) after time t of the geodesic flow, in closed form. */
export function geodesicFlow(y, t, dst) {
    state1('geodesicFlow', y);
    number(t, 'geodesicFlow', 't');
    const r = result(dst, STATE, 'geodesicFlow');
    wasm.orvik_geodesic_flow(A, t, OUT);
    return take8(r);
}

/** Returns the library's own arc sine, the one its motions use: the same bits on every platform. */
export function portableAsin(x) {
    number(x, 'portableAsin', 'x');
    return wasm.orvik_portable_asin(x);
}

// ---------------------------------------------------------------- the module's memory


/**
 * Returns a new `Type` (Float64Array or Float32Array) of `length` elements in
 * the module's memory, 16-byte aligned: batches read and write it in place.
 */
export function alloc(Type, length) {
    if (Type !== Float64Array && Type !== Float32Array) throw new TypeError(`alloc: Type must be Float64Array or Float32Array, not ${describe(Type)}`);
    if (!Number.isInteger(length) || length < 0) throw new TypeError(`alloc: length must be a non-negative integer, got ${length}`);
    const addr = wasm.orvik_alloc(length * Type.BYTES_PER_ELEMENT);
    if (addr === 0) throw new RangeError(`alloc: no room for ${length} elements`);
    renewViews();
    return moduleView({ Type, addr, length });
}

function allocation(view, fn) {
    const a = allocationOf(view);
    if (!a) throw new TypeError(`${fn}: not an array made by alloc()`);
    return a;
}

/** Returns a view of the same array on the module's current memory: for an array from alloc() detached by the memory's growth. */
export function refresh(view) {
    return moduleView(allocation(view, 'refresh'));
}

/** Frees an array made by alloc(); neither it nor any view of it from refresh() may be used afterwards. */
export function free(view) {
    const a = allocation(view, 'free');
    if (a.freed) throw new TypeError('free: the array was freed already');
    a.freed = true;
    wasm.orvik_free(a.addr);
}

// Room in the module for copies of the caller's batch arrays, kept between
// calls and enlarged when a batch needs more.
let stage = 0;
let stageBytes = 0;

function stageFor(bytes) {
    if (bytes > stageBytes) {
        if (stage !== 0) wasm.orvik_free(stage);
        stage = wasm.orvik_alloc(bytes);
        if (stage === 0) {
            stageBytes = 0;
            throw new RangeError(`orvik: no room for a batch of ${bytes} bytes`);
        }
        stageBytes = bytes;
        renewViews();
    }
    return stage;
}

const align16 = (n) => Math.ceil(n / 16) * 16;

function overlaps(a, b) {
    const pa = address(a);
    const pb = address(b);
    if (pa !== null && pb !== null) {
        return pa < pb + b.BYTES_PER_ELEMENT * allocLength(b) && pb < pa + a.BYTES_PER_ELEMENT * allocLength(a);
    }
    return overlapsOutside(a, b);
}

/** Whether two views, neither in the module's memory, share bytes. */
function overlapsOutside(a, b) {
    return bufferOf(a) === bufferOf(b) && a.byteOffset < b.byteOffset + b.byteLength && b.byteOffset < a.byteOffset + a.byteLength;
}

function allocLength(v) {
    return allocationOf(v)?.length ?? v.length;
}

/**
 * Runs `call(inAddr, outAddr)` with `input` and `output` in the module's
 * memory: in place when they are already there, else through copies. Only the
 * first `nOut` elements of the output are copied back, as the library leaves
 * the rest unchanged. Overlapping arrays outside the module are copied as one
 * span, so that the loop sees the same shared storage the C++ rule speaks of.
 */
function staged(input, output, nOut, outAlign, call) {
    const inAt = address(input);
    let outAt = address(output);
    if (outAt !== null && outAt % outAlign !== 0) outAt = null;
    if (inAt !== null && outAt !== null) {
        call(inAt, outAt);
        return;
    }
    // Both outside the module: overlapping only if on one buffer, which
    // overlaps() would look up again.
    if (inAt === null && outAt === null && overlapsOutside(input, output)) {
        const lo = Math.min(input.byteOffset, output.byteOffset);
        const hi = Math.max(input.byteOffset + input.byteLength, output.byteOffset + output.byteLength);
        const base = stageFor(hi - lo);
        u8.set(new Uint8Array(input.buffer, lo, hi - lo), base);
        call(base + input.byteOffset - lo, base + output.byteOffset - lo);
        const at = base + output.byteOffset - lo;
        const bytes = nOut * output.BYTES_PER_ELEMENT;
        new Uint8Array(output.buffer, output.byteOffset, bytes).set(u8.subarray(at, at + bytes));
        return;
    }
    const outBytes = nOut * output.BYTES_PER_ELEMENT;
    const inBytes = inAt === null ? align16(input.byteLength) : 0;
    const base = stageFor(inBytes + (outAt === null ? outBytes : 0));
    const inAddr = inAt ?? base;
    // Every batch input is a Float64Array, and the stage is 16-byte aligned.
    if (inAt === null) f64.set(input, base >> 3);
    const outAddr = outAt ?? base + inBytes;
    call(inAddr, outAddr);
    if (outAt === null) copyOut(output, outAddr, nOut);
}

/**
 * Copies `n` elements at `addr` in the module into `output`, a Float64Array
 * or Float32Array: a short result element by element, as a subarray() is an
 * allocation that costs more than a few dozen copies (a batch of 64
 * determinants took three times its computation with it).
 */
function copyOut(output, addr, n) {
    // A loop of its own for each type, so that each sees one kind of array.
    if (output instanceof Float64Array) {
        const from = f64;
        const at = addr >> 3;
        if (n > 64) output.set(from.subarray(at, at + n));
        else for (let k = 0; k < n; ++k) output[k] = from[at + k];
    } else {
        const from = f32;
        const at = addr >> 2;
        if (n > 64) output.set(from.subarray(at, at + n));
        else for (let k = 0; k < n; ++k) output[k] = from[at + k];
    }
}

function pointBatch(fn, m, points, dst, entry) {
    doubles(m, PGL4, fn, 'm');
    const n = rows(points, Float64Array, HOMVEC4, fn, 'points');
    const out = dst === undefined ? new Float64Array(HOMVEC4 * n) : dst;
    const k = rows(out, Float64Array, HOMVEC4, fn, 'dst');
    put16(A8, m);
    const len = Math.min(n, k);
    staged(points, out, len * HOMVEC4, 8, (i, o) => entry(A, i, n, o, k));
    return out;
}

function distanceBatch(fn, positions, reference, dst, entry) {
    const n = rows(positions, Float64Array, HOMVEC4, fn, 'positions');
    doubles(reference, HOMVEC4, fn, 'reference');
    const out = dst === undefined ? new Float64Array(n) : dst;
    const k = rows(out, Float64Array, 1, fn, 'dst');
    put4(A8, reference);
    staged(positions, out, Math.min(n, k), 8, (i, o) => entry(i, n, A, o, k));
    return out;
}

/** Writes dst[i] = apply(m, points[i]) for every point; points and dst hold 4 numbers per point. */
export function applyBatch(m, points, dst) {
    return pointBatch('applyBatch', m, points, dst, wasm.orvik_apply_batch);
}

/** The host equivalent of the pgl_action_batch shader: applyBatch in double precision. */
export function cpuPGLActionBatch(m, points, dst) {
    return pointBatch('cpuPGLActionBatch', m, points, dst, wasm.orvik_cpu_pgl_action_batch);
}

/** Writes dst[i] = fsDistance(positions[i], reference) for every position. */
export function fsDistanceBatch(positions, reference, dst) {
    return distanceBatch('fsDistanceBatch', positions, reference, dst, wasm.orvik_fs_distance_batch);
}

/** The host equivalent of the fs_distance_batch shader: fsDistanceBatch in double precision. */
export function cpuFSDistanceBatch(positions, reference, dst) {
    return distanceBatch('cpuFSDistanceBatch', positions, reference, dst, wasm.orvik_cpu_fs_distance_batch);
}

/** Runs a motion batch on two point arrays, n the smaller length. */
function pairBatch(fn, p, q, dst, width, call, nq = 'q') {
    const np = rows(p, Float64Array, HOMVEC4, fn, 'p');
    const nb = rows(q, Float64Array, HOMVEC4, fn, nq);
    const n = Math.min(np, nb);
    const out = dst === undefined ? new Float64Array(width * n) : dst;
    const k = rows(out, Float64Array, width, fn, 'dst');
    staged2(p, q, out, Math.min(n, k) * width, (pa, pb, o) => call(pa, np, pb, nb, o, k));
    return out;
}

/**
 * Writes dst[i] = geodesicDistance(p[i], q[i]), or geodesicDistance(p[i], q)
 * when q holds a single point (4 numbers): one point against many.
 */
export function geodesicDistanceBatch(p, q, dst) {
    if (q instanceof Float64Array && q.length === HOMVEC4) {
        return distanceBatch('geodesicDistanceBatch', p, q, dst, wasm.orvik_geodesic_distance_to_one_batch);
    }
    return pairBatch('geodesicDistanceBatch', p, q, dst, 1, wasm.orvik_geodesic_distance_batch);
}

/** Writes dst[i] = geodesicLog(p[i], q[i]), 4 numbers per point. */
export function geodesicLogBatch(p, q, dst) {
    return pairBatch('geodesicLogBatch', p, q, dst, HOMVEC4, wasm.orvik_geodesic_log_batch);
}

/** Writes dst[i] = geodesicExp(p[i], v[i]), 4 numbers per point. */
export function geodesicExpBatch(p, v, dst) {
    return pairBatch('geodesicExpBatch', p, v, dst, HOMVEC4, wasm.orvik_geodesic_exp_batch, 'v');
}

/** Writes dst[i] = geodesicInterpolate(p[i], q[i], t), 4 numbers per point. */
export function geodesicInterpolateBatch(p, q, t, dst) {
    number(t, 'geodesicInterpolateBatch', 't');
    return pairBatch('geodesicInterpolateBatch', p, q, dst, HOMVEC4,
        (pa, np, pb, nb, o, k) => wasm.orvik_geodesic_interpolate_batch(pa, np, pb, nb, t, o, k));
}

/** Writes dst[i] = det(matrices[i]) for every matrix; matrices holds 16 numbers per matrix. */
export function detBatch(matrices, dst) {
    const n = rows(matrices, Float64Array, PGL4, 'detBatch', 'matrices');
    const out = dst === undefined ? new Float64Array(n) : dst;
    const k = rows(out, Float64Array, 1, 'detBatch', 'dst');
    // Both from alloc(), the common case of a batch called often: no lookup
    // and no closure.
    if (matrices instanceof ModuleFloat64Array && out instanceof ModuleFloat64Array) {
        wasm.orvik_det_batch(at(matrices), n, at(out), k);
        return out;
    }
    staged(matrices, out, Math.min(n, k), 8, (i, o) => wasm.orvik_det_batch(i, n, o, k));
    return out;
}

/**
 * Runs `call(addrA, addrB, addrOut)` with two inputs and an output in the
 * module's memory, as staged() does for one input. The arrays outside the
 * module that share bytes are staged as one span, so that the library sees
 * the shared storage its rule for overlapping views speaks of; the others
 * each on their own, the output copied in only when it shares bytes with an
 * input. Only the first `nOut` elements of the output are copied back.
 */
function staged2(a, b, output, nOut, call) {
    const views = [a, b, output];
    const at = [address(a), address(b), address(output)];
    if (at[0] !== null && at[1] !== null && at[2] !== null) {
        call(at[0], at[1], at[2]);
        return;
    }
    // Three separate arrays outside the module, the common case: each copied
    // with one set(), as staged() does. The general path below builds its
    // spans as objects and copies bytes, which took three times the
    // products themselves for 64 of them.
    if (at[0] === null && at[1] === null && at[2] === null &&
        !overlapsOutside(a, b) && !overlapsOutside(a, output) && !overlapsOutside(b, output)) {
        const aBytes = align16(a.byteLength);
        const bBytes = align16(b.byteLength);
        const base = stageFor(aBytes + bBytes + nOut * output.BYTES_PER_ELEMENT);
        f64.set(a, base >> 3);
        f64.set(b, (base + aBytes) >> 3);
        call(base, base + aBytes, base + aBytes + bBytes);
        copyOut(output, base + aBytes + bBytes, nOut);
        return;
    }
    // Byte ranges on the callers' buffers, merged where they meet.
    const spans = [];
    for (let i = 0; i < 3; ++i) {
        if (at[i] !== null) continue;
        const v = views[i];
        const span = { buffer: bufferOf(v), lo: v.byteOffset, hi: v.byteOffset + v.byteLength, members: [i] };
        for (let s = spans.length - 1; s >= 0; --s) {
            const o = spans[s];
            if (o.buffer === span.buffer && o.lo < span.hi && span.lo < o.hi) {
                span.lo = Math.min(span.lo, o.lo);
                span.hi = Math.max(span.hi, o.hi);
                span.members.push(...o.members);
                spans.splice(s, 1);
            }
        }
        spans.push(span);
    }
    let bytes = 0;
    for (const span of spans) bytes += align16(span.hi - span.lo);
    let base = stageFor(bytes);
    for (const span of spans) {
        if (span.members.some((i) => i !== 2)) u8.set(new Uint8Array(span.buffer, span.lo, span.hi - span.lo), base);
        for (const i of span.members) at[i] = base + views[i].byteOffset - span.lo;
        base += align16(span.hi - span.lo);
    }
    call(at[0], at[1], at[2]);
    if (address(output) === null) copyOut(output, at[2], nOut);
}

/**
 * Writes dst[i] = mul(a[i], b[i]) for every pair, or, when `a` is one matrix,
 * dst[i] = mul(a, b[i]) for every matrix of b (a parent composed with each
 * child); 16 numbers per matrix. The views may overlap in any way.
 */
export function mulBatch(a, b, dst) {
    const na = rows(a, Float64Array, PGL4, 'mulBatch', 'a');
    const nb = rows(b, Float64Array, PGL4, 'mulBatch', 'b');
    const n = na === 1 ? nb : Math.min(na, nb);
    const out = dst === undefined ? new Float64Array(PGL4 * n) : dst;
    const k = rows(out, Float64Array, PGL4, 'mulBatch', 'dst');
    const len = Math.min(n, k) * PGL4;
    if (na === 1) {
        // The parent is copied first, as the library copies it, so that a
        // destination over it does not change it halfway.
        const at = address(a);
        if (at === null) put16(A8, a);
        else f64.copyWithin(A8, at >> 3, (at >> 3) + PGL4);
        staged(b, out, len, 8, (i, o) => wasm.orvik_mul_parent_batch(A, i, nb, o, k));
    } else {
        staged2(a, b, out, len, (pa, pb, o) => wasm.orvik_mul_batch(pa, na, pb, nb, o, k));
    }
    return out;
}

/** One classical Runge–Kutta step of length dt of the geodesic flow, in the order of the geodesic_rk4_step shader. */
export function cpuGeodesicRk4Step(y, dt, dst) {
    state1('cpuGeodesicRk4Step', y);
    number(dt, 'cpuGeodesicRk4Step', 'dt');
    const r = result(dst, STATE, 'cpuGeodesicRk4Step');
    wasm.orvik_cpu_geodesic_rk4_step(A, dt, OUT);
    return take8(r);
}

/** One purification step 3·P² − 2·P³, in the order of the idempotent_newton_step shader. */
export function cpuIdempotentNewtonStep(p, dst) {
    matrix1('cpuIdempotentNewtonStep', p, 'p');
    const r = result(dst, PGL4, 'cpuIdempotentNewtonStep');
    wasm.orvik_cpu_idempotent_newton_step(A, OUT);
    return take16(r);
}

/** Throws unless `input` and `output` are the same elements or do not overlap: the rule of the step batches. */
function sameOrApart(input, output, fn) {
    if (!overlaps(input, output)) return;
    const pi = address(input);
    const po = address(output);
    const same = pi !== null && po !== null ? pi === po : input.buffer === output.buffer && input.byteOffset === output.byteOffset;
    if (!same) throw new TypeError(`${fn}: dst overlaps the input other than element for element; pass the same array or separate ones`);
}

/** Writes dst[i] = cpuGeodesicRk4Step(states[i], dt) for every state; 8 numbers per state (q, v). */
export function cpuGeodesicRk4Batch(dt, states, dst) {
    number(dt, 'cpuGeodesicRk4Batch', 'dt');
    const n = rows(states, Float64Array, STATE, 'cpuGeodesicRk4Batch', 'states');
    const out = dst === undefined ? new Float64Array(STATE * n) : dst;
    const k = rows(out, Float64Array, STATE, 'cpuGeodesicRk4Batch', 'dst');
    sameOrApart(states, out, 'cpuGeodesicRk4Batch');
    staged(states, out, Math.min(n, k) * STATE, 8, (i, o) => wasm.orvik_cpu_geodesic_rk4_batch(dt, i, n, o, k));
    return out;
}

/** Writes dst[i] = cpuIdempotentNewtonStep(matrices[i]) for every matrix; 16 numbers per matrix. */
export function cpuIdempotentNewtonBatch(matrices, dst) {
    const n = rows(matrices, Float64Array, PGL4, 'cpuIdempotentNewtonBatch', 'matrices');
    const out = dst === undefined ? new Float64Array(PGL4 * n) : dst;
    const k = rows(out, Float64Array, PGL4, 'cpuIdempotentNewtonBatch', 'dst');
    sameOrApart(matrices, out, 'cpuIdempotentNewtonBatch');
    staged(matrices, out, Math.min(n, k) * PGL4, 8, (i, o) => wasm.orvik_cpu_idempotent_newton_batch(i, n, o, k));
    return out;
}

/** Converts points to the GPU's f32 layout (4 floats per point, rounded to nearest), into a Float32Array. */
export function batchToGpu(points, dst) {
    const n = rows(points, Float64Array, HOMVEC4, 'batchToGpu', 'points');
    const out = dst === undefined ? new Float32Array(HOMVEC4 * n) : dst;
    const k = rows(out, Float32Array, HOMVEC4, 'batchToGpu', 'dst');
    // The elements differ in size, so a row would be read after it was
    // written: the library gives no result for a conversion into its input.
    if (overlaps(points, out)) throw new TypeError('batchToGpu: dst overlaps points; pass separate arrays');
    staged(points, out, Math.min(n, k) * HOMVEC4, 16, (i, o) => wasm.orvik_batch_to_gpu(i, n, o, k));
    return out;
}

/** Returns the point in the GPU's f32 layout. */
export function homVec4ToGpu(p, dst) {
    point1('homVec4ToGpu', p);
    const r = dst === undefined ? new Float32Array(HOMVEC4) : (floats(dst, HOMVEC4, 'homVec4ToGpu', 'dst'), dst);
    wasm.orvik_hom_vec4_to_gpu(A, OUT);
    r.set(f32.subarray(OUT >> 2, (OUT >> 2) + HOMVEC4));
    return r;
}

/** Returns the matrix in the GPU's f32 layout, element k to element k. */
export function pgl4ToGpu(m, dst) {
    matrix1('pgl4ToGpu', m);
    const r = dst === undefined ? new Float32Array(PGL4) : (floats(dst, PGL4, 'pgl4ToGpu', 'dst'), dst);
    wasm.orvik_pgl4_to_gpu(A, OUT);
    r.set(f32.subarray(OUT >> 2, (OUT >> 2) + PGL4));
    return r;
}

// The host camera vertex, laid out as the C++ CameraVertex: its sizes and
// offsets in bytes, read from the module.
const CV = new Uint32Array(heap, wasm.orvik_camera_vertex_layout(), 5);
/** The layout of one camera vertex record in bytes: size, alignment and the offset of each field; the bytes after `card` are padding. */
export const CAMERA_VERTEX_LAYOUT = Object.freeze({
    size: CV[0], align: CV[1], clip_position: CV[2], eye_position: CV[3], card: CV[4],
});
/** Numbers of a Float64Array per camera vertex record. */
const CV_DOUBLES = CAMERA_VERTEX_LAYOUT.size / 8;

/** Reads the record at byte `at` of the module into `r` ({ clip_position, eye_position, card }). */
function readCameraVertex(r, from, at) {
    const d = at >> 3;
    const c = d + (CAMERA_VERTEX_LAYOUT.clip_position >> 3);
    const e = d + (CAMERA_VERTEX_LAYOUT.eye_position >> 3);
    r.clip_position[0] = from[c]; r.clip_position[1] = from[c + 1]; r.clip_position[2] = from[c + 2]; r.clip_position[3] = from[c + 3];
    r.eye_position[0] = from[e]; r.eye_position[1] = from[e + 1]; r.eye_position[2] = from[e + 2]; r.eye_position[3] = from[e + 3];
    return r;
}

function cameraVertexResult(dst, fn) {
    if (dst === undefined) return { clip_position: new Float64Array(HOMVEC4), eye_position: new Float64Array(HOMVEC4), card: 0 };
    if (dst === null || typeof dst !== 'object') throw new TypeError(`${fn}: dst must be a CameraVertex, not ${describe(dst)}`);
    doubles(dst.clip_position, HOMVEC4, fn, 'dst.clip_position');
    doubles(dst.eye_position, HOMVEC4, fn, 'dst.eye_position');
    return dst;
}

/** Returns what the s3_camera_vertex shader computes for `position`, in double precision: { clip_position, eye_position, card }. */
export function cpuS3CameraVertex(view, projection, position, dst) {
    matrix2('cpuS3CameraVertex', view, projection, 'view', 'projection');
    doubles(position, HOMVEC4, 'cpuS3CameraVertex', 'position');
    const r = cameraVertexResult(dst, 'cpuS3CameraVertex');
    put4(C8, position);
    wasm.orvik_cpu_s3_camera_vertex(A, B, C, OUT);
    readCameraVertex(r, f64, OUT);
    r.card = u8[OUT + CAMERA_VERTEX_LAYOUT.card];
    return r;
}

/**
 * Writes record i of dst = cpuS3CameraVertex(view, projection, points[i])
 * for every point, each record CAMERA_VERTEX_LAYOUT.size bytes, as the C++
 * lays it out; dst holds CAMERA_VERTEX_LAYOUT.size / 8 numbers per record.
 */
export function cpuS3CameraVertexBatch(view, projection, points, dst) {
    const fn = 'cpuS3CameraVertexBatch';
    doubles(view, PGL4, fn, 'view');
    doubles(projection, PGL4, fn, 'projection');
    const n = rows(points, Float64Array, HOMVEC4, fn, 'points');
    const out = dst === undefined ? new Float64Array(CV_DOUBLES * n) : dst;
    const k = rows(out, Float64Array, CV_DOUBLES, fn, 'dst');
    // A record is larger than a point, so it would be written over points
    // not yet read: the library gives no result for such views.
    if (overlaps(points, out)) throw new TypeError(`${fn}: dst overlaps points; pass separate arrays`);
    put16(A8, view);
    put16(B8, projection);
    staged(points, out, Math.min(n, k) * CV_DOUBLES, CAMERA_VERTEX_LAYOUT.align,
        (i, o) => wasm.orvik_cpu_s3_camera_vertex_batch(A, B, i, n, o, k));
    return out;
}

/** Returns record i of a cpuS3CameraVertexBatch result as { clip_position, eye_position, card }, or in `dst`. */
export function cameraVertexAt(records, i, dst) {
    const fn = 'cameraVertexAt';
    const n = rows(records, Float64Array, CV_DOUBLES, fn, 'records');
    const bad = indexError(i, fn);
    if (bad) throw bad;
    if (i >= n) throw new RangeError(`${fn}: record ${i} is outside 0..${n - 1}`);
    const r = cameraVertexResult(dst, fn);
    const at = address(records);
    const view = at === null ? records : f64;
    const base = at === null ? 0 : at;
    readCameraVertex(r, view, base + i * CAMERA_VERTEX_LAYOUT.size);
    const bytes = at === null ? new Uint8Array(records.buffer, records.byteOffset) : u8;
    r.card = bytes[base + i * CAMERA_VERTEX_LAYOUT.size + CAMERA_VERTEX_LAYOUT.card];
    return r;
}

// ---------------------------------------------------------------- WGSL and the pipeline catalogue

function texts(which) {
    const names = [];
    for (let i = 0; i < wasm.orvik_text_count(which); ++i) names.push(text(which, i));
    return Object.freeze(names);
}

/** Every WGSL text of the bridge under its constant's name, in the library's order. */
export const WGSL_TEXTS = Object.freeze(Object.fromEntries(
    texts(0).map((name, i) => [name, text(1, i)])));
/** Invocations per workgroup of the batch pipelines. */
export const WORKGROUP_SIZE = wasm.orvik_workgroup_size();
/** The entry point of the vertex module. */
export const VERTEX_ENTRY_POINT = text(8);
const COMPUTE_MODULE = text(2);
const VERTEX_MODULE = text(3);
const ENTRY_POINTS = texts(5);
const CATALOGUE = text(4);
const PIPELINE_MODULES = texts(9);
// The catalogue as parsed once, for the functions below; callers get copies.
const CAT = JSON.parse(CATALOGUE);

/** Returns the compute module: the compute texts joined in module order. */
export function buildWgslModule() {
    return COMPUTE_MODULE;
}

/** Returns the vertex module. */
export function buildWgslVertexModule() {
    return VERTEX_MODULE;
}

/** Returns the names of the compute module's texts, in module order. */
export function wgslModuleParts() {
    return [...texts(6)];
}

/** Returns the names of the vertex module's texts, in module order. */
export function wgslVertexModuleParts() {
    return [...texts(7)];
}

/** The compute pipelines, as the library numbers them (read from the catalogue). */
export const ComputePipelineKind = Object.freeze(Object.fromEntries(
    CAT.compute.map((p) => [p.kind, p.value])));

/** Returns the entry point of pipeline `kind`; a kind that names no pipeline is a RangeError. */
export function entryPoint(kind) {
    return ENTRY_POINTS[checkKind(kind, 'entryPoint')];
}

/** Returns the names of the texts that make up the module of pipeline `kind`, in module order: its text's preludes, then its text. */
export function pipelineModuleParts(kind) {
    return [...CAT.compute[checkKind(kind, 'pipelineModuleParts')].module.parts];
}

/**
 * Returns what a host needs to build pipeline `kind`, as the library's
 * ComputePipelineDesc and its module(), entryPoint() and bindings() give it:
 * the kind's own text, its workgroup size, the module that compiles by
 * itself, the entry point and the buffer bindings.
 */
export function computePipelineDesc(kind) {
    const p = CAT.compute[checkKind(kind, 'computePipelineDesc')];
    return {
        kind: p.value,
        shader: WGSL_TEXTS[p.text],
        workgroup_size: p.workgroup_size,
        module: PIPELINE_MODULES[kind],
        entryPoint: p.entry_point,
        bindings: p.bindings.map((b) => ({ ...b })),
    };
}

function checkKind(kind, fn = 'computeBindGroupLayoutEntries') {
    if (!Number.isInteger(kind) || kind < 0 || kind >= ENTRY_POINTS.length) {
        throw new RangeError(`${fn}: ${kind} is no ComputePipelineKind`);
    }
    return kind;
}

// WebGPU's GPUShaderStage flags, which a layout entry's visibility is made of.
const SHADER_STAGE_VERTEX = 0x1;
const SHADER_STAGE_COMPUTE = 0x4;

function layoutEntries(bindings, group, visibility) {
    return bindings.filter((b) => b.group === group).map((b) => ({
        binding: b.binding,
        visibility,
        buffer: { type: b.layout_type, minBindingSize: b.min_binding_size },
    }));
}

/** Returns the entries of bind group `group` (0 unless given) of compute pipeline `kind`, shaped as WebGPU's GPUBindGroupLayoutEntry. */
export function computeBindGroupLayoutEntries(kind, group = 0) {
    return layoutEntries(CAT.compute[checkKind(kind)].bindings, group, SHADER_STAGE_COMPUTE);
}

/** The vertex pipelines, as the library numbers them (read from the catalogue). */
export const VertexPipelineKind = Object.freeze(Object.fromEntries(
    CAT.vertex_pipelines.map((p) => [p.kind, p.value])));

function vertexPipeline(kind, fn) {
    const all = CAT.vertex_pipelines;
    if (!Number.isInteger(kind) || kind < 0 || kind >= all.length) {
        throw new RangeError(`${fn}: ${kind} is no VertexPipelineKind`);
    }
    return all[kind];
}

/** Returns the module of vertex pipeline `kind` (dehomogenize_vertex unless given), a text that compiles by itself. */
export function vertexPipelineModule(kind = 0) {
    return vertexPipeline(kind, 'vertexPipelineModule').module.parts.map((n) => WGSL_TEXTS[n]).join('\n');
}

/** Returns the entries of bind group `group` (0 unless given) of vertex pipeline `kind` (dehomogenize_vertex unless given), shaped as WebGPU's GPUBindGroupLayoutEntry. */
export function vertexBindGroupLayoutEntries(group = 0, kind = 0) {
    return layoutEntries(vertexPipeline(kind, 'vertexBindGroupLayoutEntries').bindings, group, SHADER_STAGE_VERTEX);
}

/** Returns one GPUVertexBufferLayout per vertex input of vertex pipeline `kind` (dehomogenize_vertex unless given), in location order: each a tightly packed buffer of its own. */
export function vertexBufferLayouts(kind = 0) {
    return vertexPipeline(kind, 'vertexBufferLayouts').attributes.map((a) => ({
        arrayStride: a.bytes,
        stepMode: 'vertex',
        attributes: [{ shaderLocation: a.location, format: a.format, offset: 0 }],
    }));
}

/** Returns the catalogue (texts, modules, pipelines, bindings, vertex inputs, buffer layouts) as a new plain object. */
export function catalogue() {
    return JSON.parse(CATALOGUE);
}

/** Whether the module computes acos, cos, sin and pow with the library's own functions (it always does). */
export const portableMath = wasm.orvik_portable_math() === 1;
