// The library's product, determinant, point transformation and transpose
// written in JavaScript, for single calls on ordinary arrays: crossing into
// the module and copying 20 to 48 numbers each way cost twice what the
// arithmetic does. JavaScript rounds every product and every sum on its own
// (it never fuses a multiply and an add), so the same operations in the same
// order give the library's bits; test/formulas.test.js holds them to the
// module's bit for bit. Each reads every number of an operand before it
// writes over it, so that a destination that is an operand (or another view
// of the same bytes) gets the result of the operands as they were. A view
// that shares only some of an operand's bytes gets no defined result:
// serving it too cost registers (see mulInto).

/**
 * Writes a·b into r: entry (row, col) is the sum over k = 0..3 of
 * a(row, k)·b(k, col) from +0.0, in that order (+0.0 first turns an exact
 * −0 sum into +0, as the library's sum does).
 *
 * All of a is read first, then b a column at a time, each just before the
 * same column of r is written: r may be a or b (or another view of the same
 * bytes), and only 20 numbers are live at once. Reading all 32 first, which
 * also served views that overlap at other offsets, kept more numbers than
 * the machine has registers and took a third longer.
 */
export function mulInto(r, a, b) {
    const a0 = a[0], a1 = a[1], a2 = a[2], a3 = a[3];
    const a4 = a[4], a5 = a[5], a6 = a[6], a7 = a[7];
    const a8 = a[8], a9 = a[9], a10 = a[10], a11 = a[11];
    const a12 = a[12], a13 = a[13], a14 = a[14], a15 = a[15];
    let b0 = b[0], b1 = b[1], b2 = b[2], b3 = b[3];
    r[0] = 0 + a0 * b0 + a4 * b1 + a8 * b2 + a12 * b3;
    r[1] = 0 + a1 * b0 + a5 * b1 + a9 * b2 + a13 * b3;
    r[2] = 0 + a2 * b0 + a6 * b1 + a10 * b2 + a14 * b3;
    r[3] = 0 + a3 * b0 + a7 * b1 + a11 * b2 + a15 * b3;
    b0 = b[4]; b1 = b[5]; b2 = b[6]; b3 = b[7];
    r[4] = 0 + a0 * b0 + a4 * b1 + a8 * b2 + a12 * b3;
    r[5] = 0 + a1 * b0 + a5 * b1 + a9 * b2 + a13 * b3;
    r[6] = 0 + a2 * b0 + a6 * b1 + a10 * b2 + a14 * b3;
    r[7] = 0 + a3 * b0 + a7 * b1 + a11 * b2 + a15 * b3;
    b0 = b[8]; b1 = b[9]; b2 = b[10]; b3 = b[11];
    r[8] = 0 + a0 * b0 + a4 * b1 + a8 * b2 + a12 * b3;
    r[9] = 0 + a1 * b0 + a5 * b1 + a9 * b2 + a13 * b3;
    r[10] = 0 + a2 * b0 + a6 * b1 + a10 * b2 + a14 * b3;
    r[11] = 0 + a3 * b0 + a7 * b1 + a11 * b2 + a15 * b3;
    b0 = b[12]; b1 = b[13]; b2 = b[14]; b3 = b[15];
    r[12] = 0 + a0 * b0 + a4 * b1 + a8 * b2 + a12 * b3;
    r[13] = 0 + a1 * b0 + a5 * b1 + a9 * b2 + a13 * b3;
    r[14] = 0 + a2 * b0 + a6 * b1 + a10 * b2 + a14 * b3;
    r[15] = 0 + a3 * b0 + a7 * b1 + a11 * b2 + a15 * b3;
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
 * v is read first, so that r may be v; each row is stored as soon as it is
 * summed (r is never a part of m), which took a sixth less on arrays from
 * alloc() than summing all four first.
 */
export function applyInto(r, m, v) {
    const x = v[0], y = v[1], z = v[2], w = v[3];
    r[0] = 0 + m[0] * x + m[4] * y + m[8] * z + m[12] * w;
    r[1] = 0 + m[1] * x + m[5] * y + m[9] * z + m[13] * w;
    r[2] = 0 + m[2] * x + m[6] * y + m[10] * z + m[14] * w;
    r[3] = 0 + m[3] * x + m[7] * y + m[11] * z + m[15] * w;
    return r;
}

/**
 * Writes the transpose of m into r, an exact copy with each off-diagonal
 * pair swapped: each pair is read before either of its places is written,
 * so that r may be m, with two numbers live at a time (reading all 16
 * first took a sixth longer).
 */
export function transposeInto(r, m) {
    let u = m[1], v = m[4];
    r[1] = v; r[4] = u;
    u = m[2]; v = m[8];
    r[2] = v; r[8] = u;
    u = m[3]; v = m[12];
    r[3] = v; r[12] = u;
    u = m[6]; v = m[9];
    r[6] = v; r[9] = u;
    u = m[7]; v = m[13];
    r[7] = v; r[13] = u;
    u = m[11]; v = m[14];
    r[11] = v; r[14] = u;
    r[0] = m[0]; r[5] = m[5]; r[10] = m[10]; r[15] = m[15];
    return r;
}
