// Where an array lives: the class of the arrays alloc() makes, which single
// calls and batches hand to the module by address, and the records and
// buffers by which any other view is placed inside or outside the module.

import { heap, memory } from './loader.js';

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
export class ModuleFloat64Array extends Float64Array {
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

/**
 * A key that only the prototype of ModuleFloat64Array holds, true there: a
 * single call tells its arrays by `v[IN_MODULE] === true`, a read that V8
 * answers from the array's map for either kind. The test of the class
 * walks the prototype chain wherever one call sees both kinds.
 */
export const IN_MODULE = Symbol('orvik: an array from alloc()');
Object.defineProperty(ModuleFloat64Array.prototype, IN_MODULE, { value: true });

/** A view of allocation `record` ({ Type, addr, length }): a ModuleFloat64Array, or a Float32Array kept in `allocations`. */
export function moduleView(record) {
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
export function allocationOf(v) {
    if (v instanceof ModuleFloat64Array) return ModuleFloat64Array.recordOf(v);
    return v instanceof Float32Array ? allocations.get(v) : undefined;
}

/** Returns the address of `v` in the module's memory, or null when `v` is elsewhere. */
export function address(v) {
    const a = allocationOf(v);
    if (a) return a.addr;
    return bufferOf(v) === heap ? v.byteOffset : null;
}

// The buffer of each view a batch was given. A view's `buffer` is a getter
// that V8 20 does not inline: 60 ns a read, against 25 for this lookup, and
// a batch asks for it up to four times. A view keeps its buffer for life.
const buffers = new WeakMap();

export function bufferOf(v) {
    let b = buffers.get(v);
    if (b === undefined) {
        b = v.buffer;
        buffers.set(v, b);
    }
    return b;
}

// The single calls' path for arrays from alloc(): one check that every
// array of the call is one, of its length, then the module on their
// addresses. Anything else takes the copies, whose code stays as it was:
// handling each operand on its own (its address or a copy) slowed the copying
// path by up to two thirds, as V8 then compiled one function for both kinds.
export const here = (v, n) => v instanceof ModuleFloat64Array && v.length === n;
export const at = (v) => ModuleFloat64Array.addressOf(v);
