// The copies of single calls' operands into the module's scratch area and of
// their results out of it.

import * as loader from './loader.js';
import { f64 } from './loader.js';
import { doubles } from './checks.js';

// The loader's constants as this module's own (see loader.js).
const { A8, B8, HOMVEC4, OUT8, PGL4, STATE } = loader;

// The copies in and out of the scratch area, written out element by element:
// in V8 a loop over the same 48 numbers of a product took four times as long
// (81 against 18 ns) and set() on fixed views three times. `at` indexes
// doubles; the view is read once per copy, as a call may have renewed it.
export function put4(at, v) {
    const m = f64;
    m[at] = v[0]; m[at + 1] = v[1]; m[at + 2] = v[2]; m[at + 3] = v[3];
}

export function put16(at, v) {
    const m = f64;
    m[at] = v[0]; m[at + 1] = v[1]; m[at + 2] = v[2]; m[at + 3] = v[3];
    m[at + 4] = v[4]; m[at + 5] = v[5]; m[at + 6] = v[6]; m[at + 7] = v[7];
    m[at + 8] = v[8]; m[at + 9] = v[9]; m[at + 10] = v[10]; m[at + 11] = v[11];
    m[at + 12] = v[12]; m[at + 13] = v[13]; m[at + 14] = v[14]; m[at + 15] = v[15];
}

export function take3(v) {
    const m = f64;
    v[0] = m[OUT8]; v[1] = m[OUT8 + 1]; v[2] = m[OUT8 + 2];
    return v;
}

export function take4(v) {
    const m = f64;
    const at = OUT8;
    v[0] = m[at]; v[1] = m[at + 1]; v[2] = m[at + 2]; v[3] = m[at + 3];
    return v;
}

export function take8(v) {
    const m = f64;
    const at = OUT8;
    v[0] = m[at]; v[1] = m[at + 1]; v[2] = m[at + 2]; v[3] = m[at + 3];
    v[4] = m[at + 4]; v[5] = m[at + 5]; v[6] = m[at + 6]; v[7] = m[at + 7];
    return v;
}

export function take16(v) {
    const m = f64;
    const at = OUT8;
    v[0] = m[at]; v[1] = m[at + 1]; v[2] = m[at + 2]; v[3] = m[at + 3];
    v[4] = m[at + 4]; v[5] = m[at + 5]; v[6] = m[at + 6]; v[7] = m[at + 7];
    v[8] = m[at + 8]; v[9] = m[at + 9]; v[10] = m[at + 10]; v[11] = m[at + 11];
    v[12] = m[at + 12]; v[13] = m[at + 13]; v[14] = m[at + 14]; v[15] = m[at + 15];
    return v;
}

export function point1(fn, p, name = 'p') {
    doubles(p, HOMVEC4, fn, name);
    put4(A8, p);
}

export function point2(fn, a, b, na = 'a', nb = 'b') {
    doubles(a, HOMVEC4, fn, na);
    doubles(b, HOMVEC4, fn, nb);
    put4(A8, a);
    put4(B8, b);
}

export function matrix1(fn, m, name = 'm') {
    doubles(m, PGL4, fn, name);
    put16(A8, m);
}

export function matrix2(fn, a, b, na = 'a', nb = 'b') {
    doubles(a, PGL4, fn, na);
    doubles(b, PGL4, fn, nb);
    put16(A8, a);
    put16(B8, b);
}

export function state1(fn, y) {
    doubles(y, STATE, fn, 'y');
    put4(A8, y);
    f64[A8 + 4] = y[4]; f64[A8 + 5] = y[5]; f64[A8 + 6] = y[6]; f64[A8 + 7] = y[7];
}
