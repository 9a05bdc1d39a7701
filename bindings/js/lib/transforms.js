// Projective transformations: the wrappers of the library's PGL4 functions,
// with a path without copies for arrays from alloc(), and the predicates.

import * as loader from './loader.js';
import { IN_MODULE, at, here } from './views.js';
import { checkEntryIndex, describe, detached, doubles, isDoubles, isDoubles2, isDoubles3, number, result, three } from './checks.js';
import { matrix1, matrix2, put16, put4, take16 } from './scratch.js';
import { applyInto, detOf, mulInto, transposeInto } from './formulas.js';

// The loader's constants as this module's own (see loader.js).
const { A, A8, B, B8, HOMVEC4, OUT, PGL4, wasm } = loader;

/** Whether the 16 doubles at `o` lie apart from those at `a`. */
const apart = (o, a) => o >= a + PGL4 * 8 || a >= o + PGL4 * 8;

/** Returns the identity: 1.0 at flat indices 0, 5, 10, 15, +0.0 elsewhere. */
export function identity(dst) {
    const r = result(dst, PGL4, 'identity');
    // Written out: fill() is a call into the engine that took three times
    // as long as the 16 stores.
    r[0] = 1; r[1] = 0; r[2] = 0; r[3] = 0;
    r[4] = 0; r[5] = 1; r[6] = 0; r[7] = 0;
    r[8] = 0; r[9] = 0; r[10] = 1; r[11] = 0;
    r[12] = 0; r[13] = 0; r[14] = 0; r[15] = 1;
    return r;
}

/**
 * Returns the entry in `row` and `col`, data[col·4 + row].
 * A row or column outside 0..3 stops the program with an
 * index-out-of-bounds report naming the coordinate, its range, the flat
 * index and the length 16; it is never undefined behaviour.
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
    // Every Float64Array in JavaScript but three arrays from alloc(), on
    // which the module's product costs less than the formula on a second
    // kind of array. A destination over an operand goes through the
    // formula, which reads each number before it writes over it.
    if (isDoubles3(a, PGL4, b, PGL4, dst, PGL4)) {
        if (dst[IN_MODULE] === true && a[IN_MODULE] === true && b[IN_MODULE] === true &&
            apart(at(dst), at(a)) && apart(at(dst), at(b))) {
            wasm.orvik_mul(at(a), at(b), at(dst));
            return dst;
        }
        return mulInto(dst, a, b);
    }
    doubles(a, PGL4, 'mul', 'a');
    doubles(b, PGL4, 'mul', 'b');
    return mulInto(result(dst, PGL4, 'mul'), a, b);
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
    // Every Float64Array, from alloc() too, in JavaScript. So for transpose and det.
    if (isDoubles3(m, PGL4, v, HOMVEC4, dst, HOMVEC4)) return applyInto(dst, m, v);
    doubles(m, PGL4, 'apply', 'm');
    doubles(v, HOMVEC4, 'apply', 'v');
    return applyInto(result(dst, HOMVEC4, 'apply'), m, v);
}

/** Returns the transpose, an exact copy with each off-diagonal pair swapped. */
export function transpose(m, dst) {
    if (isDoubles2(m, PGL4, dst, PGL4)) return transposeInto(dst, m);
    doubles(m, PGL4, 'transpose', 'm');
    return transposeInto(result(dst, PGL4, 'transpose'), m);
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
    if (isDoubles(m, PGL4)) return detOf(m);
    doubles(m, PGL4, 'det', 'm');
    return detOf(m);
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
 * Returns the perspective projection with a reversed depth and no far plane,
 * for a `depth32float` buffer cleared to 0 and the depth compare function
 * "greater": x and y as pglPerspective's (the same bits in rows 0 and 1),
 * depth z_near/ζ, ζ = −z/w the chart distance in front of the eye along the
 * view axis. The near plane lands at depth 1, and the depth falls toward 0
 * with ζ without reaching it.
 *
 * Rows: (f/aspect, 0, 0, 0), (0, f, 0, 0), (0, 0, 0, z_near), (0, 0, −1, 0),
 * f the cotangent of fovy/2 formed as in pglPerspective; every other entry
 * is +0.0. Why reversed: the standard depth 1 − z_near/ζ crowds every
 * distant surface near 1, where floats are 2⁻²⁴ apart, so two surfaces are
 * told apart only when z_near/ζ differs by that much; z_near/ζ itself keeps
 * 24 bits of its own size at every distance, so depth orders points whose
 * distances differ by about 10⁻⁷ of themselves, near or far.
 *
 * Both images of a point (s3_camera_vertex's two instances, e = view · p):
 * the near one (e.z < 0, e.w > 0) lands at depth z_near/ζ in (0, 1]; the
 * far one (e.w < 0) at a negative depth and a representative behind the eye
 * (e.z > 0) at a negative clip w, both clipped, as pglPerspective clips
 * them; a point at distance π/2 (e.w = 0) at depth 0 exactly, inside the
 * clip volume but never passing "greater" against the cleared 0, so it is
 * drawn only without a depth test.
 *
 * NaN in all 16 entries for the arguments pglPerspective refuses (any NaN
 * or infinite, fovy outside (0, π), aspect ≤ 0) and for z_near ≤ 0.
 */
export function pglPerspectiveReversedZ(fovy, aspect, zNear, dst) {
    for (const [v, name] of [[fovy, 'fovy'], [aspect, 'aspect'], [zNear, 'zNear']]) {
        number(v, 'pglPerspectiveReversedZ', name);
    }
    const r = result(dst, PGL4, 'pglPerspectiveReversedZ');
    wasm.orvik_pgl_perspective_reversed_z(fovy, aspect, zNear, OUT);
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
    if (x instanceof Float64Array) detached(x, 'isFinite', 'x');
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
