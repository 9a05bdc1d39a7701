// The motions of S³: geodesics, quaternion pairs, interpolation, the view
// rotation and the geodesic flow.

import * as loader from './loader.js';
import { doubles, number, result } from './checks.js';
import { matrix1, matrix2, point2, put4, state1, take16, take4, take8 } from './scratch.js';

// The loader's constants as this module's own (see loader.js).
const { A, B, C, C8, HOMVEC4, OUT, PGL4, STATE, wasm } = loader;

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
 * Returns the unit quaternions (l, r) with pglFromQuaternions(l, r) = m/|λ|,
 * for a nonzero multiple m = λ·R of a rotation R, the same map of RP³: m is
 * brought to ±R by the scale |det m|^(−1/4) (det m = λ⁴ > 0), and the
 * tolerance applies to that, max|m̂ᵀm̂ − I| < W_EPS for m̂ = m·|det m|^(−1/4).
 * A rotation (λ = 1) gives the pair with pglFromQuaternions(l, r) = m.
 *
 * The pair is read from the associate matrix A = l·rᵀ, each entry ¼ of a
 * signed sum of four entries of m: r is the row of A with the largest norm,
 * normalised, then l = A·r normalised. Of the two pairs (l, r) and (−l, −r)
 * it returns the one whose l has a positive coordinate at that row, which is
 * l's coordinate of largest magnitude (ties go to w, then x, y, z): the
 * identity gives l = r = (0, 0, 0, 1). Anything else (a reflection or any
 * multiple of one, a matrix stretched in some directions more than in
 * others, a sheared or singular one, a non-finite entry) gives NaN in all
 * eight coordinates. Every finite λ ≠ 0 is taken, a power of two first
 * scaling the entries so that the determinant neither overflows nor
 * underflows.
 */
export function quaternionsOf(m, dst) {
    matrix1('quaternionsOf', m);
    const r = result(dst, STATE, 'quaternionsOf');
    wasm.orvik_quaternions_of(A, OUT);
    return take8(r);
}

/**
 * Returns the rotation at fraction t between the rotations a and b (or any
 * nonzero multiples of them, as quaternionsOf takes them), at constant speed: the quaternion pairs of a and b interpolated factor by
 * factor with geodesicInterpolate, each along its shorter arc, then
 * pglFromQuaternions.
 *
 * t = 0 returns a and t = 1 returns ±b bit for bit (a multiple as given): −b (the same isometry)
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

/**
 * Returns the frame of an object at `center` facing `forward` with `up`
 * above: the rotation that carries the pole (0, 0, 0, 1) to center/‖center‖,
 * −z to forward's unit part orthogonal to it and +y to up's, the transpose
 * of pglLookAt(center, forward, up) with the same bits.
 *
 * An object keeps its vertices near the pole in this frame, where single
 * precision resolves them to 2⁻²⁴ of their own size, and is placed in the
 * world by it: view · frame composed in double and rounded once
 * (modelViewToGpu) carries them to the eye without passing through world
 * coordinates, which f32 resolves only to about 0.7 m on a world of
 * R_TOLMERA_KM. NaN in all 16 entries where pglLookAt is.
 */
export function pglFrameAt(center, forward, up, dst) {
    point2('pglFrameAt', center, forward, 'center', 'forward');
    doubles(up, HOMVEC4, 'pglFrameAt', 'up');
    put4(C8, up);
    const r = result(dst, PGL4, 'pglFrameAt');
    wasm.orvik_pgl_frame_at(A, B, C, OUT);
    return take16(r);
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
