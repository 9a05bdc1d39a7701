// Points and the metric: the wrappers of the library's HomVec4 functions.

import * as loader from './loader.js';
import { checkPointIndex, doubles, number, result } from './checks.js';
import { point1, point2, take3, take4 } from './scratch.js';

// The loader's constants as this module's own (see loader.js).
const { A, B, HOMVEC4, OUT, wasm } = loader;

/** Magnitude of w below which a point is taken to lie at infinity; the library's customary tolerance. */
export const W_EPS = wasm.orvik_w_eps();
/** Radius of the world sphere in kilometres; pass 1000 × R_TOLMERA_KM as `RMeters`. */
export const R_TOLMERA_KM = wasm.orvik_r_tolmera_km();

/** Returns the point (x, y, z, w) as a new Float64Array(4), or in `dst`. */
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

/** Returns the Fubini–Study distance between the points a and b, in radians, in [0, π/2]. */
export function fsDistance(a, b) {
    point2('fsDistance', a, b);
    return wasm.orvik_fs_distance(A, B);
}

/** Returns the homogeneous w that puts a point at world distance `sMeters` on a sphere of radius `RMeters`. */
export function wFromDistance(sMeters, RMeters) {
    number(sMeters, 'wFromDistance', 'sMeters');
    number(RMeters, 'wFromDistance', 'RMeters');
    return wasm.orvik_w_from_distance(sMeters, RMeters);
}

/** Returns the world distance in metres for the homogeneous `W` on a sphere of radius `RMeters`; the inverse of wFromDistance. */
export function sFromW(W, RMeters) {
    number(W, 'sFromW', 'W');
    number(RMeters, 'sFromW', 'RMeters');
    return wasm.orvik_s_from_w(W, RMeters);
}

/** Returns the Euclidean norm of all four coordinates. */
export function norm(p) {
    point1('norm', p);
    return wasm.orvik_norm(A);
}

/** Returns p divided by its norm, or (0, 0, 0, 1) when the norm is below 1e-15. */
export function normalize(p, dst) {
    point1('normalize', p);
    const r = result(dst, HOMVEC4, 'normalize');
    wasm.orvik_normalize(A, OUT);
    return take4(r);
}

/** Returns the dot product in R⁴, summed left to right. */
export function dot(a, b) {
    point2('dot', a, b);
    return wasm.orvik_dot(A, B);
}

/** Returns the Cartesian coordinates (x/w, y/w, z/w), or the unit direction of a point at infinity. */
export function cartesian3(p, dst) {
    point1('cartesian3', p);
    const r = result(dst, 3, 'cartesian3');
    wasm.orvik_cartesian3(A, OUT);
    return take3(r);
}

/** Returns whether a and b name the same projective point, within `tol`. */
export function isSamePoint(a, b, tol) {
    point2('isSamePoint', a, b);
    number(tol, 'isSamePoint', 'tol');
    return wasm.orvik_is_same_point(A, B, tol) !== 0;
}

/** Returns isSamePoint(−b, tol), which equals isSamePoint(b, tol): the comparison ignores sign. */
export function isAntipodalTo(a, b, tol) {
    point2('isAntipodalTo', a, b);
    number(tol, 'isAntipodalTo', 'tol');
    return wasm.orvik_is_antipodal_to(A, B, tol) !== 0;
}

/** The four affine charts, as the library numbers them. */
export const AffineCard = Object.freeze({ UW: 0, UX: 1, UY: 2, UZ: 3 });

/** Returns the chart of the coordinate with the largest magnitude; ties go to the earlier of W, X, Y, Z. */
export function pickBestCard(p) {
    point1('pickBestCard', p);
    return wasm.orvik_pick_best_card(A);
}
