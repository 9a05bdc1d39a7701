// The batches over typed arrays (4 numbers per point, 16 per matrix), the
// host steps of the compute shaders and the conversions to the GPU's layout.

import * as loader from './loader.js';
import { f32, f64 } from './loader.js';
import { ModuleFloat64Array, address, at } from './views.js';
import { doubles, floats, number, result, rows } from './checks.js';
import { matrix1, matrix2, point1, put16, put4, state1, take16, take8 } from './scratch.js';
import { overlaps, sameOrApart, staged, staged2 } from './memory.js';

// The loader's constants as this module's own (see loader.js).
const { A, A8, B, HOMVEC4, OUT, PGL4, STATE, wasm } = loader;

function pointBatch(fn, m, points, dst, entry) {
    doubles(m, PGL4, fn, 'm');
    const n = rows(points, Float64Array, HOMVEC4, fn, 'points');
    const out = dst === undefined ? new Float64Array(HOMVEC4 * n) : dst;
    const k = rows(out, Float64Array, HOMVEC4, fn, 'dst');
    put16(A8, m);
    const len = Math.min(n, k);
    staged(points, out, len * HOMVEC4, 8, (i, o) => entry(A, i, n, o, k));
    return out;
}

function distanceBatch(fn, positions, reference, dst, entry) {
    const n = rows(positions, Float64Array, HOMVEC4, fn, 'positions');
    doubles(reference, HOMVEC4, fn, 'reference');
    const out = dst === undefined ? new Float64Array(n) : dst;
    const k = rows(out, Float64Array, 1, fn, 'dst');
    put4(A8, reference);
    staged(positions, out, Math.min(n, k), 8, (i, o) => entry(i, n, A, o, k));
    return out;
}

/**
 * Writes output[i] = m.apply(input[i]), not dehomogenised, for i from 0 to
 * n − 1 in ascending order.
 */
export function applyBatch(m, points, dst) {
    return pointBatch('applyBatch', m, points, dst, wasm.orvik_apply_batch);
}

/**
 * Writes output[i] = m.apply(input[i]), not dehomogenised, for i from 0 to
 * n − 1 in ascending order, n being the smaller of the two lengths. Elements
 * of `output` from n on are left as they were.
 */
export function cpuPGLActionBatch(m, points, dst) {
    return pointBatch('cpuPGLActionBatch', m, points, dst, wasm.orvik_cpu_pgl_action_batch);
}

/**
 * Writes output[i] = fsDistance(positions[i], reference), in radians, for i
 * from 0 to n − 1 in ascending order. In metres: 2·R_meters·output[i].
 */
export function fsDistanceBatch(positions, reference, dst) {
    return distanceBatch('fsDistanceBatch', positions, reference, dst, wasm.orvik_fs_distance_batch);
}

/**
 * Writes output[i] = fsDistance(positions[i], reference), in radians, for i
 * from 0 to n − 1 in ascending order, n being the smaller of the two
 * lengths. A position or reference with norm below 1e-15 gives 0. Elements of
 * `output` from n on are left as they were. In metres: 2·R_meters·output[i]
 * (R_meters = 1000 × R_TOLMERA_KM for that world).
 */
export function cpuFSDistanceBatch(positions, reference, dst) {
    return distanceBatch('cpuFSDistanceBatch', positions, reference, dst, wasm.orvik_cpu_fs_distance_batch);
}

/** Runs a motion batch on two point arrays, n the smaller length. */
function pairBatch(fn, p, q, dst, width, call, nq = 'q') {
    const np = rows(p, Float64Array, HOMVEC4, fn, 'p');
    const nb = rows(q, Float64Array, HOMVEC4, fn, nq);
    const n = Math.min(np, nb);
    const out = dst === undefined ? new Float64Array(width * n) : dst;
    const k = rows(out, Float64Array, width, fn, 'dst');
    staged2(p, q, out, Math.min(n, k) * width, (pa, pb, o) => call(pa, np, pb, nb, o, k));
    return out;
}

/**
 * Writes output[i] = geodesicDistance(p[i], q[i]), in radians, for i from 0
 * to n − 1 in ascending order, n the smallest of the three lengths.
 *
 * Writes output[i] = geodesicDistance(positions[i], reference), in radians,
 * for i from 0 to n − 1 in ascending order: the accurate counterpart of
 * fsDistanceBatch. The reference is copied first.
 */
export function geodesicDistanceBatch(p, q, dst) {
    // A single point (4 numbers) is the one-against-many form.
    if (q instanceof Float64Array && q.length === HOMVEC4) {
        return distanceBatch('geodesicDistanceBatch', p, q, dst, wasm.orvik_geodesic_distance_to_one_batch);
    }
    return pairBatch('geodesicDistanceBatch', p, q, dst, 1, wasm.orvik_geodesic_distance_batch);
}

