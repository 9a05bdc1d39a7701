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

/**
 * Magnitude of w below which `cartesian3` treats a point as lying at
 * infinity; also the library's customary tolerance for computed results.
 */
export const W_EPS = wasm.orvik_w_eps();
/**
 * Euclidean norm below which (strictly) a vector counts as the zero vector:
 * `normalize` returns (0, 0, 0, 1) for it, `cartesian3` of a point at
 * infinity (0, 0, 0), `fsDistance` 0, and the motions of S³ NaN. The shader
 * fs_distance_batch compares its f32 norms with the same value.
 */
export const ZERO_NORM_EPS = wasm.orvik_zero_norm_eps();
/**
 * Radius of the world sphere, in kilometres, unlike every function of the
 * library, which takes metres. No operation reads it; a host passes
 * 1000 × R_TOLMERA_KM = 5 838 400 m as `R_meters`. One radian of fsDistance
 * is then 2·R = 11 676 800 m of world.
 */
export const R_TOLMERA_KM = wasm.orvik_r_tolmera_km();

/** Returns the point (X, Y, Z, W), stored unchanged. */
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

/**
 * Returns the Fubini–Study distance between the points named by a and b, in
 * radians, in [0, π/2]: acos(min(|a·b| / (‖a‖·‖b‖), 1)).
 * A representative with norm below 1e-15 is at distance 0 from everything,
 * and a NaN ratio (NaN or infinite coordinates) gives 0 as well.
 * In metres on a world of radius R_meters: 2·R_meters·fsDistance(a, b), as
 * a world distance s is the angle s / (2·R_meters) (wFromDistance).
 */
export function fsDistance(a, b) {
    point2('fsDistance', a, b);
    return wasm.orvik_fs_distance(A, B);
}

/**
 * Returns W = cos(s_meters / (2·R_meters)), the fourth coordinate of the
 * point of S³ at world distance s_meters from the pole. Not clamped. Both
 * arguments in metres (R_meters = 1000 × R_TOLMERA_KM for that world).
 */
export function wFromDistance(sMeters, RMeters) {
    number(sMeters, 'wFromDistance', 'sMeters');
    number(RMeters, 'wFromDistance', 'RMeters');
    return wasm.orvik_w_from_distance(sMeters, RMeters);
}

/**
 * Returns the world distance (2·R_meters)·acos(W), in metres, in
 * [0, 2π·R_meters]. W is clamped to [−1, 1] (upper bound first); NaN counts as 1.
 * R_meters in metres (1000 × R_TOLMERA_KM for that world).
 */
export function sFromW(W, RMeters) {
    number(W, 'sFromW', 'W');
    number(RMeters, 'sFromW', 'RMeters');
    return wasm.orvik_s_from_w(W, RMeters);
}

/**
 * Returns the Euclidean norm of all four coordinates, √(((x² + y²) + z²) + w²),
 * without rescaling: coordinates near the overflow limit give +∞.
 */
export function norm(p) {
    point1('norm', p);
    return wasm.orvik_norm(A);
}

/**
 * Returns the point divided by its norm (a representative on S³ with the
 * same sign), or (0, 0, 0, 1) when the norm is below 1e-15.
 */
export function normalize(p, dst) {
    point1('normalize', p);
    const r = result(dst, HOMVEC4, 'normalize');
    wasm.orvik_normalize(A, OUT);
    return take4(r);
}

/**
 * Returns the Euclidean dot product in R⁴, each product rounded and the
 * sum formed left to right: ((x·x' + y·y') + z·z') + w·w'.
 */
export function dot(a, b) {
    point2('dot', a, b);
    return wasm.orvik_dot(A, B);
}

/**
 * Returns the Cartesian coordinates (x/w, y/w, z/w).
 * When |w| < W_EPS the point is treated as lying at infinity and its unit
 * direction (x, y, z)/‖p‖ is returned instead (‖p‖ over all four
 * coordinates), or (0, 0, 0) when ‖p‖ < 1e-15.
 */
export function cartesian3(p, dst) {
    point1('cartesian3', p);
    const r = result(dst, 3, 'cartesian3');
    wasm.orvik_cartesian3(A, OUT);
    return take3(r);
}

/**
 * Returns whether this point and b name the same projective point:
 * |a·b| / (‖a‖·‖b‖) > 1 − tol. False when either norm is below tol, and
 * for NaN input. The sign of either representative does not matter.
 */
export function isSamePoint(a, b, tol) {
    point2('isSamePoint', a, b);
    number(tol, 'isSamePoint', 'tol');
    return wasm.orvik_is_same_point(A, B, tol) !== 0;
}

/**
 * Returns isSamePoint(−b, tol). Since the comparison ignores sign, this is
 * always equal to isSamePoint(b, tol): it asks whether b represents the
 * same projective point, not whether it is the antipode on S³.
 */
export function isAntipodalTo(a, b, tol) {
    point2('isAntipodalTo', a, b);
    number(tol, 'isAntipodalTo', 'tol');
    return wasm.orvik_is_antipodal_to(A, B, tol) !== 0;
}

/** The four affine charts, as the library numbers them. */
export const AffineCard = Object.freeze({ UW: 0, UX: 1, UY: 2, UZ: 3 });

/**
 * Returns the chart whose coordinate has the largest magnitude; ties go
 * to the earlier card in the order W, X, Y, Z, so the zero vector gives UW.
 */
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

/** Returns the identity: 1.0 at flat indices 0, 5, 10, 15, +0.0 elsewhere. */
export function identity(dst) {
    const r = result(dst, PGL4, 'identity');
    r.fill(0);
    r[0] = r[5] = r[10] = r[15] = 1;
    return r;
}

/**
 * Returns the entry in `row` and `col`, data[col·4 + row].
 * A row or column outside 0..3 stops the program with an
 * index-out-of-bounds report; it is never undefined behaviour.
 *
 * An index past 3 is a RangeError with the library's report.
 */
export function pgl4Get(m, row, col) {
    doubles(m, PGL4, 'pgl4Get', 'm');
    checkEntryIndex(row, col, 'pgl4Get');
    return m[col * 4 + row];
}

/**
 * Stores `val` at (row, col) and changes nothing else. Bounds as in `get`.
 *
 * Returns m. An index past 3 is a RangeError with the library's report.
 */
export function pgl4Set(m, row, col, value) {
    doubles(m, PGL4, 'pgl4Set', 'm');
    checkEntryIndex(row, col, 'pgl4Set');
    number(value, 'pgl4Set', 'value');
    m[col * 4 + row] = value;
    return m;
}

