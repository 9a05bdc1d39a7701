//! build.sh writes orvik.d.ts from this file (without these //! lines), with
//! the names of the WGSL texts and pipelines read from the built module's
//! catalogue in place of the @…@ marks, so that a new text or pipeline of
//! the library appears in the types without an edit here.
// Types of the orvik package. The module is ready when its import resolves
// (it loads its WebAssembly with top-level await); nothing needs awaiting.
//
// Points are Float64Array(4): (x, y, z, w), w the homogeneous coordinate.
// Matrices are Float64Array(16) in column order: entry (row, col) at index
// col·4 + row, as the C++ PGL4 stores it; a translation sits in 12, 13, 14.
// Every function that returns an array takes an optional destination as its
// last argument, writes it and returns it; without one it returns a new array.
// A wrong array type or length is a TypeError, raised before any computation.

/** A homogeneous point of RP³: Float64Array(4), (x, y, z, w). Any four numbers are a valid value. */
export type HomVec4 = Float64Array;
/** A projective transformation: Float64Array(16), entry (row, col) at index col·4 + row (column order). */
export type PGL4 = Float64Array;

/** Magnitude of w below which a point is taken to lie at infinity; the library's customary tolerance. */
export const W_EPS: number;
/** Radius of the world sphere in kilometres; pass 1000 × R_TOLMERA_KM as `RMeters`. */
export const R_TOLMERA_KM: number;
/** Whether acos, cos, sin and pow are the library's own portable functions (always true in this package), so that results match the native library to the bit. */
export const portableMath: boolean;

/** The four affine charts; each holds the points whose named coordinate is nonzero. */
export const AffineCard: Readonly<{ UW: 0; UX: 1; UY: 2; UZ: 3 }>;
/** One of the values of AffineCard. */
export type AffineCard = 0 | 1 | 2 | 3;

// ---------------------------------------------------------------- points and the metric

/** Returns the point (x, y, z, w), stored unchanged. */
export function homVec4(x: number, y: number, z: number, w: number, dst?: HomVec4): HomVec4;
/** Returns the point (x, y, z, 1) of the ordinary chart. */
export function fromCartesian(x: number, y: number, z: number, dst?: HomVec4): HomVec4;
/** Returns coordinate `i` of `p`; an index past 3 is a RangeError with the library's report. */
export function homVec4Get(p: HomVec4, i: number): number;
/** Sets coordinate `i` of `p` and returns `p`; an index past 3 is a RangeError with the library's report. */
export function homVec4Set(p: HomVec4, i: number, value: number): HomVec4;
/** Returns the Fubini–Study distance between a and b in radians, in [0, π/2]; 0 when either has norm below 1e-15. */
export function fsDistance(a: HomVec4, b: HomVec4): number;
/** Returns the w that puts a point at world distance `sMeters` on a sphere of radius `RMeters`. */
export function wFromDistance(sMeters: number, RMeters: number): number;
/** Returns the world distance in metres for `W` on a sphere of radius `RMeters`; the inverse of wFromDistance. */
export function sFromW(W: number, RMeters: number): number;
/** Returns the Euclidean norm of all four coordinates, without rescaling. */
export function norm(p: HomVec4): number;
/** Returns p divided by its norm (same sign), or (0, 0, 0, 1) when the norm is below 1e-15. */
export function normalize(p: HomVec4, dst?: HomVec4): HomVec4;
/** Returns the dot product in R⁴, each product rounded and the sum formed left to right. */
export function dot(a: HomVec4, b: HomVec4): number;
/** Returns (x/w, y/w, z/w); for |w| < W_EPS the unit direction (x, y, z)/‖p‖, or (0, 0, 0) when ‖p‖ < 1e-15. */
export function cartesian3(p: HomVec4, dst?: Float64Array): Float64Array;
/** Returns whether a and b name the same projective point: |a·b| / (‖a‖·‖b‖) > 1 − tol. */
export function isSamePoint(a: HomVec4, b: HomVec4, tol: number): boolean;
/** Returns isSamePoint(−b, tol), which equals isSamePoint(b, tol): the comparison ignores sign. */
export function isAntipodalTo(a: HomVec4, b: HomVec4, tol: number): boolean;
/** Returns the chart of the coordinate with the largest magnitude; ties go to the earlier of W, X, Y, Z. */
export function pickBestCard(p: HomVec4): AffineCard;

