// The batches over typed arrays (4 numbers per point, 16 per matrix), the
// host steps of the compute shaders and the conversions to the GPU's layout.

import * as loader from './loader.js';
import { f32, f64 } from './loader.js';
import { ModuleFloat64Array, address, at } from './views.js';
import { doubles, floats, number, result, rows } from './checks.js';
import { matrix1, point1, put16, put4, state1, take16, take8 } from './scratch.js';
import { overlaps, sameOrApart, staged, staged2 } from './memory.js';

// The loader's constants as this module's own (see loader.js).
const { A, A8, HOMVEC4, OUT, PGL4, STATE, wasm } = loader;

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

/** Writes dst[i] = apply(m, points[i]) for every point; points and dst hold 4 numbers per point. */
export function applyBatch(m, points, dst) {
    return pointBatch('applyBatch', m, points, dst, wasm.orvik_apply_batch);
}

/** The host equivalent of the pgl_action_batch shader: applyBatch in double precision. */
export function cpuPGLActionBatch(m, points, dst) {
    return pointBatch('cpuPGLActionBatch', m, points, dst, wasm.orvik_cpu_pgl_action_batch);
}

/** Writes dst[i] = fsDistance(positions[i], reference) for every position. */
export function fsDistanceBatch(positions, reference, dst) {
    return distanceBatch('fsDistanceBatch', positions, reference, dst, wasm.orvik_fs_distance_batch);
}

/** The host equivalent of the fs_distance_batch shader: fsDistanceBatch in double precision. */
export function cpuFSDistanceBatch(positions, reference, dst) {
    return distanceBatch('cpuFSDistanceBatch', positions, reference, dst, wasm.orvik_cpu_fs_distance_batch);
}

/** Writes dst[i] = det(matrices[i]) for every matrix; matrices holds 16 numbers per matrix. */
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
 * Writes dst[i] = mul(a[i], b[i]) for every pair, or, when `a` is one matrix,
 * dst[i] = mul(a, b[i]) for every matrix of b (a parent composed with each
 * child); 16 numbers per matrix. The views may overlap in any way.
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

/** One classical Runge–Kutta step of length dt of the geodesic flow, in the order of the geodesic_rk4_step shader. */
export function cpuGeodesicRk4Step(y, dt, dst) {
    state1('cpuGeodesicRk4Step', y);
    number(dt, 'cpuGeodesicRk4Step', 'dt');
    const r = result(dst, STATE, 'cpuGeodesicRk4Step');
    wasm.orvik_cpu_geodesic_rk4_step(A, dt, OUT);
    return take8(r);
}

/** One purification step 3·P² − 2·P³, in the order of the idempotent_newton_step shader. */
export function cpuIdempotentNewtonStep(p, dst) {
    matrix1('cpuIdempotentNewtonStep', p, 'p');
    const r = result(dst, PGL4, 'cpuIdempotentNewtonStep');
    wasm.orvik_cpu_idempotent_newton_step(A, OUT);
    return take16(r);
}

/** Writes dst[i] = cpuGeodesicRk4Step(states[i], dt) for every state; 8 numbers per state (q, v). */
export function cpuGeodesicRk4Batch(dt, states, dst) {
    number(dt, 'cpuGeodesicRk4Batch', 'dt');
    const n = rows(states, Float64Array, STATE, 'cpuGeodesicRk4Batch', 'states');
    const out = dst === undefined ? new Float64Array(STATE * n) : dst;
    const k = rows(out, Float64Array, STATE, 'cpuGeodesicRk4Batch', 'dst');
    sameOrApart(states, out, 'cpuGeodesicRk4Batch');
    staged(states, out, Math.min(n, k) * STATE, 8, (i, o) => wasm.orvik_cpu_geodesic_rk4_batch(dt, i, n, o, k));
    return out;
}

/** Writes dst[i] = cpuIdempotentNewtonStep(matrices[i]) for every matrix; 16 numbers per matrix. */
export function cpuIdempotentNewtonBatch(matrices, dst) {
    const n = rows(matrices, Float64Array, PGL4, 'cpuIdempotentNewtonBatch', 'matrices');
    const out = dst === undefined ? new Float64Array(PGL4 * n) : dst;
    const k = rows(out, Float64Array, PGL4, 'cpuIdempotentNewtonBatch', 'dst');
    sameOrApart(matrices, out, 'cpuIdempotentNewtonBatch');
    staged(matrices, out, Math.min(n, k) * PGL4, 8, (i, o) => wasm.orvik_cpu_idempotent_newton_batch(i, n, o, k));
    return out;
}

/** Converts points to the GPU's f32 layout (4 floats per point, rounded to nearest), into a Float32Array. */
export function batchToGpu(points, dst) {
    const n = rows(points, Float64Array, HOMVEC4, 'batchToGpu', 'points');
    const out = dst === undefined ? new Float32Array(HOMVEC4 * n) : dst;
    const k = rows(out, Float32Array, HOMVEC4, 'batchToGpu', 'dst');
    // The elements differ in size, so a row would be read after it was
    // written: the library gives no result for a conversion into its input.
    if (overlaps(points, out)) throw new TypeError('batchToGpu: dst overlaps points; pass separate arrays');
    staged(points, out, Math.min(n, k) * HOMVEC4, 16, (i, o) => wasm.orvik_batch_to_gpu(i, n, o, k));
    return out;
}

/** Returns the point in the GPU's f32 layout. */
export function homVec4ToGpu(p, dst) {
    point1('homVec4ToGpu', p);
    const r = dst === undefined ? new Float32Array(HOMVEC4) : (floats(dst, HOMVEC4, 'homVec4ToGpu', 'dst'), dst);
    wasm.orvik_hom_vec4_to_gpu(A, OUT);
    r.set(f32.subarray(OUT >> 2, (OUT >> 2) + HOMVEC4));
    return r;
}

/** Returns the matrix in the GPU's f32 layout, element k to element k. */
export function pgl4ToGpu(m, dst) {
    matrix1('pgl4ToGpu', m);
    const r = dst === undefined ? new Float32Array(PGL4) : (floats(dst, PGL4, 'pgl4ToGpu', 'dst'), dst);
    wasm.orvik_pgl4_to_gpu(A, OUT);
    r.set(f32.subarray(OUT >> 2, (OUT >> 2) + PGL4));
    return r;
}