/**
 * Returns the product a·b, which applies b first. Entry (row, col) is the
 * sum over k = 0..3 of a(row, k)·b(k, col), from +0.0, in that order.
 * Usable in constant expressions, with the same bits as at run time.
 * For many products, mulBatch (orvik_kernel/batches.hpp) gives the same
 * bits with lanes across matrices, for pairs or for one parent with many
 * children, and costs less per product than a loop over this call.
 *
 * `dst` may be a or b.
 */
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

/**
 * Returns M·v without dehomogenising: coordinate r is
 * ((m(r,0)·x + m(r,1)·y) + m(r,2)·z) + m(r,3)·w, summed from +0.0.
 * Inline; its roundings are guarded against the includer's
 * floating-point flags, and the guards keep the compiler from
 * vectorising a loop of calls across points. For many points under one
 * matrix, applyBatch (orvik_kernel/batches.hpp) gives the same bits in
 * vector code chosen for the CPU at run time.
 */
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

/** Returns the transpose, an exact copy with each off-diagonal pair swapped. */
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

/**
 * Returns the determinant by Laplace expansion along row 0,
 * ((t0 − t1) + t2) − t3 with t_c = m(0,c)·minor(0,c), each 3×3 minor
 * expanded along its first row. Usable in constant expressions, with the
 * same bits as at run time. At run time one call per matrix; for many
 * matrices detBatch (orvik_kernel/batches.hpp) gives the same bits with
 * the lanes of a vector across matrices, as a compiler does for a plain
 * loop, several times faster than a loop over det.
 */
export function det(m) {
    if (here(m, PGL4)) return wasm.orvik_det(at(m));
    matrix1('det', m);
    return wasm.orvik_det(A);
}

/**
 * Returns the matrix scaled by |det|^(−1/4), so that its determinant is
 * ±1 with the sign kept; unchanged when |det| < 1e-15, all NaN for a NaN
 * determinant.
 */
export function normalizeDet(m, dst) {
    matrix1('normalizeDet', m);
    const r = result(dst, PGL4, 'normalizeDet');
    wasm.orvik_normalize_det(A, OUT);
    return take16(r);
}

/**
 * Returns the Newton–Schulz approximation of (M + delta·I)⁻¹ after at most
 * `max_iter` steps X ← X·(2I − M_reg·X), starting from M_regᵀ/‖M_reg‖²_F and
 * stopping once max|M_reg·X − I| < 1e-12. Never reports non-convergence.
 *
 * How many steps a matrix needs: the eigenvalues of M_reg·X₀ are
 * σᵢ²/‖M_reg‖²_F, the smallest 1/r² with r = ‖M_reg‖_F/σ_min (between κ₂
 * and 2κ₂ for a 4×4 matrix). Each step squares every 1 − λ, so after k
 * steps the slowest 1 − λ is about exp(−2ᵏ/r²), below 1e-12 once
 * k > 2·log₂ r + log₂ ln 10¹² = 2·log₂ r + 4.8. Measured with
 * tools/inverse_steps, the stop came after ⌈2·log₂ r + 4.8⌉ steps, or one
 * fewer, on every engine matrix tried, so a cap of ⌈2·log₂ κ₂⌉ + 8 covers
 * them with a step to spare: identity and rotations 7, pglScale(2, 3, 4)
 * 10, pglPerspective(0.75, 4/3, 0.5, 12) 12, translations by (10, 20, 30)
 * 26, by 100 32, by 1000 45, and
 * pglTranslate(10, 20, 30)·pglRotateZ(0.5)·pglScale(2, 2, 2) 24. A few
 * steps short of the count the residual is still near 1: the iterate is
 * no rough inverse. Choose
 * the cap from the rule, check with inverseResidual, and for an affine
 * matrix prefer affineInverse, which needs no steps at all.
 */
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

/**
 * Returns max|M·x − I| over the 16 entries, with M·x formed by `mul`: the
 * residual that `inverse` tests, in one call (for inverse(delta, n) with
 * delta ≠ 0, pass M + delta·I to see the iteration's own residual). NaN
 * when any entry of M·x is NaN. To decide whether x is usable, ask
 * inverseResidualBelow: in a unit built with -ffast-math a NaN residual
 * can pass `inverseResidual(x) < tol`.
 */
export function inverseResidual(m, x) {
    matrix1('inverseResidual', m);
    doubles(x, PGL4, 'inverseResidual', 'x');
    put16(B8, x);
    return wasm.orvik_inverse_residual(A, B);
}

/**
 * Returns the exact-formula inverse of an affine matrix, one whose bottom
 * row is (0, 0, 0, 1): [A t; 0 1]⁻¹ = [A⁻¹ −A⁻¹t; 0 1].
 *
 * Fixed operation order, so the result repeats bit for bit: with aᵢⱼ the
 * 3×3 block, the cofactors cᵢⱼ are each one difference of two products,
 * c00 = a11·a22 − a12·a21, c01 = a12·a20 − a10·a22, c02 = a10·a21 − a11·a20,
 * c10 = a02·a21 − a01·a22, c11 = a00·a22 − a02·a20, c12 = a01·a20 − a00·a21,
 * c20 = a01·a12 − a02·a11, c21 = a02·a10 − a00·a12, c22 = a00·a11 − a01·a10;
 * det = (a00·c00 + a01·c01) + a02·c02 (bit for bit the first-row expansion
 * that `det` applies to its minors); (A⁻¹)ᵢⱼ = cⱼᵢ / det, each a division;
 * translation entry i is
 * ((0 − bᵢ0·t0) − bᵢ1·t1) − bᵢ2·t2 with b = A⁻¹; the bottom row is
 * (+0, +0, +0, 1). So affineInverse(identity) is the identity bit for bit.
 *
 * Bad input gives a matrix of 16 NaN, never a crash: a bottom row other
 * than (0, 0, 0, 1) (−0.0 counts as 0; a projective matrix is no affine
 * one, use `inverse`), a NaN or infinite entry, a non-finite determinant,
 * and a singular block. The block counts as singular when
 * |det| < 1e-12·‖r0‖·‖r1‖·‖r2‖ with rᵢ the rows of A (strictly less; a zero
 * row always), the scale-free test of `pglFromHomogeneous`: by Hadamard's
 * inequality the ratio lies in [0, 1], 1 for orthogonal rows, so any
 * scaling and rotation passes while rows that are dependent up to rounding
 * do not. Blocks whose row norms overflow (entries near 1e154) count as
 * singular too, and so does a matrix whose inverse has an entry too large
 * for a double: the result is finite in all 16 entries or NaN in all 16,
 * which isFinite() tells.
 */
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