// ---------------------------------------------------------------- transformations

/** Returns the identity matrix. */
export function identity(dst?: PGL4): PGL4;
/** Returns entry (row, col) of m; an index past 3 is a RangeError with the library's report. */
export function pgl4Get(m: PGL4, row: number, col: number): number;
/** Sets entry (row, col) of m and returns m; an index past 3 is a RangeError with the library's report. */
export function pgl4Set(m: PGL4, row: number, col: number, value: number): PGL4;
/** Returns the product a·b: b applied first, then a. `dst` may be a or b. */
export function mul(a: PGL4, b: PGL4, dst?: PGL4): PGL4;
/** Returns m·v, not dehomogenised. */
export function apply(m: PGL4, v: HomVec4, dst?: HomVec4): HomVec4;
/** Returns the transpose of m. */
export function transpose(m: PGL4, dst?: PGL4): PGL4;
/** Returns whether inverseResidual(m, x) < tol, strictly; false when the residual or tol is NaN: the check to make on what inverse and affineInverse return. */
export function inverseResidualBelow(m: PGL4, x: PGL4, tol: number): boolean;
/** Returns whether all four coordinates of a point are finite (false for any NaN or ±∞). */
export function isFinite(p: HomVec4): boolean;
/** Returns whether all 16 entries of a matrix are finite, as a check on affineInverse, pglPerspective and the motions, which give NaN for input they cannot serve. */
export function isFinite(m: PGL4): boolean;
/** Returns the determinant of m. */
export function det(m: PGL4): number;
/** Returns m scaled to determinant ±1 (the same projective map). */
export function normalizeDet(m: PGL4, dst?: PGL4): PGL4;
/** Returns the inverse of m by Newton–Schulz iteration, stopping at residual `delta` or after `maxIter` steps (an integer in [0, 2³² − 1]). */
export function inverse(m: PGL4, delta: number, maxIter: number, dst?: PGL4): PGL4;
/** Returns the residual of x as an inverse of m, as `inverse` tests it; NaN when any entry of m·x is NaN. */
export function inverseResidual(m: PGL4, x: PGL4): number;
/** Returns the inverse of an affine m in closed form: finite in all 16 entries, or NaN in all 16 when singular. */
export function affineInverse(m: PGL4, dst?: PGL4): PGL4;
/** Returns the translation by (tx, ty, tz). */
export function pglTranslate(tx: number, ty: number, tz: number, dst?: PGL4): PGL4;
/** Returns the scaling by (sx, sy, sz). */
export function pglScale(sx: number, sy: number, sz: number, dst?: PGL4): PGL4;
/** Returns the rotation by `angle` radians about the z axis. */
export function pglRotateZ(angle: number, dst?: PGL4): PGL4;
/** Returns the rotation by `angle` radians in the xy plane. */
export function pglRotateXY(angle: number, dst?: PGL4): PGL4;
/** Returns the rotation by `angle` radians in the xz plane. */
export function pglRotateXZ(angle: number, dst?: PGL4): PGL4;
/** Returns the rotation by `angle` radians in the yz plane. */
export function pglRotateYZ(angle: number, dst?: PGL4): PGL4;
/** Returns the rotation by `angle` radians in the xw plane. */
export function pglRotateXW(angle: number, dst?: PGL4): PGL4;
/** Returns the rotation by `angle` radians in the yw plane. */
export function pglRotateYW(angle: number, dst?: PGL4): PGL4;
/** Returns the rotation by `angle` radians in the zw plane. */
export function pglRotateZW(angle: number, dst?: PGL4): PGL4;
/** Returns the perspective projection with vertical field of view `fovy` (radians), `aspect` and the two clip planes. */
export function pglPerspective(fovy: number, aspect: number, zNear: number, zFar: number, dst?: PGL4): PGL4;
/** Returns the resonance J = a − aᵀ (no factor ½). */
export function computeResonance(a: PGL4, dst?: PGL4): PGL4;
/** Returns the regularised projector onto the null space of jc: I − jcᵀ·inverse(jc·jcᵀ + delta·I)·jc, about 2·delta·(jcᵀ·jc)⁻¹ for an invertible jc. */
export function computeProjector(jc: PGL4, delta: number, dst?: PGL4): PGL4;
/** Returns x·y + epsilon·(x ∘ y), ∘ the entry-wise product. */
export function deformedTensorProduct(x: PGL4, y: PGL4, epsilon: number, dst?: PGL4): PGL4;

