// The host camera vertex: what the s3_camera_vertex shader computes, for one
// point or as records laid out as the C++ CameraVertex.

import * as loader from './loader.js';
import { f64, heap, u8 } from './loader.js';
import { address } from './views.js';
import { describe, doubles, indexError, rows } from './checks.js';
import { matrix2, put16, put4 } from './scratch.js';
import { overlaps, staged } from './memory.js';

// The loader's constants as this module's own (see loader.js).
const { A, A8, B, B8, C, C8, HOMVEC4, OUT, OUT8, PGL4, wasm } = loader;

// The host camera vertex, laid out as the C++ CameraVertex: its sizes and
// offsets in bytes, read from the module.
const CV = new Uint32Array(heap, wasm.orvik_camera_vertex_layout(), 5);
/** The layout of one camera vertex record in bytes: size, alignment and the offset of each field; the bytes after `card` are padding. */
export const CAMERA_VERTEX_LAYOUT = Object.freeze({
    size: CV[0], align: CV[1], clip_position: CV[2], eye_position: CV[3], card: CV[4],
});
/** Numbers of a Float64Array per camera vertex record. */
const CV_DOUBLES = CAMERA_VERTEX_LAYOUT.size / 8;

/** Reads the record at byte `at` of the module into `r` ({ clip_position, eye_position, card }). */
function readCameraVertex(r, from, at) {
    const d = at >> 3;
    const c = d + (CAMERA_VERTEX_LAYOUT.clip_position >> 3);
    const e = d + (CAMERA_VERTEX_LAYOUT.eye_position >> 3);
    r.clip_position[0] = from[c]; r.clip_position[1] = from[c + 1]; r.clip_position[2] = from[c + 2]; r.clip_position[3] = from[c + 3];
    r.eye_position[0] = from[e]; r.eye_position[1] = from[e + 1]; r.eye_position[2] = from[e + 2]; r.eye_position[3] = from[e + 3];
    return r;
}

function cameraVertexResult(dst, fn) {
    if (dst === undefined) return { clip_position: new Float64Array(HOMVEC4), eye_position: new Float64Array(HOMVEC4), card: 0 };
    if (dst === null || typeof dst !== 'object') throw new TypeError(`${fn}: dst must be a CameraVertex, not ${describe(dst)}`);
    doubles(dst.clip_position, HOMVEC4, fn, 'dst.clip_position');
    doubles(dst.eye_position, HOMVEC4, fn, 'dst.eye_position');
    return dst;
}

/**
 * Returns what s3_camera_vertex computes for `position`, in double
 * precision: eye = view.apply(position), clip = projection.apply(eye) (two
 * products, in this order, not one with the product of the matrices), and
 * the chart of eye's largest coordinate (ties to W, then X, then Y). The
 * shader's odd instances are cpuS3CameraVertex(view, projection, −p). An
 * all-zero position gives zero clip and eye positions and chart UW; the
 * GPU draws nothing for it (clip w = 0).
 */
export function cpuS3CameraVertex(view, projection, position, dst) {
    matrix2('cpuS3CameraVertex', view, projection, 'view', 'projection');
    doubles(position, HOMVEC4, 'cpuS3CameraVertex', 'position');
    const r = cameraVertexResult(dst, 'cpuS3CameraVertex');
    put4(C8, position);
    wasm.orvik_cpu_s3_camera_vertex(A, B, C, OUT);
    readCameraVertex(r, f64, OUT);
    r.card = u8[OUT + CAMERA_VERTEX_LAYOUT.card];
    return r;
}

/**
 * Writes output[i] = cpuS3CameraVertex(view, projection, input[i]) for i
 * from 0 to n − 1 in ascending order, n being the smaller of the two
 * lengths. Elements of `output` from n on are left as they were.
 */
export function cpuS3CameraVertexBatch(view, projection, points, dst) {
    const fn = 'cpuS3CameraVertexBatch';
    doubles(view, PGL4, fn, 'view');
    doubles(projection, PGL4, fn, 'projection');
    const n = rows(points, Float64Array, HOMVEC4, fn, 'points');
    const out = dst === undefined ? new Float64Array(CV_DOUBLES * n) : dst;
    const k = rows(out, Float64Array, CV_DOUBLES, fn, 'dst');
    // A record is larger than a point, so it would be written over points
    // not yet read: the library gives no result for such views.
    if (overlaps(points, out)) throw new TypeError(`${fn}: dst overlaps points; pass separate arrays`);
    put16(A8, view);
    put16(B8, projection);
    staged(points, out, Math.min(n, k) * CV_DOUBLES, CAMERA_VERTEX_LAYOUT.align,
        (i, o) => wasm.orvik_cpu_s3_camera_vertex_batch(A, B, i, n, o, k));
    return out;
}

/** Returns record i of a cpuS3CameraVertexBatch result as { clip_position, eye_position, card }, or in `dst`. */
export function cameraVertexAt(records, i, dst) {
    const fn = 'cameraVertexAt';
    const n = rows(records, Float64Array, CV_DOUBLES, fn, 'records');
    const bad = indexError(i, fn);
    if (bad) throw bad;
    if (i >= n) throw new RangeError(`${fn}: record ${i} is outside 0..${n - 1}`);
    const r = cameraVertexResult(dst, fn);
    const at = address(records);
    const view = at === null ? records : f64;
    const base = at === null ? 0 : at;
    readCameraVertex(r, view, base + i * CAMERA_VERTEX_LAYOUT.size);
    const bytes = at === null ? new Uint8Array(records.buffer, records.byteOffset) : u8;
    r.card = bytes[base + i * CAMERA_VERTEX_LAYOUT.size + CAMERA_VERTEX_LAYOUT.card];
    return r;
}

/**
 * Returns what s3_object_vertex computes for `position`, a vertex in its
 * object's frame, in double precision: eye = PGL4::mul(view, model).apply(
 * position), the model-view as modelViewToGpu forms it before its one
 * rounding, then clip = projection.apply(eye) and the chart of eye's
 * largest coordinate, as cpuS3CameraVertex(view · model, projection,
 * position). This is the picture the shader's f32 approaches: the shader
 * draws with the model-view and the vertex rounded to f32 and its own f32
 * products; the odd instances are cpuS3ObjectVertex(view, model,
 * projection, −p).
 */
export function cpuS3ObjectVertex(view, model, projection, position, dst) {
    const fn = 'cpuS3ObjectVertex';
    matrix2(fn, view, model, 'view', 'model');
    doubles(projection, PGL4, fn, 'projection');
    doubles(position, HOMVEC4, fn, 'position');
    const r = cameraVertexResult(dst, fn);
    put16(C8, projection);
    put4(OUT8, position);
    wasm.orvik_cpu_s3_object_vertex(A, B, C, OUT, OUT);
    readCameraVertex(r, f64, OUT);
    r.card = u8[OUT + CAMERA_VERTEX_LAYOUT.card];
    return r;
}
