// Points and the metric: the wrappers of the library's HomVec4 functions.

import * as loader from './loader.js';
import { checkPointIndex, doubles, number, result } from './checks.js';
import { point1, point2, take3, take4 } from './scratch.js';

// The loader's constants as this module's own (see loader.js).
const { A, B, HOMVEC4, OUT, wasm } = loader;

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