// ---------------------------------------------------------------- motions of S³
//
// Points are projective (p and −p are one point, any nonzero length); each
// operation normalises its points first. Angles are radians on the unit
// sphere; a world distance s on a world of radius R is the angle s / (2·R).
// Degenerate input (a norm below 1e-15 or not finite, a direction parallel to
// the point, a non-finite angle) gives NaN in every coordinate or entry,
// which isFinite() tells. The inverse of every rotation returned here is its
// transpose, exactly.

/** A unit quaternion pair (l, r) naming the rotation x ↦ l·x·r of S³: Float64Array(8), l at 0–3, r at 4–7, each (x, y, z, w) = w + x·i + y·j + z·k. */
export type QuaternionPair = Float64Array;
/** A state of the geodesic flow on S³: Float64Array(8), the position q at 0–3 and the velocity v at 4–7 (its norm the angular speed). */
export type GeodesicState = Float64Array;

/** Returns the rotation of S³ that moves p by `angle` radians along its geodesic toward v (its part orthogonal to p) and fixes the orthogonal plane; a camera moves forward by composing with it. */
export function pglGeodesicTranslate(p: HomVec4, v: HomVec4, angle: number, dst?: PGL4): PGL4;
/** Returns pglGeodesicTranslate(p, v, sMeters / (2·RMeters)): the move by sMeters along a world of radius RMeters. */
export function pglGeodesicTranslateMeters(p: HomVec4, v: HomVec4, sMeters: number, RMeters: number, dst?: PGL4): PGL4;
/** Returns the unit point reached from p along v's part orthogonal to p after the arc of that part's norm; p normalised when that part is zero. */
export function geodesicExp(p: HomVec4, v: HomVec4, dst?: HomVec4): HomVec4;
/** Returns the tangent at p/‖p‖ toward q (taken on p's side) whose norm is geodesicDistance(p, q); the zero vector for the same point. */
export function geodesicLog(p: HomVec4, q: HomVec4, dst?: HomVec4): HomVec4;
/** Returns the Fubini–Study distance in [0, π/2] from the sine and cosine of the angle: a few ulp at every distance, 0 only for the same point, NaN (not 0, unlike fsDistance) for a degenerate point. Use it at short range. */
export function geodesicDistance(p: HomVec4, q: HomVec4): number;
/** Returns the distance on S³ between p/‖p‖ and q/‖q‖ in [0, π], without identifying a vector with its antipode. */
export function s3Distance(p: HomVec4, q: HomVec4): number;
/** Returns the point at fraction t of the shorter geodesic of RP³ from p to q as a unit vector; t = 0 and t = 1 give p/‖p‖ and q/‖q‖ (on p's side) bit for bit, t outside [0, 1] extrapolates. */
export function geodesicInterpolate(p: HomVec4, q: HomVec4, t: number, dst?: HomVec4): HomVec4;
/** Returns the rotation x ↦ l̂·x·r̂ of S³ (determinant +1), l and r normalised first. */
export function pglFromQuaternions(l: HomVec4, r: HomVec4, dst?: PGL4): PGL4;
/** Returns the unit quaternions (l, r) of a rotation m (l's largest coordinate positive), or NaN in all eight for anything else. */
export function quaternionsOf(m: PGL4, dst?: QuaternionPair): QuaternionPair;
/** Returns the rotation at fraction t between the rotations a and b at constant speed; t = 0 gives a and t = 1 gives ±b bit for bit. */
export function pglInterpolate(a: PGL4, b: PGL4, t: number, dst?: PGL4): PGL4;
/** Returns the rotation nearest to m (its polar factor, determinant +1) by at most 8 Newton–Schulz steps; NaN for a reflection or a matrix far from any rotation. */
export function pglOrthonormalize(m: PGL4, dst?: PGL4): PGL4;
/** Returns the view rotation that maps eye to (0, 0, 0, 1), forward to −z and up to +y, in the convention of pglPerspective; its inverse is its transpose. */
export function pglLookAt(eye: HomVec4, forward: HomVec4, up: HomVec4, dst?: PGL4): PGL4;

