// The argument checks: every argument is checked before the module is
// called, a wrong length or type a TypeError, an index out of bounds a
// RangeError with the library's own report, so that the module stays usable
// after either (the contract stop inside it, which ends the instance, is
// never reached).

import * as loader from './loader.js';
import { u8 } from './loader.js';
import { allocationOf } from './views.js';

// The loader's constants as this module's own (see loader.js).
const { MSG, decoder, wasm } = loader;

export function describe(v) {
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

/**
 * Throws the TypeError for a detached `v`, if it is: for an array from
 * alloc(), that the memory's growth detached it and what to call.
 */
export function detached(v, fn, name) {
    const a = allocationOf(v);
    if (a && !a.freed && v.length !== a.length) {
        throw new TypeError(`${fn}: ${name} was detached when the module's memory grew (a later alloc() or a batch's copies), and writes to it since are lost: take a new view with refresh(${name}) and write them again`);
    }
    if (isDetached(v)) throw new TypeError(`${fn}: ${name} is detached`);
}

// The checks of a single call: the test is a class named in the code, which
// V8 compiles to a check of the object's map, and the report is made out of
// line. With the class as a parameter the same test went through the
// generic instanceof whenever the check was not inlined, and three checks
// made a product take twice as long as its copies and its call together.

// The tests of the single calls that run in JavaScript (mul, apply,
// transpose, det), which cost as much as their arithmetic when written as
// doubles() is. Lengths come first: the read of a length checks the
// array's map, and with the map known, TurboFan decides the instanceof at
// compile time instead of walking the prototype chain, three times a call.
// A null or undefined operand makes that read throw, which the try catches
// (free while nothing throws, where a test for null first cost as much as
// the lengths) and the caller's checks then report. The destination is
// tested for undefined first, as a call without one must not throw and
// catch every time. True only for Float64Arrays of the lengths given (an
// array from alloc() is one).

/** Whether `a` is a Float64Array of `n` elements. */
export function isDoubles(a, n) {
    try {
        return a.length === n && a instanceof Float64Array;
    } catch {
        return false;
    }
}

/** Whether `a` and `dst` are Float64Arrays of `n` and `nd` elements. */
export function isDoubles2(a, n, dst, nd) {
    try {
        return dst !== undefined && ((a.length ^ n) | (dst.length ^ nd)) === 0 &&
            a instanceof Float64Array && dst instanceof Float64Array;
    } catch {
        return false;
    }
}

/** Whether `a`, `b` and `dst` are Float64Arrays of `na`, `nb` and `nd` elements. */
export function isDoubles3(a, na, b, nb, dst, nd) {
    try {
        // One branch for the three lengths.
        return dst !== undefined && ((a.length ^ na) | (b.length ^ nb) | (dst.length ^ nd)) === 0 &&
            a instanceof Float64Array && b instanceof Float64Array && dst instanceof Float64Array;
    } catch {
        return false;
    }
}

/** Checks that `v` is a Float64Array of exactly `n` elements. */
export function doubles(v, n, fn, name) {
    if (!(v instanceof Float64Array && v.length === n)) mismatch(v, Float64Array, n, fn, name);
}

/** Checks that `v` is a Float32Array of exactly `n` elements. */
export function floats(v, n, fn, name) {
    if (!(v instanceof Float32Array && v.length === n)) mismatch(v, Float32Array, n, fn, name);
}

/** Throws the TypeError that says why `v` is not a `Type` of `n` elements. */
function mismatch(v, Type, n, fn, name) {
    if (!(v instanceof Type)) throw new TypeError(`${fn}: ${name} must be a ${Type.name}(${n}), not ${describe(v)}`);
    detached(v, fn, name);
    throw new TypeError(`${fn}: ${name} must have length ${n}, got ${v.length}`);
}

/** Checks that `v` is a `Type` whose length is a multiple of `n`; returns the element count. */
export function rows(v, Type, n, fn, name) {
    // The class named in the code, as in doubles() and floats().
    if (!(Type === Float64Array ? v instanceof Float64Array : v instanceof Float32Array)) throw new TypeError(`${fn}: ${name} must be a ${Type.name} of ${n}·k numbers, not ${describe(v)}`);
    const a = allocationOf(v);
    if (a?.freed) throw new TypeError(`${fn}: ${name} was freed`);
    // A detached view is never taken for an empty one, nor an array from
    // alloc() read at its address when the caller's writes went nowhere.
    detached(v, fn, name);
    const length = v.length;
    if (length % n !== 0) throw new TypeError(`${fn}: ${name} must hold a multiple of ${n} numbers, got ${length}`);
    return length / n;
}

export function number(v, fn, name) {
    if (typeof v !== 'number') throw new TypeError(`${fn}: ${name} must be a number, not ${describe(v)}`);
}

export function indexError(i, fn) {
    if (!Number.isInteger(i) || i < 0) return new RangeError(`${fn}: index ${i} is not a non-negative integer`);
    return null;
}

export function checkPointIndex(i, fn) {
    const bad = indexError(i, fn);
    if (bad) throw bad;
    if (i > 3) {
        const n = wasm.orvik_hom_vec4_index_message(MSG, 256, Math.min(i, 2 ** 32 - 1));
        throw new RangeError(decoder.decode(u8.slice(MSG, MSG + Math.min(n, 255))));
    }
}

export function checkEntryIndex(row, col, fn) {
    const bad = indexError(row, fn) ?? indexError(col, fn);
    if (bad) throw bad;
    if (row > 3 || col > 3) {
        const n = wasm.orvik_pgl4_index_message(MSG, 256, Math.min(row, 2 ** 32 - 1), Math.min(col, 2 ** 32 - 1));
        throw new RangeError(decoder.decode(u8.slice(MSG, MSG + Math.min(n, 255))));
    }
}

export function three(fn, x, y, z) {
    number(x, fn, 'x');
    number(y, fn, 'y');
    number(z, fn, 'z');
}

/** Returns `dst` after checking it, or a new Float64Array(n) when it is undefined. */
export function result(dst, n, fn) {
    if (dst === undefined) return new Float64Array(n);
    doubles(dst, n, fn, 'dst');
    return dst;
}