/**
 * Returns the translation by (tx, ty, tz): the identity with column 3 set to
 * (tx, ty, tz, 1). Directions (w = 0) are left where they are.
 */
export function pglTranslate(tx, ty, tz, dst) {
    three('pglTranslate', tx, ty, tz);
    const r = result(dst, PGL4, 'pglTranslate');
    wasm.orvik_pgl_translate(tx, ty, tz, OUT);
    return take16(r);
}

/**
 * Returns diag(sx, sy, sz, 1). Zero, negative and non-finite factors are
 * stored as given; a zero factor gives a singular matrix.
 */
export function pglScale(sx, sy, sz, dst) {
    three('pglScale', sx, sy, sz);
    const r = result(dst, PGL4, 'pglScale');
    wasm.orvik_pgl_scale(sx, sy, sz, OUT);
    return take16(r);
}

function rotation(rotate, fn) {
    return (angle, dst) => {
        number(angle, fn, 'angle');
        const r = result(dst, PGL4, fn);
        rotate(angle, OUT);
        return take16(r);
    };
}

/**
 * Returns the rotation by `angle` radians about the z axis; a positive angle
 * turns the x axis toward the y axis. Row 0 is (c, −s, 0, 0), row 1 (s, c, 0, 0)
 * with c = cos(angle), s = sin(angle) taken as they come: pglRotateZ(π/2)
 * keeps the 6.12e-17 cosine, and pglRotateZ(0) stores −0.0 at flat index 4.
 * The same bits as pglRotateXY(angle).
 */
export const pglRotateZ = rotation(wasm.orvik_pgl_rotate_z, 'pglRotateZ');
/** Returns the rotation in the x–y plane (x toward y); the same bits as pglRotateZ. */
export const pglRotateXY = rotation(wasm.orvik_pgl_rotate_xy, 'pglRotateXY');
/** Returns the rotation in the x–z plane (x toward z). */
export const pglRotateXZ = rotation(wasm.orvik_pgl_rotate_xz, 'pglRotateXZ');
/** Returns the rotation in the y–z plane (y toward z). */
export const pglRotateYZ = rotation(wasm.orvik_pgl_rotate_yz, 'pglRotateYZ');
/** Returns the rotation in the x–w plane (x toward w). */
export const pglRotateXW = rotation(wasm.orvik_pgl_rotate_xw, 'pglRotateXW');
/** Returns the rotation in the y–w plane (y toward w). */
export const pglRotateYW = rotation(wasm.orvik_pgl_rotate_yw, 'pglRotateYW');
/** Returns the rotation in the z–w plane (z toward w). */
export const pglRotateZW = rotation(wasm.orvik_pgl_rotate_zw, 'pglRotateZW');

/**
 * Returns the perspective projection for WebGPU's clip space: the eye at the
 * origin looking down −z with +y up, a vertical field of view `fovy` radians
 * and width/height `aspect`. A point (x, y, z, 1) with z = −z_near lands at
 * depth 0 and one with z = −z_far at depth 1, after the division by the clip
 * coordinate w = −z; x and y of the visible frustum land in [−1, 1].
 *
 * Rows: (f/aspect, 0, 0, 0), (0, f, 0, 0), (0, 0, z_far/d, (z_near·z_far)/d),
 * (0, 0, −1, 0), computed in this order: h = fovy/2, f = cos(h)/sin(h) (the
 * cotangent, through the same cos and sin as the rotations), d = z_near − z_far,
 * then each entry with one rounding. Every other entry is +0.0. Swapping
 * z_near and z_far gives the reversed depth range (near plane at 1, far at 0).
 *
 * As the `mvp` of `dehomogenize_vertex`, which multiplies the chart
 * coordinates (x, y, z, 1) of each vertex, pass
 * pgl4ToGpu(pglPerspective(...) * view * model): model acts first, then the
 * camera's view, then the projection. Rotations of S³ belong before the
 * shader, on the homogeneous points themselves (e.g. through the
 * `pgl_action_batch` compute shader), since the shader picks a chart first.
 *
 * Arguments that describe no frustum give a matrix of 16 NaN, so that every
 * clip position made with it is NaN and the mistake shows instead of a
 * plausible wrong picture: any
 * argument NaN or infinite, `fovy` outside (0, π), `aspect` ≤ 0, `z_near` ≤ 0,
 * `z_far` ≤ 0, or z_near == z_far; !m.isFinite() tells that case, in a
 * caller's unit built with -ffast-math too.
 */
export function pglPerspective(fovy, aspect, zNear, zFar, dst) {
    for (const [v, name] of [[fovy, 'fovy'], [aspect, 'aspect'], [zNear, 'zNear'], [zFar, 'zFar']]) {
        number(v, 'pglPerspective', name);
    }
    const r = result(dst, PGL4, 'pglPerspective');
    wasm.orvik_pgl_perspective(fovy, aspect, zNear, zFar, OUT);
    return take16(r);
}

/**
 * Returns the resonance J = a − aᵀ, twice the antisymmetric part of `a`
 * (there is no factor ½). Entry (r, c) is a(r, c) − a(c, r), so the diagonal
 * is exactly 0 and J(c, r) = −J(r, c) exactly for finite input.
 */
export function computeResonance(a, dst) {
    matrix1('computeResonance', a, 'a');
    const r = result(dst, PGL4, 'computeResonance');
    wasm.orvik_compute_resonance(A, OUT);
    return take16(r);
}

/**
 * Returns the regularised projector Π = I − jcᵀ·(jc·jcᵀ + 2·delta·I)⁻¹·jc,
 * which for small `delta` approximates the orthogonal projector onto the
 * null space of `jc`.
 *
 * The inverse is `PGL4::inverse` of jc·jcᵀ + delta·I with the same `delta`
 * and at most 8 steps; since `inverse` adds `delta` once more, the matrix
 * inverted carries 2·delta on its diagonal. With an exact inverse
 * Π = 2·delta·(jcᵀ·jc + 2·delta·I)⁻¹: a direction where jcᵀ·jc has the
 * eigenvalue σ² is scaled by 2·delta/(σ² + 2·delta), and a null vector of
 * `jc` is kept whatever accuracy the 8 steps reach, because `jc` removes it
 * before the inverse acts. The products are, in order, jc·jcᵀ, jcᵀ·inv and
 * (jcᵀ·inv)·jc, and the result is I minus the last, entry by entry.
 * A zero `jc` gives exactly I for delta > 0 and NaN in every entry for
 * delta = 0 (isFinite() tells); an invertible `jc` gives about
 * 2·delta·(jcᵀ·jc)⁻¹.
 */