/** A geodesic ray of RP³: Float64Array(8), the unit origin at 0–3 and the unit direction orthogonal to it at 4–7; its points are origin·cos t + direction·sin t for t in [0, π). */
export type GeodesicRay = Float64Array;
/** Where a ray meets a triangle: Float64Array(3), the ray's t and the barycentrics u, v of the second and third vertex; NaN throughout when it misses. */
export type RayHit = Float64Array;

/** Returns the ray from the eye of projection · view through (ndcX, ndcY) of the picture: a point drawn there lies on it at t equal to its distance from the eye; NaN throughout for a NaN pixel or a singular camera. */
export function cameraRay(view: PGL4, projection: PGL4, ndcX: number, ndcY: number, dst?: GeodesicRay): GeodesicRay;
/** Returns ray.origin·cos t + ray.direction·sin t. */
export function geodesicRayPoint(ray: GeodesicRay, t: number, dst?: HomVec4): HomVec4;
/** Returns the first t in [0, π) at which the ray is within radius of center, accurate at every scale: 0 from inside, NaN when it misses or for a negative or NaN radius; a ball behind the eye is met at π minus its distance minus its radius. */
export function geodesicRayBall(ray: GeodesicRay, center: HomVec4, radius: number): number;
/** Returns where the ray meets the geodesic triangle a, b, c (either sign of the whole), accurate at every scale; NaN throughout when it misses or the triangle is degenerate. */
export function geodesicRayTriangle(ray: GeodesicRay, a: HomVec4, b: HomVec4, c: HomVec4, dst?: RayHit): RayHit;
/** Returns false only when no point of the ball can be drawn by the camera projection · view (conservative); false for a negative or NaN radius or a degenerate center. */
export function ballInView(view: PGL4, projection: PGL4, center: HomVec4, radius: number): boolean;
/** Returns the state after time t of the geodesic flow dq/dt = v, dv/dt = −‖v‖²·q, in closed form: the exact solution against which cpuGeodesicRk4Step shows its error. */
export function geodesicFlow(y: GeodesicState, t: number, dst?: GeodesicState): GeodesicState;
/** Returns the library's own arc sine, the one the motions use, with the same bits on every platform. */
export function portableAsin(x: number): number;

// ---------------------------------------------------------------- batches

/**
 * Returns a new array of `length` elements in the module's memory, 16-byte
 * aligned. Batches read and write such arrays in place (no copy); other
 * arrays are copied in and the results out. So do mul, det, apply, transpose
 * and affineInverse when every array of the call, the destination included,
 * comes from alloc() (for mul, a destination apart from both operands).
 * The array is of a subclass of Float64Array; its subarray() and slice()
 * are plain Float64Arrays. When the module's memory grows
 * (a larger alloc() or batch), earlier such views are detached: take new
 * ones with refresh(). Free them with free().
 */
