// Projective transformations: the wrappers of the library's PGL4 functions,
// with a path without copies for arrays from alloc(), and the predicates.

import * as loader from './loader.js';
import { at, here } from './views.js';
import { checkEntryIndex, describe, detached, doubles, number, result, three } from './checks.js';
import { matrix1, matrix2, put16, put4, take16 } from './scratch.js';
import { applyInto, detOf, mulInto, transposeInto } from './formulas.js';

// The loader's constants as this module's own (see loader.js).
const { A, A8, B, B8, HOMVEC4, OUT, PGL4, wasm } = loader;

/** Whether the 16 doubles at `o` lie apart from those at `a`. */
const apart = (o, a) => o >= a + PGL4 * 8 || a >= o + PGL4 * 8;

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
    // Arrays from alloc() first: the module on their addresses costs less
    // than the formula below on them, as their class is a second kind of
    // array at its every read. A destination over an operand goes through
    // the formula, which reads all its operands before it writes.
    if (here(a, PGL4) && here(b, PGL4) && here(dst, PGL4) && apart(at(dst), at(a)) && apart(at(dst), at(b))) {
        wasm.orvik_mul(at(a), at(b), at(dst));
        return dst;
    }
    // Ordinary arrays in JavaScript, which costs half the copies into the
    // module and back; the checks written out with their lengths, as through
    // doubles() and result() they took a third of the call.
    if (a instanceof Float64Array && a.length === 16 && b instanceof Float64Array && b.length === 16 &&
        dst instanceof Float64Array && dst.length === 16) {
        return mulInto(dst, a, b);
    }
    doubles(a, PGL4, 'mul', 'a');
    doubles(b, PGL4, 'mul', 'b');
    return mulInto(result(dst, PGL4, 'mul'), a, b);
}

/** Returns m·v, not dehomogenised. */
export function apply(m, v, dst) {
    // Every Float64Array, from alloc() too, in JavaScript: as fast as the
    // module on their addresses, and a test of their class first cost a
    // quarter of the call for ordinary arrays. So for transpose and det.
    if (m instanceof Float64Array && m.length === 16 && v instanceof Float64Array && v.length === 4 &&
        dst instanceof Float64Array && dst.length === 4) {
        return applyInto(dst, m, v);
    }
    doubles(m, PGL4, 'apply', 'm');
    doubles(v, HOMVEC4, 'apply', 'v');
    return applyInto(result(dst, HOMVEC4, 'apply'), m, v);
}

/** Returns the transpose of m. */
export function transpose(m, dst) {
    if (m instanceof Float64Array && m.length === 16 && dst instanceof Float64Array && dst.length === 16) {
        return transposeInto(dst, m);
    }
    doubles(m, PGL4, 'transpose', 'm');
    return transposeInto(result(dst, PGL4, 'transpose'), m);
}

/** Returns the determinant of m. */
export function det(m) {
    if (m instanceof Float64Array && m.length === 16) return detOf(m);
    doubles(m, PGL4, 'det', 'm');
    return detOf(m);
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
    if (x instanceof Float64Array) detached(x, 'isFinite', 'x');
    throw new TypeError(`isFinite: x must be a Float64Array(4) or Float64Array(16), not ${x instanceof Float64Array ? `one of length ${x.length}` : describe(x)}`);
}

/** Returns whether inverseResidual(m, x) < tol, strictly; false when the residual or tol is NaN. */
export function inverseResidualBelow(m, x, tol) {
    matrix2('inverseResidualBelow', m, x, 'm', 'x');
    number(tol, 'inverseResidualBelow', 'tol');
    return wasm.orvik_inverse_residual_below(A, B, tol) !== 0;
}