/**
 * Writes output[i] = geodesicLog(p[i], q[i]) for i from 0 to n − 1 in
 * ascending order, n the smallest of the three lengths.
 */
export function geodesicLogBatch(p, q, dst) {
    return pairBatch('geodesicLogBatch', p, q, dst, HOMVEC4, wasm.orvik_geodesic_log_batch);
}

/**
 * Writes output[i] = geodesicExp(p[i], v[i]) for i from 0 to n − 1 in
 * ascending order, n the smallest of the three lengths.
 */
export function geodesicExpBatch(p, v, dst) {
    return pairBatch('geodesicExpBatch', p, v, dst, HOMVEC4, wasm.orvik_geodesic_exp_batch, 'v');
}

/**
 * Writes output[i] = geodesicInterpolate(p[i], q[i], t) for i from 0 to
 * n − 1 in ascending order, n the smallest of the three lengths: every pair
 * at the same fraction t, as an animation step moves a crowd.
 */
export function geodesicInterpolateBatch(p, q, t, dst) {
    number(t, 'geodesicInterpolateBatch', 't');
    return pairBatch('geodesicInterpolateBatch', p, q, dst, HOMVEC4,
        (pa, np, pb, nb, o, k) => wasm.orvik_geodesic_interpolate_batch(pa, np, pb, nb, t, o, k));
}

/**
 * Writes output[i] = matrices[i].det() for i from 0 to n − 1 in ascending
 * order: for a scene's worth of matrices, lanes across matrices instead of
 * one call per determinant.
 */
export function detBatch(matrices, dst) {
    const n = rows(matrices, Float64Array, PGL4, 'detBatch', 'matrices');
    const out = dst === undefined ? new Float64Array(n) : dst;
    const k = rows(out, Float64Array, 1, 'detBatch', 'dst');
    // Both from alloc(), the common case of a batch called often: no lookup
    // and no closure.
    if (matrices instanceof ModuleFloat64Array && out instanceof ModuleFloat64Array) {
        wasm.orvik_det_batch(at(matrices), n, at(out), k);
        return out;
    }
    staged(matrices, out, Math.min(n, k), 8, (i, o) => wasm.orvik_det_batch(i, n, o, k));
    return out;
}

/**
 * Writes output[i] = PGL4::mul(a[i], b[i]), which applies b[i] first, for i
 * from 0 to n − 1 in ascending order, n the smallest of the three lengths:
 * each product the vector form of `mul`, inline, with its bits. Any overlap
 * of the views runs as fast as separate ones.
 *
 * Writes output[i] = PGL4::mul(parent, children[i]) for i from 0 to n − 1 in
 * ascending order: one parent's transformation composed with each child's
 * local one, as a scene graph does, with the bits of `mul`. The parent is
 * copied first, so an output over it does not change it halfway.
 */
export function mulBatch(a, b, dst) {
    const na = rows(a, Float64Array, PGL4, 'mulBatch', 'a');
    const nb = rows(b, Float64Array, PGL4, 'mulBatch', 'b');
    const n = na === 1 ? nb : Math.min(na, nb);
    const out = dst === undefined ? new Float64Array(PGL4 * n) : dst;
    const k = rows(out, Float64Array, PGL4, 'mulBatch', 'dst');
    const len = Math.min(n, k) * PGL4;
    if (na === 1) {
        // The parent is copied first, as the library copies it, so that a
        // destination over it does not change it halfway.
        const at = address(a);
        if (at === null) put16(A8, a);
        else f64.copyWithin(A8, at >> 3, (at >> 3) + PGL4);
        staged(b, out, len, 8, (i, o) => wasm.orvik_mul_parent_batch(A, i, nb, o, k));
    } else {
        staged2(a, b, out, len, (pa, pb, o) => wasm.orvik_mul_batch(pa, na, pb, nb, o, k));
    }
    return out;
}

/**
 * Returns one classical Runge–Kutta step of length dt of the geodesic flow
 * dq/dt = v, dv/dt = −‖v‖²·q, in the order of geodesic_rk4_step: with
 * rhs(q, v) = (v, (−‖v‖²)·q), ‖v‖² = ((vx² + vy²) + vz²) + vw², and sums and
 * scalings member by member, k1 = rhs(y), k2 = rhs(y + k1·(0.5·dt)),
 * k3 = rhs(y + k2·(0.5·dt)), k4 = rhs(y + k3·dt), and the result
 * y + ((k1 + k2·2) + (k3·2 + k4))·(dt/6), each factor formed once before it
 * scales the eight members. Nothing is renormalised: the step's error shows
 * against orvik_kernel::geodesicFlow, the exact solution. NaN spreads.
 */