export function alloc(Type: Float64ArrayConstructor, length: number): Float64Array;
/** Returns a new Float32Array of `length` elements in the module's memory, as alloc(Float64Array, …) does. */
export function alloc(Type: Float32ArrayConstructor, length: number): Float32Array;
/** Returns a view of the same array, made by alloc(), on the module's current memory; a TypeError for any other array. */
export function refresh<T extends Float64Array | Float32Array>(view: T): T;
/** Frees an array made by alloc() (a TypeError for any other array, or a second time); it must not be used afterwards. */
export function free(view: Float64Array | Float32Array): void;

/**
 * Writes dst[i] = apply(m, points[i]) for i from 0 to n − 1; points and dst
 * hold 4 numbers per point and n is the smaller count. The rest of dst is
 * left as it was. dst may overlap points: the result is what the loop, one
 * point at a time in ascending order, leaves in the shared storage.
 */
export function applyBatch(m: PGL4, points: Float64Array, dst?: Float64Array): Float64Array;
/** The host equivalent of the pgl_action_batch shader: applyBatch in double precision. */
export function cpuPGLActionBatch(m: PGL4, points: Float64Array, dst?: Float64Array): Float64Array;
/** Writes dst[i] = fsDistance(positions[i], reference) for i from 0 to n − 1, n the smaller count; positions hold 4 numbers per point. */
export function fsDistanceBatch(positions: Float64Array, reference: HomVec4, dst?: Float64Array): Float64Array;
/** The host equivalent of the fs_distance_batch shader: fsDistanceBatch in double precision. */
export function cpuFSDistanceBatch(positions: Float64Array, reference: HomVec4, dst?: Float64Array): Float64Array;
/** Writes dst[i] = det(matrices[i]) for i from 0 to n − 1, n the smaller count; matrices hold 16 numbers per matrix. */
export function detBatch(matrices: Float64Array, dst?: Float64Array): Float64Array;
/**
 * Writes dst[i] = mul(a[i], b[i]) (b[i] applied first) for i from 0 to n − 1,
 * n the smallest count; 16 numbers per matrix. When `a` holds one matrix, it
 * is a parent composed with every child instead: dst[i] = mul(a, b[i]) for
 * each matrix of b (the same products the pairwise form gives when b holds
 * one matrix too). The views may overlap in any way: the result is what the
 * loop, one product at a time in ascending order, leaves in the shared
 * storage; the parent is read before anything is written. Arrays from
 * alloc() are used in place, others copied once each way.
 */