export function computeProjector(jc, delta, dst) {
    matrix1('computeProjector', jc, 'jc');
    number(delta, 'computeProjector', 'delta');
    const r = result(dst, PGL4, 'computeProjector');
    wasm.orvik_compute_projector(A, delta, OUT);
    return take16(r);
}

/**
 * Returns the deformed product x·y + epsilon·(x ∘ y), ∘ the entry-wise
 * product: entry k is linear[k] + (epsilon·x[k])·y[k] with linear = mul(x, y),
 * multiplied in that order. With epsilon = 0 and finite input it is mul(x, y)
 * exactly. The deformation term is symmetric in x and y; the product is not.
 */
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

/**
 * Returns whether all four coordinates are finite: false when any is NaN
 * or ±∞. Compiled out of line with the library's floating-point flags,
 * so it still sees NaN when the caller's unit is built with -ffast-math
 * or -ffinite-math-only, where std::isnan and `v != v` are folded to
 * false.
 *
 * Returns whether all 16 entries are finite: false when any is NaN or
 * ±∞, as in the results that `affineInverse`, `pglPerspective` and a
 * rotation by a non-finite angle give for input they cannot serve.
 * Compiled out of line with the library's floating-point flags, so it
 * still sees NaN when the caller's unit is built with -ffast-math or
 * -ffinite-math-only, where std::isnan and `v != v` are folded to false.
 */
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

/**
 * Returns whether inverseResidual(x) < tol, strictly; false when the
 * residual or `tol` is NaN. This is the check to make on the result of
 * `inverse` and `affineInverse`. Compiled out of line with the library's
 * floating-point flags, so the caller's -ffast-math cannot turn a NaN
 * residual into a pass.
 */
export function inverseResidualBelow(m, x, tol) {
    matrix2('inverseResidualBelow', m, x, 'm', 'x');
    number(tol, 'inverseResidualBelow', 'tol');
    return wasm.orvik_inverse_residual_below(A, B, tol) !== 0;
}

// ---------------------------------------------------------------- motions of S³

const STATE = 8;

/**
 * Returns the rotation of S³ that moves the point p by `angle` radians along
 * its geodesic toward the direction v, and fixes pointwise the plane
 * orthogonal to p and v.
 *
 * With p̂ = p/‖p‖, v⊥ v's part orthogonal to p̂ (above), û = v⊥/‖v⊥‖, and
 * (c, h) the cosine and sine of angle/2 (one call): s = 2·(h·c), sin(angle),
 * and k = −2·(h·h), cos(angle) − 1 without the cancellation near 0;
 * entry (i, j) is δᵢⱼ + (s·(ûᵢ·p̂ⱼ − p̂ᵢ·ûⱼ) + k·(p̂ᵢ·p̂ⱼ + ûᵢ·ûⱼ)), each
 * bracket formed first, the 1 added last on the diagonal. The matrix maps p̂
 * to cos(angle)·p̂ + sin(angle)·û. Orthogonal to a few ulp for small angles,
 * where k keeps its relative accuracy, and to about 16 ulp (max|I − MᵀM|)
 * near a half turn, where the rounding of c² + h² counts four times. A camera moves forward by composing with
 * it (view · transpose), a body by applying it to its points and frame.
 *
 * NaN in all 16 entries when p is degenerate, v is parallel to p (see
 * above), or the angle is not finite.
 */
export function pglGeodesicTranslate(p, v, angle, dst) {
    point2('pglGeodesicTranslate', p, v, 'p', 'v');
    number(angle, 'pglGeodesicTranslate', 'angle');
    const r = result(dst, PGL4, 'pglGeodesicTranslate');
    wasm.orvik_pgl_geodesic_translate(A, B, angle, OUT);
    return take16(r);
}

/**
 * Returns pglGeodesicTranslate(p, v, s_meters / (2·R_meters)): the move by
 * s_meters along a world of radius R_meters, the product 2·R_meters formed
 * first. Both in metres: R_meters = 1000 × R_TOLMERA_KM for that world.
 */
export function pglGeodesicTranslateMeters(p, v, sMeters, RMeters, dst) {
    point2('pglGeodesicTranslateMeters', p, v, 'p', 'v');
    number(sMeters, 'pglGeodesicTranslateMeters', 'sMeters');
    number(RMeters, 'pglGeodesicTranslateMeters', 'RMeters');
    const r = result(dst, PGL4, 'pglGeodesicTranslateMeters');
    wasm.orvik_pgl_geodesic_translate_meters(A, B, sMeters, RMeters, OUT);
    return take16(r);
}

/**
 * Returns the unit point reached from p along the direction v after the arc
 * θ = ‖v⊥‖ radians, v⊥ being v's part orthogonal to p̂ = p/‖p‖:
 * cos(θ)·p̂ᵢ + sin(θ)·ûᵢ with û = v⊥/θ, and p̂ itself when θ is 0.
 *
 * v⊥ is not v minus a rounded multiple of p̂: with p and v scaled by powers
 * of two as in geodesicDistance (p to a, v to 2^-k·v), it is contracted from
 * their exactly formed bivector as in geodesicLog, t = ‖a‖²·b − (a·b)·a, so
 * û = t/‖t‖ and θ = 2^k·(‖t‖/‖a‖²). Its direction keeps its relative
 * accuracy however nearly v lies along p, at any size of v (a v of 1e150
 * along p within rounding moves by the part it really has, not by the
 * 1e134 that a subtraction would leave), and a v exactly along p leaves p̂.
 * Within a few times 2^-53·(1 + θ) of the exact point in every
 * coordinate, and on the sphere to a few ulp. NaN in every coordinate for a
 * degenerate p, a non-finite v, or an arc that overflows.
 */
export function geodesicExp(p, v, dst) {
    point2('geodesicExp', p, v, 'p', 'v');
    const r = result(dst, HOMVEC4, 'geodesicExp');
    wasm.orvik_geodesic_exp(A, B, OUT);
    return take4(r);
}

/**
 * Returns the tangent at p̂ = p/‖p‖ that points toward q and whose norm is
 * θ = geodesicDistance(p, q): t·(θ/‖t‖) with t = q‖p‖² − (p·q)p, q taken on
 * p's side. With p and q scaled by powers of two as
 * in geodesicDistance, tᵢ = Σⱼ pⱼ·(pⱼqᵢ − qⱼpᵢ) over j ≠ i in ascending
 * order, from the same exactly formed bivector, so that the direction is as
 * accurate as the length however close the points are (within a few ulp
 * of θ in every coordinate). The zero vector when w is zero
 * (the same point). geodesicExp(p, geodesicLog(p, q)) is q within about
 * 1e-15 rad (geodesicDistance). NaN in every coordinate when p or q is degenerate.
 */