export function cpuGeodesicRk4Step(y, dt, dst) {
    state1('cpuGeodesicRk4Step', y);
    number(dt, 'cpuGeodesicRk4Step', 'dt');
    const r = result(dst, STATE, 'cpuGeodesicRk4Step');
    wasm.orvik_cpu_geodesic_rk4_step(A, dt, OUT);
    return take8(r);
}

/**
 * Returns one purification step 3·P² − 2·P³ of idempotent_newton_step:
 * P² = mul(P, P), P³ = mul(P², P) (P² on the left), then entry by entry
 * (3·P²[k]) − (2·P³[k]). A projector (P² = P) is a fixed point; each
 * eigenvalue λ moves to 3λ² − 2λ³.
 */
export function cpuIdempotentNewtonStep(p, dst) {
    matrix1('cpuIdempotentNewtonStep', p, 'p');
    const r = result(dst, PGL4, 'cpuIdempotentNewtonStep');
    wasm.orvik_cpu_idempotent_newton_step(A, OUT);
    return take16(r);
}

/**
 * Writes output[i] = cpuGeodesicRk4Step(input[i], dt) for i from 0 to n − 1
 * in ascending order, n being the smaller of the two lengths. Elements of
 * `output` from n on are left as they were.
 */
export function cpuGeodesicRk4Batch(dt, states, dst) {
    number(dt, 'cpuGeodesicRk4Batch', 'dt');
    const n = rows(states, Float64Array, STATE, 'cpuGeodesicRk4Batch', 'states');
    const out = dst === undefined ? new Float64Array(STATE * n) : dst;
    const k = rows(out, Float64Array, STATE, 'cpuGeodesicRk4Batch', 'dst');
    sameOrApart(states, out, 'cpuGeodesicRk4Batch');
    staged(states, out, Math.min(n, k) * STATE, 8, (i, o) => wasm.orvik_cpu_geodesic_rk4_batch(dt, i, n, o, k));
    return out;
}

/**
 * Writes output[i] = cpuIdempotentNewtonStep(input[i]) for i from 0 to
 * n − 1 in ascending order, n being the smaller of the two lengths: the
 * shader's matrices as PGL4 values instead of 16 floats each. Elements of
 * `output` from n on are left as they were.
 */
export function cpuIdempotentNewtonBatch(matrices, dst) {
    const n = rows(matrices, Float64Array, PGL4, 'cpuIdempotentNewtonBatch', 'matrices');
    const out = dst === undefined ? new Float64Array(PGL4 * n) : dst;
    const k = rows(out, Float64Array, PGL4, 'cpuIdempotentNewtonBatch', 'dst');
    sameOrApart(matrices, out, 'cpuIdempotentNewtonBatch');
    staged(matrices, out, Math.min(n, k) * PGL4, 8, (i, o) => wasm.orvik_cpu_idempotent_newton_batch(i, n, o, k));
    return out;
}

/**
 * Converts points[i] into output[i] with `homVec4ToGpu` for i from 0 to
 * n − 1 in ascending order, n being the smaller of the two lengths. Elements
 * of `output` from n on are left as they were; points from n on are ignored.
 * Views that overlap keep this order element by element: point i is read
 * whole before output[i] is written, so an output that begins where the
 * points begin receives every conversion (an element is half a point), while
 * an output further on may overwrite points not yet read.
 *
 * A `dst` that shares memory with the input is a TypeError: the float32 elements are half the size of the doubles, and a Float32Array over the input's own memory serves no caller.
 */
export function batchToGpu(points, dst) {
    const n = rows(points, Float64Array, HOMVEC4, 'batchToGpu', 'points');
    const out = dst === undefined ? new Float32Array(HOMVEC4 * n) : dst;
    const k = rows(out, Float32Array, HOMVEC4, 'batchToGpu', 'dst');
    // The elements differ in size: over the points, the library's ascending
    // order gives the conversions only for an output that starts where they
    // do, and a Float32Array view of the same memory is no use to a caller.
    if (overlaps(points, out)) throw new TypeError('batchToGpu: dst overlaps points; pass separate arrays');
    staged(points, out, Math.min(n, k) * HOMVEC4, 16, (i, o) => wasm.orvik_batch_to_gpu(i, n, o, k));
    return out;
}

/**
 * Returns the point with each coordinate converted to f32, rounded to
 * nearest with ties to even. Magnitudes above the largest f32 become an
 * infinity of the same sign, magnitudes below the smallest subnormal a zero
 * of the same sign, and NaN stays NaN.
 */