export function mulBatch(a: Float64Array, b: Float64Array, dst?: Float64Array): Float64Array;
/** Writes dst[i] = geodesicDistance(p[i], q[i]), or geodesicDistance(p[i], q) when q holds a single point: the single calls' bits. */
export function geodesicDistanceBatch(p: Float64Array, q: Float64Array, dst?: Float64Array): Float64Array;
/** Writes dst[i] = geodesicLog(p[i], q[i]), 4 numbers per point, n the smaller length. */
export function geodesicLogBatch(p: Float64Array, q: Float64Array, dst?: Float64Array): Float64Array;
/** Writes dst[i] = geodesicExp(p[i], v[i]), 4 numbers per point, n the smaller length. */
export function geodesicExpBatch(p: Float64Array, v: Float64Array, dst?: Float64Array): Float64Array;
/** Writes dst[i] = geodesicInterpolate(p[i], q[i], t), 4 numbers per point, n the smaller length. */
export function geodesicInterpolateBatch(p: Float64Array, q: Float64Array, t: number, dst?: Float64Array): Float64Array;
/** Returns one classical Runge–Kutta step of length dt of the geodesic flow in the operation order of the geodesic_rk4_step shader, in double precision; nothing renormalised. */
export function cpuGeodesicRk4Step(y: GeodesicState, dt: number, dst?: GeodesicState): GeodesicState;
/** Writes dst[i] = cpuGeodesicRk4Step(states[i], dt) for i from 0 to n − 1, n the smaller count; 8 numbers per state. dst may be states itself but must not overlap it otherwise (TypeError). */
export function cpuGeodesicRk4Batch(dt: number, states: Float64Array, dst?: Float64Array): Float64Array;
/** Returns one purification step 3·P² − 2·P³ in the operation order of the idempotent_newton_step shader, in double precision. */
export function cpuIdempotentNewtonStep(p: PGL4, dst?: PGL4): PGL4;
/** Writes dst[i] = cpuIdempotentNewtonStep(matrices[i]) for i from 0 to n − 1, n the smaller count; 16 numbers per matrix. dst may be matrices itself but must not overlap it otherwise (TypeError). */
export function cpuIdempotentNewtonBatch(matrices: Float64Array, dst?: Float64Array): Float64Array;
/** Converts points to the GPU buffer layout, 4 f32 per point rounded to nearest (ties to even); dst must not overlap points (TypeError). */
export function batchToGpu(points: Float64Array, dst?: Float32Array): Float32Array;
/** Returns the point in the GPU buffer layout, each coordinate rounded to f32. */
export function homVec4ToGpu(p: HomVec4, dst?: Float32Array): Float32Array;
/** Returns the matrix in the GPU buffer layout: element k to element k, rounded to f32, no transposition. */
export function pgl4ToGpu(m: PGL4, dst?: Float32Array): Float32Array;

/** What the s3_camera_vertex shader computes for one vertex, in double precision. */
export interface CameraVertex {
    /** projection · eye_position, homogeneous, not divided. */
    clip_position: HomVec4;
    /** view · position: the point as the eye sees it, the eye at (0, 0, 0, 1). */
    eye_position: HomVec4;
    /** The chart of eye_position's largest coordinate (ties to W, then X, then Y). */
    card: AffineCard;
}
/**
 * The bytes of one record of cpuS3CameraVertexBatch, as the C++ CameraVertex
 * lays them out: its size and alignment and each field's offset; clip_position
 * and eye_position are 4 float64 each, card one byte, followed by padding
 * whose bytes are unspecified.
 */
export const CAMERA_VERTEX_LAYOUT: Readonly<{ size: number; align: number; clip_position: number; eye_position: number; card: number }>;
/**
 * Returns what the s3_camera_vertex shader computes for `position`: eye =
 * view · position, clip = projection · eye (two products, not one with the
 * product of the matrices) and eye's chart; written into `dst` when given.
 */
export function cpuS3CameraVertex(view: PGL4, projection: PGL4, position: HomVec4, dst?: CameraVertex): CameraVertex;
/**
 * Writes record i of dst = cpuS3CameraVertex(view, projection, points[i]) for
 * i from 0 to n − 1, n the smaller count, in the layout CAMERA_VERTEX_LAYOUT
 * gives: dst holds CAMERA_VERTEX_LAYOUT.size / 8 numbers per record, byte for
 * byte what the C++ batch writes. dst must not overlap points (TypeError).
 */
export function cpuS3CameraVertexBatch(view: PGL4, projection: PGL4, points: Float64Array, dst?: Float64Array): Float64Array;
/** Returns record i of a cpuS3CameraVertexBatch result; an index past the last record is a RangeError. */
export function cameraVertexAt(records: Float64Array, i: number, dst?: CameraVertex): CameraVertex;

// ---------------------------------------------------------------- WGSL and the catalogue

/** The names of the bridge's WGSL texts. */
export type WgslTextName = @WGSL_TEXT_NAMES@;