export function geodesicLog(p, q, dst) {
    point2('geodesicLog', p, q, 'p', 'q');
    const r = result(dst, HOMVEC4, 'geodesicLog');
    wasm.orvik_geodesic_log(A, B, OUT);
    return take4(r);
}

/**
 * Returns the Fubini–Study distance of RP³ between the points named by p and
 * q, in radians, in [0, π/2], from the sine and the cosine of the angle
 * together. In metres: 2·R_meters·geodesicDistance(p, q), as for
 * fsDistance.
 *
 * Both representatives are first scaled by powers of two (exact) to a
 * largest coordinate in [1, 2). The sine part s is the norm of the bivector
 * p ∧ q, its six components pᵢqⱼ − pⱼqᵢ (pairs 01, 02, 03, 12, 13, 23) each
 * formed from exact products: the difference of the rounded products, plus
 * the difference of their rounding errors. The cosine part is c = |p·q|.
 * The angle is asin(s/h) when s < h/2 and acos(c/h) otherwise, with
 * h = √(s² + c²), so that neither function is used where it is steep.
 *
 * The result is within a few ulp of the angle between the given doubles at
 * every distance, down to the smallest, where fsDistance's arc cosine of a
 * cosine near 1 returns 0 below about 1e-8 rad (0.2 m on a world of
 * R_TOLMERA_KM). Use this one for collisions and anything at short range;
 * fsDistance is cheaper and fine for level of detail and culling, where
 * metres do not matter. 0 only for the same point; NaN (not 0, unlike
 * fsDistance) when either point is degenerate.
 */
export function geodesicDistance(p, q) {
    point2('geodesicDistance', p, q, 'p', 'q');
    return wasm.orvik_geodesic_distance(A, B);
}

/**
 * Returns the distance on S³ between p/‖p‖ and q/‖q‖, in radians, in
 * [0, π] (in metres 2·R_meters times that, up to 2π·R_meters), without
 * identifying a vector with its antipode: near π for
 * nearly antipodal representatives. The formula of geodesicDistance with the
 * signed cosine p·q, π − asin(s/h) when it is negative. NaN when either point
 * is degenerate.
 */
export function s3Distance(p, q) {
    point2('s3Distance', p, q, 'p', 'q');
    return wasm.orvik_s3_distance(A, B);
}

/**
 * Returns the point at fraction t of the shorter geodesic of RP³ from p to
 * q, as a unit vector, at constant speed in t.
 *
 * q̂ is taken on p's side as in geodesicLog; when p·q is exactly 0 (distance
 * π/2, where both ways are equally short) the path runs toward q as passed.
 * For t ≤ 1/2 the point is cos(tθ)·p̂ + sin(tθ)·û with û the unit tangent at
 * p̂ toward q̂, contracted from their accurate bivector as in geodesicLog (so
 * that it is orthogonal to p̂ to rounding however close the points are, and
 * an extrapolated point stays on the sphere), and θ their angle as
 * s3Distance forms it; for t > 1/2 it is measured back from q̂ in the same
 * way with 1 − t. So t = 0 gives p̂ and t = 1 gives q̂ bit for bit, and no sine of θ is
 * divided by, which keeps it accurate near distance 0 (where the same point
 * gives its start point). t outside [0, 1] extrapolates along the same
 * geodesic. NaN in every coordinate for a degenerate point, a NaN t, or
 * an arc t·θ (or (1 − t)·θ) that overflows: |t| beyond about 1e308/θ,
 * an infinite t unless θ is 0.
 */
export function geodesicInterpolate(p, q, t, dst) {
    point2('geodesicInterpolate', p, q, 'p', 'q');
    number(t, 'geodesicInterpolate', 't');
    const r = result(dst, HOMVEC4, 'geodesicInterpolate');
    wasm.orvik_geodesic_interpolate(A, B, t, OUT);
    return take4(r);
}

/**
 * Returns the rotation x ↦ l̂·x·r̂ of S³, l̂ and r̂ being l and r normalised,
 * as mul(L, R) of the matrices of left multiplication by l̂ and right
 * multiplication by r̂ (see QuaternionPair for the storage of a quaternion).
 * It has determinant +1; (l, r) and (−l, −r) give the same matrix, and
 * (−l, r) its negative, the same isometry of RP³. NaN in all 16 entries when
 * l or r is degenerate.
 */
export function pglFromQuaternions(l, r, dst) {
    point2('pglFromQuaternions', l, r, 'l', 'r');
    const out = result(dst, PGL4, 'pglFromQuaternions');
    wasm.orvik_pgl_from_quaternions(A, B, OUT);
    return take16(out);
}

/**
 * Returns the unit quaternions (l, r) with pglFromQuaternions(l, r) = m, for
 * a rotation m: max|mᵀm − I| < W_EPS and det m > 0.
 *
 * The pair is read from the associate matrix A = l·rᵀ, each entry ¼ of a
 * signed sum of four entries of m: r is the row of A with the largest norm,
 * normalised, then l = A·r normalised. Of the two pairs (l, r) and (−l, −r)
 * it returns the one whose l has a positive coordinate at that row, which is
 * l's coordinate of largest magnitude (ties go to w, then x, y, z): the
 * identity gives l = r = (0, 0, 0, 1). Anything else (a reflection, a
 * scaled or sheared matrix, NaN) gives NaN in all eight coordinates.
 */
export function quaternionsOf(m, dst) {
    matrix1('quaternionsOf', m);
    const r = result(dst, STATE, 'quaternionsOf');
    wasm.orvik_quaternions_of(A, OUT);
    return take8(r);
}

/**
 * Returns the rotation at fraction t between the rotations a and b, at
 * constant speed: the quaternion pairs of a and b interpolated factor by
 * factor with geodesicInterpolate, each along its shorter arc, then
 * pglFromQuaternions.
 *
 * t = 0 returns a and t = 1 returns ±b bit for bit: −b (the same isometry)
 * when exactly one of the two factors had to change sign to take the
 * shorter way, so that the matrices run continuously in t. t outside [0, 1]
 * extrapolates. NaN in all 16 entries when a or b is no rotation in the
 * sense of quaternionsOf, t is NaN, or a factor's arc overflows (as in
 * geodesicInterpolate).
 */
