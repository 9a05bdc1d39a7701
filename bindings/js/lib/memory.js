// The module's memory as callers use it: alloc(), refresh() and free(), and
// the staging by which a batch runs on arrays inside or outside the module,
// overlapping or not, with the results of the library's element loop.

import { address, allocationOf, bufferOf, moduleView } from './views.js';
import { describe } from './checks.js';
import * as loader from './loader.js';
import { f32, f64, renewViews, u8 } from './loader.js';

// The loader's constants as this module's own (see loader.js).
const { wasm } = loader;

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
    // Zeros, as every typed array starts: the allocator hands back what a
    // freed array left.
    return moduleView({ Type, addr, length }).fill(0);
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

export function overlaps(a, b) {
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
export function staged(input, output, nOut, outAlign, call) {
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
 * Runs `call(addrA, addrB, addrOut)` with two inputs and an output in the
 * module's memory, as staged() does for one input. The arrays outside the
 * module that share bytes are staged as one span, so that the library sees
 * the shared storage its rule for overlapping views speaks of; the others
 * each on their own, the output copied in only when it shares bytes with an
 * input. Only the first `nOut` elements of the output are copied back.
 */
export function staged2(a, b, output, nOut, call) {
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
 * Runs `call(addresses, outAddr)` with `inputs`, typed arrays of any type,
 * in the module's memory (those already there in place, the others copied),
 * and `outBytes` of room for a result at `outAddr`, returning outAddr: for
 * the batches whose arrays are of several types (points, radii, indices and
 * flags), which read their inputs whole before writing a result of their
 * own type. Every address is 16-byte aligned or the array's own.
 */
export function stagedInputs(inputs, outBytes, call) {
    const at = inputs.map((v) => address(v));
    let bytes = align16(outBytes);
    for (let i = 0; i < inputs.length; ++i) if (at[i] === null) bytes += align16(inputs[i].byteLength);
    // Growth of the memory here detaches no input that is used in place by
    // its address, and the ones outside the module live on their own buffers.
    const base = stageFor(bytes);
    let p = base + align16(outBytes);
    for (let i = 0; i < inputs.length; ++i) {
        if (at[i] !== null) continue;
        const v = inputs[i];
        u8.set(new Uint8Array(v.buffer, v.byteOffset, v.byteLength), p);
        at[i] = p;
        p += align16(v.byteLength);
    }
    call(at, base);
    return base;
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

/** Throws unless `input` and `output` are the same elements or do not overlap: the rule of the step batches. */
export function sameOrApart(input, output, fn) {
    if (!overlaps(input, output)) return;
    const pi = address(input);
    const po = address(output);
    const same = pi !== null && po !== null ? pi === po : input.buffer === output.buffer && input.byteOffset === output.byteOffset;
    if (!same) throw new TypeError(`${fn}: dst overlaps the input other than element for element; pass the same array or separate ones`);
}