/** Every WGSL text of the bridge under its constant's name, in the library's order. */
export const WGSL_TEXTS: Readonly<Record<WgslTextName, string>>;
/** Invocations per workgroup of the batch pipelines; dispatch ceil(n / WORKGROUP_SIZE) workgroups. */
export const WORKGROUP_SIZE: number;
/** The entry point of the vertex module. */
export const VERTEX_ENTRY_POINT: string;
/** Returns the compute module: its texts joined by line feeds, in module order. */
export function buildWgslModule(): string;
/** Returns the vertex module: the point struct and the vertex text. */
export function buildWgslVertexModule(): string;
/** Returns the names of the compute module's texts, in module order. */
export function wgslModuleParts(): WgslTextName[];
/** Returns the names of the vertex module's texts, in module order. */
export function wgslVertexModuleParts(): WgslTextName[];

/** The compute pipelines, numbered as in the library. */
export const ComputePipelineKind: Readonly<@COMPUTE_PIPELINE_KINDS@>;
/** One of the values of ComputePipelineKind. */
export type ComputePipelineKind = @COMPUTE_PIPELINE_VALUES@;
/** Returns the entry point of pipeline `kind`; a number that names no pipeline is a RangeError. */
export function entryPoint(kind: ComputePipelineKind): string;

/** Returns the names of the texts that make up the module of pipeline `kind`, in module order: its text's preludes, then its text. */
export function pipelineModuleParts(kind: ComputePipelineKind): WgslTextName[];

/** What a host needs to build one compute pipeline: the library's ComputePipelineDesc with its module(), entryPoint() and bindings(). */
export interface ComputePipelineDesc {
    /** The pipeline. */
    kind: ComputePipelineKind;
    /** The kind's own WGSL text, which needs its preludes first. */
    shader: string;
    /** Invocations per workgroup, as in the text's @workgroup_size: dispatch ceil(n / workgroup_size) workgroups. */
    workgroup_size: number;
    /** The kind's module, a text that compiles by itself: its preludes and its text, joined by line feeds. */
    module: string;
    /** The name of the entry point in `module`. */
    entryPoint: string;
    /** The buffer bindings, in binding order, all in group 0. */
    bindings: CatalogueBinding[];
}

/** Returns the descriptor of pipeline `kind`: pass `module` to device.createShaderModule and `entryPoint` to the pipeline; a number that names no pipeline is a RangeError. */
export function computePipelineDesc(kind: ComputePipelineKind): ComputePipelineDesc;

/** One buffer binding of a pipeline, as its shader declares it. */
export interface CatalogueBinding {
    /** The @group index. */
    group: number;
    /** The @binding index. */
    binding: number;
    /** The variable's name in the shader. */
    name: string;
    /** The WGSL address space: "storage" or "uniform". */
    buffer_type: 'storage' | 'uniform';
    /** The WGSL access mode. */
    access: 'read' | 'read_write';
    /** The variable's WGSL type. */
    wgsl_type: string;
    /** Bytes of one element, the smallest buffer the binding accepts. */
    min_binding_size: number;
    /** The buffer type of a WebGPU bind group layout entry (GPUBufferBindingType). */
    layout_type: 'uniform' | 'storage' | 'read-only-storage';
}

/** One compute pipeline of the catalogue. */
export interface CatalogueComputePipeline {
    /** The pipeline's name, a key of ComputePipelineKind. */
    kind: keyof typeof ComputePipelineKind;
    /** Its ComputePipelineKind value. */
    value: ComputePipelineKind;
    /** The entry point in its text. */
    entry_point: string;
    /** Invocations per workgroup. */
    workgroup_size: number;
    /** The name of its WGSL text. */
    text: WgslTextName;
    /** Where the exporter writes that text. */
    shader_file: string;
    /** Its own module: file, size in bytes and parts in order. */
    module: { file: string; bytes: number; parts: WgslTextName[] };
    /** Its buffer bindings. */
    bindings: CatalogueBinding[];
}