export function pglInterpolate(a, b, t, dst) {
    matrix2('pglInterpolate', a, b);
    number(t, 'pglInterpolate', 't');
    const r = result(dst, PGL4, 'pglInterpolate');
    wasm.orvik_pgl_interpolate(A, B, t, OUT);
    return take16(r);
}

/**
 * Returns the rotation nearest to m (its polar factor, determinant +1),
 * scaled to the rotations' Frobenius norm of 2 first, so that any positive
 * multiple of a rotation, a projective matrix, gives that rotation.
 *
 * The iteration is Newton–Schulz for the polar factor, written as a
 * correction, X ← X + X·(½·(I − XᵀX)): matrix products only, like
 * PGL4::inverse, so it repeats bit for bit on every machine, and the
 * correction form adds a small term to X instead of recomputing it, which
 * keeps the last bits. It converges quadratically when every singular value
 * of the scaled m lies in (0, √3), which a rotation drifted by rounding
 * always satisfies: one step removes a drift of 1e-10. It starts from
 * X₀ = m·(2/‖m‖_F) and stops before a step once max|I − XᵀX| < 1e-15
 * (strictly), after at most 8 steps.
 *
 * NaN in all 16 entries when m has a non-finite entry, det m ≤ 0 (a
 * reflection has no nearest rotation this iteration can reach), or the
 * iteration ends with max|I − XᵀX| ≥ 1e-12 or at a reflection (m far from
 * any rotation: a singular value of the scaled m above √3, as m close to
 * rank one has, changes sign in the first step).
 */
export function pglOrthonormalize(m, dst) {
    matrix1('pglOrthonormalize', m);
    const r = result(dst, PGL4, 'pglOrthonormalize');
    wasm.orvik_pgl_orthonormalize(A, OUT);
    return take16(r);
}

/**
 * Returns the view rotation of a camera at `eye` looking along `forward`
 * with `up` above: it maps eye to the chart origin (0, 0, 0, 1), forward to
 * −z and up to +y, in the convention of pglPerspective, so that
 * pglPerspective(...) · pglLookAt(...) shows what an eye there sees.
 *
 * Rows of the matrix, in this order of construction: ê = eye/‖eye‖ (row 3);
 * f̂, forward's part orthogonal to ê normalised, negated (row 2); û, up
 * with its parts along ê and then f̂ removed, both twice, normalised (row 1); row 0 the unit
 * vector that completes them to determinant +1, the cofactors of the other
 * three rows (each a 3×3 determinant expanded along its first row, sign
 * (−1)ⁱ), normalised. Its inverse is its transpose, the camera's frame in
 * world coordinates.
 *
 * NaN in all 16 entries when eye is degenerate, forward is parallel to eye,
 * or up is parallel to forward or eye (in the sense above).
 */
export function pglLookAt(eye, forward, up, dst) {
    point2('pglLookAt', eye, forward, 'eye', 'forward');
    doubles(up, HOMVEC4, 'pglLookAt', 'up');
    put4(C8, up);
    const r = result(dst, PGL4, 'pglLookAt');
    wasm.orvik_pgl_look_at(A, B, C, OUT);
    return take16(r);
}

function state1(fn, y) {
    doubles(y, STATE, fn, 'y');
    put4(A8, y);
    f64[A8 + 4] = y[4]; f64[A8 + 5] = y[5]; f64[A8 + 6] = y[6]; f64[A8 + 7] = y[7];
}

/**
 * Returns the state after time t of the geodesic flow dq/dt = v,
 * dv/dt = −‖v‖²·q, in closed form: with ω = ‖v‖ and (c, s) the cosine and
 * sine of ω·t, q' = c·q + (s/ω)·v and v' = (−(ω·s))·q + c·v, coordinate by
 * coordinate, each product rounded before the sum. The exact solution when
 * ‖q‖ = 1 and q·v = 0 (the flow keeps both), against which the shaders'
 * Runge–Kutta step shows its error; for other states the speed ω is held
 * at its initial value. ω = 0 leaves q + t·v and v. NaN wherever the input or
 * ω·t is not finite.
 */
export function geodesicFlow(y, t, dst) {
    state1('geodesicFlow', y);
    number(t, 'geodesicFlow', 't');
    const r = result(dst, STATE, 'geodesicFlow');
    wasm.orvik_geodesic_flow(A, t, OUT);
    return take8(r);
}

