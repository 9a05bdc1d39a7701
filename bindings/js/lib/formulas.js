// The library's product, determinant, point transformation and transpose
// written in JavaScript, for single calls on ordinary arrays: crossing into
// the module and copying 20 to 48 numbers each way cost twice what the
// arithmetic does. JavaScript rounds every product and every sum on its own
// (it never fuses a multiply and an add), so the same operations in the same
// order give the library's bits; test/formulas.test.js holds them to the
// module's bit for bit. Each reads all its operands before it writes, as the
// module's copies do, so that a destination over an operand gets the result
// of the operands as they were.

/**
 * Writes a·b into r: entry (row, col) is the sum over k = 0..3 of
 * a(row, k)·b(k, col) from +0.0, in that order (+0.0 first turns an exact
 * −0 sum into +0, as the library's sum does).
 */
export function mulInto(r, a, b) {
    const a0 = a[0], a1 = a[1], a2 = a[2], a3 = a[3];
    const a4 = a[4], a5 = a[5], a6 = a[6], a7 = a[7];
    const a8 = a[8], a9 = a[9], a10 = a[10], a11 = a[11];
    const a12 = a[12], a13 = a[13], a14 = a[14], a15 = a[15];
    const b0 = b[0], b1 = b[1], b2 = b[2], b3 = b[3];
    const b4 = b[4], b5 = b[5], b6 = b[6], b7 = b[7];
    const b8 = b[8], b9 = b[9], b10 = b[10], b11 = b[11];
    const b12 = b[12], b13 = b[13], b14 = b[14], b15 = b[15];
    r[0] = 0 + a0 * b0 + a4 * b1 + a8 * b2 + a12 * b3;
    r[1] = 0 + a1 * b0 + a5 * b1 + a9 * b2 + a13 * b3;
    r[2] = 0 + a2 * b0 + a6 * b1 + a10 * b2 + a14 * b3;
    r[3] = 0 + a3 * b0 + a7 * b1 + a11 * b2 + a15 * b3;
    r[4] = 0 + a0 * b4 + a4 * b5 + a8 * b6 + a12 * b7;
    r[5] = 0 + a1 * b4 + a5 * b5 + a9 * b6 + a13 * b7;
    r[6] = 0 + a2 * b4 + a6 * b5 + a10 * b6 + a14 * b7;
    r[7] = 0 + a3 * b4 + a7 * b5 + a11 * b6 + a15 * b7;
    r[8] = 0 + a0 * b8 + a4 * b9 + a8 * b10 + a12 * b11;
    r[9] = 0 + a1 * b8 + a5 * b9 + a9 * b10 + a13 * b11;
    r[10] = 0 + a2 * b8 + a6 * b9 + a10 * b10 + a14 * b11;
    r[11] = 0 + a3 * b8 + a7 * b9 + a11 * b10 + a15 * b11;
    r[12] = 0 + a0 * b12 + a4 * b13 + a8 * b14 + a12 * b15;
    r[13] = 0 + a1 * b12 + a5 * b13 + a9 * b14 + a13 * b15;
    r[14] = 0 + a2 * b12 + a6 * b13 + a10 * b14 + a14 * b15;
    r[15] = 0 + a3 * b12 + a7 * b13 + a11 * b14 + a15 * b15;
    return r;
}

/**
 * Returns the determinant of d by Laplace expansion along row 0, the six
 * 2×2 brackets of rows 2 and 3 shared between the four 3×3 minors:
 * ((t0 − t1) + t2) − t3 with t_c = d(0, c)·minor(0, c).
 */
export function detOf(d) {
    // Each entry read once, as a local: the bounds check of every read of
    // the array costs more than the arithmetic.
    const d0 = d[0], d1 = d[1], d2 = d[2], d3 = d[3], d4 = d[4], d5 = d[5], d6 = d[6], d7 = d[7];
    const d8 = d[8], d9 = d[9], d10 = d[10], d11 = d[11], d12 = d[12], d13 = d[13], d14 = d[14], d15 = d[15];
    const b23 = d10 * d15 - d14 * d11;
    const b13 = d6 * d15 - d14 * d7;
    const b12 = d6 * d11 - d10 * d7;
    const b03 = d2 * d15 - d14 * d3;
    const b02 = d2 * d11 - d10 * d3;
    const b01 = d2 * d7 - d6 * d3;
    const m0 = d5 * b23 - d9 * b13 + d13 * b12;
    const m1 = d1 * b23 - d9 * b03 + d13 * b02;
    const m2 = d1 * b13 - d5 * b03 + d13 * b01;
    const m3 = d1 * b12 - d5 * b02 + d9 * b01;
    const t0 = d0 * m0, t1 = d4 * m1, t2 = d8 * m2, t3 = d12 * m3;
    return ((t0 - t1) + t2) - t3;
}

/**
 * Writes m·v into r: row i is (((+0.0 + m(i,0)·x) + m(i,1)·y) + m(i,2)·z) + m(i,3)·w.
 * The four sums run column by column in locals, so that few numbers are live
 * at once (loading all twenty first cost a third more).
 */
export function applyInto(r, m, v) {
    const x = v[0], y = v[1], z = v[2], w = v[3];
    let r0 = 0 + m[0] * x, r1 = 0 + m[1] * x, r2 = 0 + m[2] * x, r3 = 0 + m[3] * x;
    r0 = r0 + m[4] * y; r1 = r1 + m[5] * y; r2 = r2 + m[6] * y; r3 = r3 + m[7] * y;
    r0 = r0 + m[8] * z; r1 = r1 + m[9] * z; r2 = r2 + m[10] * z; r3 = r3 + m[11] * z;
    r0 = r0 + m[12] * w; r1 = r1 + m[13] * w; r2 = r2 + m[14] * w; r3 = r3 + m[15] * w;
    r[0] = r0; r[1] = r1; r[2] = r2; r[3] = r3;
    return r;
}

/** Writes the transpose of m into r, an exact copy with each off-diagonal pair swapped. */
export function transposeInto(r, m) {
    const m1 = m[1], m2 = m[2], m3 = m[3], m4 = m[4], m5 = m[5], m6 = m[6], m7 = m[7];
    const m8 = m[8], m9 = m[9], m10 = m[10], m11 = m[11], m12 = m[12], m13 = m[13], m14 = m[14];
    const m0 = m[0], m15 = m[15];
    r[0] = m0; r[1] = m4; r[2] = m8; r[3] = m12;
    r[4] = m1; r[5] = m5; r[6] = m9; r[7] = m13;
    r[8] = m2; r[9] = m6; r[10] = m10; r[11] = m14;
    r[12] = m3; r[13] = m7; r[14] = m11; r[15] = m15;
    return r;
}
