// The motions of S³: geodesics, quaternion pairs, interpolation, the view
// rotation and the geodesic flow.

import * as loader from './loader.js';
import { doubles, number, result } from './checks.js';
import { matrix1, matrix2, point2, put4, state1, take16, take4, take8 } from './scratch.js';

// The loader's constants as this module's own (see loader.js).
const { A, B, C, C8, HOMVEC4, OUT, PGL4, STATE, wasm } = loader;

/** Returns the rotation of S³ that moves p by `angle` radians along its geodesic toward v. */
export function pglGeodesicTranslate(p, v, angle, dst) {
    point2('pglGeodesicTranslate', p, v, 'p', 'v');
    number(angle, 'pglGeodesicTranslate', 'angle');
    const r = result(dst, PGL4, 'pglGeodesicTranslate');
    wasm.orvik_pgl_geodesic_translate(A, B, angle, OUT);
    return take16(r);
}

/** Returns pglGeodesicTranslate(p, v, sMeters / (2·RMeters)). */
export function pglGeodesicTranslateMeters(p, v, sMeters, RMeters, dst) {
    point2('pglGeodesicTranslateMeters', p, v, 'p', 'v');
    number(sMeters, 'pglGeodesicTranslateMeters', 'sMeters');
    number(RMeters, 'pglGeodesicTranslateMeters', 'RMeters');
    const r = result(dst, PGL4, 'pglGeodesicTranslateMeters');
    wasm.orvik_pgl_geodesic_translate_meters(A, B, sMeters, RMeters, OUT);
    return take16(r);
}

/** Returns the unit point reached from p along v's part orthogonal to p after the arc of its norm. */
export function geodesicExp(p, v, dst) {
    point2('geodesicExp', p, v, 'p', 'v');
    const r = result(dst, HOMVEC4, 'geodesicExp');
    wasm.orvik_geodesic_exp(A, B, OUT);
    return take4(r);
}

/** Returns the tangent at p toward q whose norm is geodesicDistance(p, q). */
export function geodesicLog(p, q, dst) {
    point2('geodesicLog', p, q, 'p', 'q');
    const r = result(dst, HOMVEC4, 'geodesicLog');
    wasm.orvik_geodesic_log(A, B, OUT);
    return take4(r);
}

/** Returns the Fubini–Study distance of p and q from the sine and cosine of their angle: accurate at every distance. */
export function geodesicDistance(p, q) {
    point2('geodesicDistance', p, q, 'p', 'q');
    return wasm.orvik_geodesic_distance(A, B);
}

/** Returns the distance on S³ of p/‖p‖ and q/‖q‖, in [0, π]. */
export function s3Distance(p, q) {
    point2('s3Distance', p, q, 'p', 'q');
    return wasm.orvik_s3_distance(A, B);
}

/** Returns the point at fraction t of the shorter geodesic of RP³ from p to q, as a unit vector. */
export function geodesicInterpolate(p, q, t, dst) {
    point2('geodesicInterpolate', p, q, 'p', 'q');
    number(t, 'geodesicInterpolate', 't');
    const r = result(dst, HOMVEC4, 'geodesicInterpolate');
    wasm.orvik_geodesic_interpolate(A, B, t, OUT);
    return take4(r);
}

/** Returns the rotation x ↦ l̂·x·r̂ of S³. */
export function pglFromQuaternions(l, r, dst) {
    point2('pglFromQuaternions', l, r, 'l', 'r');
    const out = result(dst, PGL4, 'pglFromQuaternions');
    wasm.orvik_pgl_from_quaternions(A, B, OUT);
    return take16(out);
}

/** Returns the quaternion pair (l, r) of the rotation m as a Float64Array(8), l then r. */
export function quaternionsOf(m, dst) {
    matrix1('quaternionsOf', m);
    const r = result(dst, STATE, 'quaternionsOf');
    wasm.orvik_quaternions_of(A, OUT);
    return take8(r);
}

/** Returns the rotation at fraction t between the rotations a and b. */
export function pglInterpolate(a, b, t, dst) {
    matrix2('pglInterpolate', a, b);
    number(t, 'pglInterpolate', 't');
    const r = result(dst, PGL4, 'pglInterpolate');
    wasm.orvik_pgl_interpolate(A, B, t, OUT);
    return take16(r);
}

/** Returns the rotation nearest to m. */
export function pglOrthonormalize(m, dst) {
    matrix1('pglOrthonormalize', m);
    const r = result(dst, PGL4, 'pglOrthonormalize');
    wasm.orvik_pgl_orthonormalize(A, OUT);
    return take16(r);
}

/** Returns the view rotation of a camera at eye looking along forward with up above. */
export function pglLookAt(eye, forward, up, dst) {
    point2('pglLookAt', eye, forward, 'eye', 'forward');
    doubles(up, HOMVEC4, 'pglLookAt', 'up');
    put4(C8, up);
    const r = result(dst, PGL4, 'pglLookAt');
    wasm.orvik_pgl_look_at(A, B, C, OUT);
    return take16(r);
}

/** Returns the state (q, v) after time t of the geodesic flow, in closed form. */
export function geodesicFlow(y, t, dst) {
    state1('geodesicFlow', y);
    number(t, 'geodesicFlow', 't');
    const r = result(dst, STATE, 'geodesicFlow');
    wasm.orvik_geodesic_flow(A, t, OUT);
    return take8(r);
}

/** Returns the library's own arc sine, the one its motions use: the same bits on every platform. */
export function portableAsin(x) {
    number(x, 'portableAsin', 'x');
    return wasm.orvik_portable_asin(x);
}