/** Returns the library's own arc sine, the one its motions use: the same bits on every platform. */
export function _portableAsin(x) {
    number(x, '_portableAsin', 'x');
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

/**
 * Writes output[i] = m.apply(input[i]), not dehomogenised, for i from 0 to
 * n − 1 in ascending order.
 */
export function applyBatch(m, points, dst) {
    return pointBatch('applyBatch', m, points, dst, wasm.orvik_apply_batch);
}

/**
 * Writes output[i] = m.apply(input[i]), not dehomogenised, for i from 0 to
 * n − 1 in ascending order, n being the smaller of the two lengths. Elements
 * of `output` from n on are left as they were.
 */
export function cpuPGLActionBatch(m, points, dst) {
    return pointBatch('cpuPGLActionBatch', m, points, dst, wasm.orvik_cpu_pgl_action_batch);
}

/**
 * Writes output[i] = fsDistance(positions[i], reference), in radians, for i
 * from 0 to n − 1 in ascending order. In metres: 2·R_meters·output[i].
 */
export function fsDistanceBatch(positions, reference, dst) {
    return distanceBatch('fsDistanceBatch', positions, reference, dst, wasm.orvik_fs_distance_batch);
}

/**
 * Writes output[i] = fsDistance(positions[i], reference), in radians, for i
 * from 0 to n − 1 in ascending order, n being the smaller of the two
 * lengths. A position or reference with norm below 1e-15 gives 0. Elements of
 * `output` from n on are left as they were. In metres: 2·R_meters·output[i]
 * (R_meters = 1000 × R_TOLMERA_KM for that world).
 */
export function cpuFSDistanceBatch(positions, reference, dst) {
    return distanceBatch('cpuFSDistanceBatch', positions, reference, dst, wasm.orvik_cpu_fs_distance_batch);
}

/**
 * Writes output[i] = matrices[i].det() for i from 0 to n − 1 in ascending
 * order: for a scene's worth of matrices, lanes across matrices instead of
 * one call per determinant.
 */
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
 * Writes output[i] = PGL4::mul(a[i], b[i]), which applies b[i] first, for i
 * from 0 to n − 1 in ascending order, n the smallest of the three lengths:
 * each product the vector form of `mul`, inline, with its bits. Any overlap
 * of the views runs as fast as separate ones.
 *
 * Writes output[i] = PGL4::mul(parent, children[i]) for i from 0 to n − 1 in
 * ascending order: one parent's transformation composed with each child's
 * local one, as a scene graph does, with the bits of `mul`. The parent is
 * copied first, so an output over it does not change it halfway.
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

/**
 * Returns one classical Runge–Kutta step of length dt of the geodesic flow
 * dq/dt = v, dv/dt = −‖v‖²·q, in the order of geodesic_rk4_step: with
 * rhs(q, v) = (v, (−‖v‖²)·q), ‖v‖² = ((vx² + vy²) + vz²) + vw², and sums and
 * scalings member by member, k1 = rhs(y), k2 = rhs(y + k1·(0.5·dt)),
 * k3 = rhs(y + k2·(0.5·dt)), k4 = rhs(y + k3·dt), and the result
 * y + ((k1 + k2·2) + (k3·2 + k4))·(dt/6), each factor formed once before it
 * scales the eight members. Nothing is renormalised: the step's error shows
 * against orvik_kernel::geodesicFlow, the exact solution. NaN spreads.
 */
export function cpuGeodesicRk4Step(y, dt, dst) {
    state1('cpuGeodesicRk4Step', y);
    number(dt, 'cpuGeodesicRk4Step', 'dt');
    const r = result(dst, STATE, 'cpuGeodesicRk4Step');
    wasm.orvik_cpu_geodesic_rk4_step(A, dt, OUT);
    return take8(r);
}

/**
 * Returns one purification step 3·P² − 2·P³ of idempotent_newton_step:
 * P² = mul(P, P), P³ = mul(P², P) (P² on the left), then entry by entry
 * (3·P²[k]) − (2·P³[k]). A projector (P² = P) is a fixed point; each
 * eigenvalue λ moves to 3λ² − 2λ³.
 */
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

/**
 * Writes output[i] = cpuGeodesicRk4Step(input[i], dt) for i from 0 to n − 1
 * in ascending order, n being the smaller of the two lengths. Elements of
 * `output` from n on are left as they were.
 */
export function cpuGeodesicRk4Batch(dt, states, dst) {
    number(dt, 'cpuGeodesicRk4Batch', 'dt');
    const n = rows(states, Float64Array, STATE, 'cpuGeodesicRk4Batch', 'states');
    const out = dst === undefined ? new Float64Array(STATE * n) : dst;
    const k = rows(out, Float64Array, STATE, 'cpuGeodesicRk4Batch', 'dst');
    sameOrApart(states, out, 'cpuGeodesicRk4Batch');
    staged(states, out, Math.min(n, k) * STATE, 8, (i, o) => wasm.orvik_cpu_geodesic_rk4_batch(dt, i, n, o, k));
    return out;
}

/**
 * Writes output[i] = cpuIdempotentNewtonStep(input[i]) for i from 0 to
 * n − 1 in ascending order, n being the smaller of the two lengths: the
 * shader's matrices as PGL4 values instead of 16 floats each. Elements of
 * `output` from n on are left as they were.
 */
export function cpuIdempotentNewtonBatch(matrices, dst) {
    const n = rows(matrices, Float64Array, PGL4, 'cpuIdempotentNewtonBatch', 'matrices');
    const out = dst === undefined ? new Float64Array(PGL4 * n) : dst;
    const k = rows(out, Float64Array, PGL4, 'cpuIdempotentNewtonBatch', 'dst');
    sameOrApart(matrices, out, 'cpuIdempotentNewtonBatch');
    staged(matrices, out, Math.min(n, k) * PGL4, 8, (i, o) => wasm.orvik_cpu_idempotent_newton_batch(i, n, o, k));
    return out;
}

/**
 * Converts points[i] into output[i] with `homVec4ToGpu` for i from 0 to
 * n − 1 in ascending order, n being the smaller of the two lengths. Elements
 * of `output` from n on are left as they were; points from n on are ignored.
 * Views that overlap keep this order element by element: point i is read
 * whole before output[i] is written, so an output that begins where the
 * points begin receives every conversion (an element is half a point), while
 * an output further on may overwrite points not yet read.
 */
export function batchToGpu(points, dst) {
    const n = rows(points, Float64Array, HOMVEC4, 'batchToGpu', 'points');
    const out = dst === undefined ? new Float32Array(HOMVEC4 * n) : dst;
    const k = rows(out, Float32Array, HOMVEC4, 'batchToGpu', 'dst');
    // The elements differ in size: over the points, the library's ascending
    // order gives the conversions only for an output that starts where they
    // do, and a Float32Array view of the same memory is no use to a caller.
    if (overlaps(points, out)) throw new TypeError('batchToGpu: dst overlaps points; pass separate arrays');
    staged(points, out, Math.min(n, k) * HOMVEC4, 16, (i, o) => wasm.orvik_batch_to_gpu(i, n, o, k));
    return out;
}

/**
 * Returns the point with each coordinate converted to f32, rounded to
 * nearest with ties to even. Magnitudes above the largest f32 become an
 * infinity of the same sign, magnitudes below the smallest subnormal a zero
 * of the same sign, and NaN stays NaN.
 */
export function homVec4ToGpu(p, dst) {
    point1('homVec4ToGpu', p);
    const r = dst === undefined ? new Float32Array(HOMVEC4) : (floats(dst, HOMVEC4, 'homVec4ToGpu', 'dst'), dst);
    wasm.orvik_hom_vec4_to_gpu(A, OUT);
    r.set(f32.subarray(OUT >> 2, (OUT >> 2) + HOMVEC4));
    return r;
}

/**
 * Returns the matrix with element k of `m.data` converted to f32 as element
 * k of the result, for k = 0..15: no transposition, no scaling. Rounding as
 * in `homVec4ToGpu`.
 */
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

/**
 * Returns what s3_camera_vertex computes for `position`, in double
 * precision: eye = view.apply(position), clip = projection.apply(eye) (two
 * products, in this order, not one with the product of the matrices), and
 * the chart of eye's largest coordinate (ties to W, then X, then Y). The
 * shader's odd instances are cpuS3CameraVertex(view, projection, −p). An
 * all-zero position gives zero clip and eye positions and chart UW; the
 * GPU draws nothing for it (clip w = 0).
 */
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
 * Writes output[i] = cpuS3CameraVertex(view, projection, input[i]) for i
 * from 0 to n − 1 in ascending order, n being the smaller of the two
 * lengths. Elements of `output` from n on are left as they were.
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

/**
 * Every WGSL text of the bridge, each under the name of its constant: the
 * three preludes, the four compute texts, then the vertex texts
 * `wgsl_dehomogenize_vertex` and `wgsl_s3_camera_vertex`. The names are
 * zero-terminated constants. The first seven entries, in this order, make up
 * the compute module.
 */
export const WGSL_TEXTS = Object.freeze(Object.fromEntries(
    texts(0).map((name, i) => [name, text(1, i)])));
/**
 * Invocations per workgroup of every compute pipeline except
 * `idempotent_newton`, which uses 16.
 */
export const WORKGROUP_SIZE = wasm.orvik_workgroup_size();
/**
 * The vertex entry point of `wgsl_dehomogenize_vertex`, in the vertex module
 * (buildWgslVertexModule()); zero-terminated.
 */
export const VERTEX_ENTRY_POINT = text(8);
const COMPUTE_MODULE = text(2);
const VERTEX_MODULE = text(3);
const ENTRY_POINTS = texts(5);
const CATALOGUE = text(4);
const PIPELINE_MODULES = texts(9);
// The catalogue as parsed once, for the functions below; callers get copies.
const CAT = JSON.parse(CATALOGUE);

/**
 * Returns the compute module: wgsl_hom_vec4, wgsl_pgl4, wgsl_geodesic_state,
 * wgsl_fs_distance_batch, wgsl_pgl_action_batch, wgsl_geodesic_rk4_step and
 * wgsl_idempotent_newton (the texts of wgslModuleParts()) joined by single
 * line feeds, none before the first or after the last; zero-terminated like
 * the texts. It holds the four compute entry points, which reuse bindings
 * 0..2 of group 0: a pipeline is created for one entry point at a time. The
 * same constant on every call.
 */
export function buildWgslModule() {
    return COMPUTE_MODULE;
}

/**
 * Returns the vertex module: wgsl_hom_vec4 and wgsl_dehomogenize_vertex
 * joined by a single line feed, zero-terminated, the same constant on every
 * call. It holds the vertex entry point and no fragment stage: a host
 * appends its own fragment entry point, or creates a second module for it.
 */
export function buildWgslVertexModule() {
    return VERTEX_MODULE;
}

/**
 * Returns the texts of the compute module, in module order: the first seven
 * entries of WGSL_TEXTS, everything but the vertex texts.
 */
export function wgslModuleParts() {
    return [...texts(6)];
}

/**
 * Returns the texts of the vertex module, in module order: the preludes of
 * `wgsl_dehomogenize_vertex` (wgsl_hom_vec4), then that text.
 */
export function wgslVertexModuleParts() {
    return [...texts(7)];
}

/** The compute pipelines, as the library numbers them (read from the catalogue). */
export const ComputePipelineKind = Object.freeze(Object.fromEntries(
    CAT.compute.map((p) => [p.kind, p.value])));

/**
 * Returns the name of the entry point of `kind` in its text and in the
 * compute module, as a zero-terminated constant: the enumerator's name, except
 * "idempotent_newton_step" for idempotent_newton.
 */
export function entryPoint(kind) {
    return ENTRY_POINTS[checkKind(kind, 'entryPoint')];
}

/**
 * Returns the texts that make up the module of `kind`, in module order: the
 * preludes of its text, then its text.
 */
export function pipelineModuleParts(kind) {
    return [...CAT.compute[checkKind(kind, 'pipelineModuleParts')].module.parts];
}

/**
 * Returns the catalogue entry for `kind`: its `wgsl_*` text, its
 * workgroup size (WORKGROUP_SIZE, or 16 for idempotent_newton) and
 * `kind` itself.
 *
 * A number that names no pipeline is a RangeError.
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

// ---------------------------------------------------------------- names of the library's API bound since

/**
 * Returns the matrix whose entry (row, col) is m[row][col]: a transposing
 * copy from a row-major table, with no arithmetic.
 *
 * `rows` is a Float64Array(16) (or any 16 numbers) row after row: entry (r, c) at index r·4 + c.
 */
export function fromRowMajor(rows, dst) {
    matrix1('fromRowMajor', rows, 'rows');
    const r = result(dst, PGL4, 'fromRowMajor');
    wasm.orvik_from_row_major(A, OUT);
    return take16(r);
}

/**
 * Returns the single-precision dot product: one lane-wise SIMD multiply, then
 * the four products summed in lane order, ((p0 + p1) + p2) + p3.
 */
export function simdDot4(a, b) {
    point2('simdDot4', a, b);
    return wasm.orvik_simd_dot4(A, B);
}

/**
 * Returns v divided lane-wise by its length over all four lanes, or
 * (0, 0, 0, 1) when the squared length is below 1e-15f. The threshold is on
 * the squared length, so vectors shorter than about 3.16e-8 already fall back.
 *
 * The four lanes are returned as a new Float64Array(4) (or in `dst`), each the float the library computed.
 */
export function simdNormalize3(v, dst) {
    point1('simdNormalize3', v, 'v');
    const r = result(dst, HOMVEC4, 'simdNormalize3');
    wasm.orvik_simd_normalize3(A, OUT);
    return take4(r);
}

/**
 * Returns an approximation of 1/√x from the bit-pattern estimate refined by
 * exactly three Newton–Raphson steps; 0 for every x ≤ 0 (−0 included).
 * For positive normal x the relative error is at most about 3.2e-11.
 * Subnormal x is not repaired by three steps; +∞ gives −∞ and NaN gives NaN.
 */
export function cordicInvSqrt(x) {
    number(x, 'cordicInvSqrt', 'x');
    return wasm.orvik_cordic_inv_sqrt(x);
}

/**
 * Returns the descriptors of all four kinds; element k is
 * forKind(ComputePipelineKind(k)).
 */
export function allComputePipelines() {
    return CAT.compute.map((p) => computePipelineDesc(p.value));
}

/**
 * Returns the catalogue entry for `kind`: its `wgsl_*` text and `kind`.
 *
 * A number that names no pipeline is a RangeError.
 */
export function vertexPipelineDesc(kind) {
    const p = vertexPipeline(kind, 'vertexPipelineDesc');
    return {
        kind: p.value,
        shader: WGSL_TEXTS[p.text],
        module: p.module.parts.map((n) => WGSL_TEXTS[n]).join('\n'),
        moduleParts: [...p.module.parts],
        entryPoint: p.entry_point,
        bindings: p.bindings.map((b) => ({ ...b })),
        attributes: p.attributes.map((a) => ({ ...a })),
    };
}

/**
 * Returns the descriptors of both vertex kinds; element k is
 * VertexPipelineDesc::forKind(VertexPipelineKind(k)).
 */
export function allVertexPipelines() {
    return CAT.vertex_pipelines.map((p) => vertexPipelineDesc(p.value));
}