/** The pipeline catalogue: what a host needs to build every pipeline, read from the library's constants. */
export interface Catalogue {
    /** The document's format number. */
    format: number;
    /** Invocations per workgroup of the batch pipelines. */
    WORKGROUP_SIZE: number;
    /** Every WGSL text: its name, file, size in bytes and preludes (the texts it needs first). */
    texts: { name: WgslTextName; file: string; bytes: number; preludes: WgslTextName[] }[];
    /** The compute and the vertex module: file, size in bytes and parts in order. */
    modules: Record<'compute' | 'vertex', { file: string; bytes: number; parts: WgslTextName[] }>;
    /** The compute pipelines, in ComputePipelineKind order. */
    compute: CatalogueComputePipeline[];
    /** The vertex entry point: its text, bindings and vertex attributes (location, name, type, GPUVertexFormat, size). */
    vertex: {
        entry_point: string;
        text: WgslTextName;
        shader_file: string;
        bindings: CatalogueBinding[];
        attributes: { location: number; name: string; wgsl_type: string; format: string; bytes: number }[];
    };
    /** Every vertex pipeline, in VertexPipelineKind order: its text, module, bindings and vertex attributes. */
    vertex_pipelines: {
        kind: keyof typeof VertexPipelineKind;
        value: VertexPipelineKind;
        entry_point: string;
        text: WgslTextName;
        shader_file: string;
        module: { file: string; bytes: number; parts: WgslTextName[] };
        bindings: CatalogueBinding[];
        attributes: { location: number; name: string; wgsl_type: string; format: string; bytes: number }[];
    }[];
    /** Size and alignment in bytes of each GPU buffer layout. */
    layouts: Record<string, { size: number; align: number }>;
}

/** A bind group layout entry, assignable to WebGPU's GPUBindGroupLayoutEntry. */
export interface BindGroupLayoutEntry {
    /** The @binding index. */
    binding: number;
    /** GPUShaderStage flags: COMPUTE (4) for a compute pipeline, VERTEX (1) for the vertex entry point. */
    visibility: number;
    /** The buffer's binding type and smallest size in bytes. */
    buffer: { type: 'uniform' | 'storage' | 'read-only-storage'; minBindingSize: number };
}

/** A vertex buffer layout, assignable to WebGPU's GPUVertexBufferLayout. */
export interface VertexBufferLayout {
    /** Bytes from one element to the next. */
    arrayStride: number;
    /** Advances per vertex. */
    stepMode: 'vertex';
    /** The one input this buffer feeds, at offset 0. */
    attributes: { shaderLocation: number; format: 'float32x2' | 'float32x4'; offset: number }[];
}

/** Returns the entries of bind group `group` (0 unless given) of compute pipeline `kind`, for device.createBindGroupLayout; a kind that names no pipeline is a RangeError. */
export function computeBindGroupLayoutEntries(kind: ComputePipelineKind, group?: number): BindGroupLayoutEntry[];
/** The vertex pipelines, numbered as in the library. */
export const VertexPipelineKind: Readonly<{ dehomogenize_vertex: 0; s3_camera_vertex: 1 }>;
/** One of the values of VertexPipelineKind. */
export type VertexPipelineKind = 0 | 1;
/** Returns the module of vertex pipeline `kind` (dehomogenize_vertex unless given), a text that compiles by itself; a number that names no pipeline is a RangeError. */
export function vertexPipelineModule(kind?: VertexPipelineKind): string;
/** Returns the entries of bind group `group` (0 unless given) of vertex pipeline `kind` (dehomogenize_vertex unless given), for device.createBindGroupLayout. */
export function vertexBindGroupLayoutEntries(group?: number, kind?: VertexPipelineKind): BindGroupLayoutEntry[];
/** Returns one layout per vertex input of vertex pipeline `kind` (dehomogenize_vertex unless given), in location order: each a tightly packed buffer of its own (positions and normals as GpuHomVec4). */
export function vertexBufferLayouts(kind?: VertexPipelineKind): VertexBufferLayout[];

/** Returns the pipeline catalogue as a new plain object. */
export function catalogue(): Catalogue;