export function homVec4ToGpu(p, dst) {
    point1('homVec4ToGpu', p);
    const r = dst === undefined ? new Float32Array(HOMVEC4) : (floats(dst, HOMVEC4, 'homVec4ToGpu', 'dst'), dst);
    wasm.orvik_hom_vec4_to_gpu(A, OUT);
    r.set(f32.subarray(OUT >> 2, (OUT >> 2) + HOMVEC4));
    return r;
}

/**
 * Returns the matrix with element k of `m.data` converted to f32 as element
 * k of the result, for k = 0..15: no transposition, no scaling. Rounding as
 * in `homVec4ToGpu`.
 */
export function pgl4ToGpu(m, dst) {
    matrix1('pgl4ToGpu', m);
    const r = dst === undefined ? new Float32Array(PGL4) : (floats(dst, PGL4, 'pgl4ToGpu', 'dst'), dst);
    wasm.orvik_pgl4_to_gpu(A, OUT);
    r.set(f32.subarray(OUT >> 2, (OUT >> 2) + PGL4));
    return r;
}

/**
 * Returns view · model (PGL4::mul, its bits) with each entry converted to
 * f32 once, as pgl4ToGpu converts: the model-view of an object for the
 * `s3_object_vertex` shader.
 *
 * The 16 floats are returned as a new Float32Array(16) (or in `dst`).
 */
export function modelViewToGpu(view, model, dst) {
    matrix2('modelViewToGpu', view, model, 'view', 'model');
    const r = dst === undefined ? new Float32Array(PGL4) : (floats(dst, PGL4, 'modelViewToGpu', 'dst'), dst);
    wasm.orvik_model_view_to_gpu(A, B, OUT);
    r.set(f32.subarray(OUT >> 2, (OUT >> 2) + PGL4));
    return r;
}

/**
 * Writes output[i] = modelViewToGpu(view, models[i]) for i from 0 to n − 1
 * in ascending order, n being the smaller of the two lengths, bit for bit;
 * elements of `output` from n on are left as they were. The view is copied
 * first, and each model is read whole before its result is written, so
 * views over the same storage give the one-by-one loop's results.
 *
 * A `dst` that shares memory with the input is a TypeError: the float32 elements are half the size of the doubles, and a Float32Array over the input's own memory serves no caller.
 */
export function modelViewBatchToGpu(view, models, dst) {
    const fn = 'modelViewBatchToGpu';
    doubles(view, PGL4, fn, 'view');
    const n = rows(models, Float64Array, PGL4, fn, 'models');
    const out = dst === undefined ? new Float32Array(PGL4 * n) : dst;
    const k = rows(out, Float32Array, PGL4, fn, 'dst');
    if (overlaps(models, out)) throw new TypeError(`${fn}: dst overlaps models; pass separate arrays`);
    put16(A8, view);
    staged(models, out, Math.min(n, k) * PGL4, 16, (i, o) => wasm.orvik_model_view_batch_to_gpu(A, i, n, o, k));
    return out;
}

/**
 * Writes output[i] = homVec4ToGpu(frameᵀ · world[i]) for i from 0 to n − 1
 * in ascending order, n being the smaller of the two lengths:
 * frame.transpose().apply(world[i]) in double (its sums, its bits), rounded
 * once to f32. For an isometry made by pglFrameAt that is the point in the
 * frame's own coordinates, so a mesh authored in world coordinates reaches
 * the GPU near the pole, where f32 keeps its detail. Any other matrix is
 * taken as it is: the result is frameᵀ · p regardless, not the inverse's
 * image. Elements of `output` from n on are left as they were; the frame is
 * copied first, and each point is read whole before its result is written,
 * so views over the same storage give the one-by-one loop's results.
 *
 * A `dst` that shares memory with the input is a TypeError: the float32 elements are half the size of the doubles, and a Float32Array over the input's own memory serves no caller.
 */
export function pointsToLocalGpu(frame, world, dst) {
    const fn = 'pointsToLocalGpu';
    doubles(frame, PGL4, fn, 'frame');
    const n = rows(world, Float64Array, HOMVEC4, fn, 'world');
    const out = dst === undefined ? new Float32Array(HOMVEC4 * n) : dst;
    const k = rows(out, Float32Array, HOMVEC4, fn, 'dst');
    if (overlaps(world, out)) throw new TypeError(`${fn}: dst overlaps world; pass separate arrays`);
    put16(A8, frame);
    staged(world, out, Math.min(n, k) * HOMVEC4, 16, (i, o) => wasm.orvik_points_to_local_gpu(A, i, n, o, k));
    return out;
}
