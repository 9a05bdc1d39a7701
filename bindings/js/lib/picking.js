// Picking and culling: the ray of a pixel, rays against balls, triangles and
// meshes, and what the camera can see. A ray is a Float64Array(8), origin at
// 0–3 and direction at 4–7; a hit a Float64Array(3) of t, u, v.

import * as loader from './loader.js';
import { f32, u8 } from './loader.js';
import { describe, doubles, number, result, rows } from './checks.js';
import { matrix2, put4, take3, take4, take8 } from './scratch.js';
import { stagedInputs } from './memory.js';

// The loader's constants as this module's own (see loader.js).
const { A, A8, B, B8, C, C8, HOMVEC4, OUT, wasm } = loader;
const RAY = 8;

function ray1(fn, ray) {
    doubles(ray, RAY, fn, 'ray');
    put4(A8, ray.subarray(0, 4));
    put4(A8 + 4, ray.subarray(4, 8));
}

/**
 * Returns the ray from the eye of the camera `projection · view` through
 * the point (ndc_x, ndc_y) of the picture, in normalised device
 * coordinates (x right, y up, both in [−1, 1] across the picture).
 *
 * A point the camera draws at (ndc_x, ndc_y) lies on this ray at t equal to
 * its distance from the eye (geodesicDistance), in (0, π/2): the ray runs
 * through the near images. It works for any invertible view and any
 * invertible projection centred at the eye (pglPerspective,
 * pglPerspectiveReversedZ), through their adjugates, never through an
 * iterated inverse: in the eye's frame the centre of projection is
 * c = adj(P)·(0, 0, 1, 0), the point the picture shows nowhere, and the
 * pixel's line is spanned by c and adj(P)·(ndc_x, ndc_y, 0, 1); the
 * direction is that point's part orthogonal to ĉ (removed twice, as in
 * s3_motion.hpp), with the sign that gives its clip w a positive sign,
 * and ĉ is taken with w ≥ 0. Both are carried to the world by adj(view)
 * (negated when det(view) < 0), normalised, and the direction made
 * orthogonal to the origin once more. For the pglLookAt view the origin is
 * the eye itself.
 *
 * Pixels outside [−1, 1] give the rays outside the picture that the same
 * camera would show on a wider screen (nothing is clamped). NaN in every
 * coordinate of both vectors for a NaN or infinite pixel, a non-finite or
 * singular view or projection (an adjugate image below 1e-300 or a
 * direction parallel to the centre).
 */
export function cameraRay(view, projection, ndcX, ndcY, dst) {
    matrix2('cameraRay', view, projection, 'view', 'projection');
    number(ndcX, 'cameraRay', 'ndcX');
    number(ndcY, 'cameraRay', 'ndcY');
    const r = result(dst, RAY, 'cameraRay');
    wasm.orvik_camera_ray(A, B, ndcX, ndcY, OUT);
    return take8(r);
}

/**
 * Returns ray.origin·cos t + ray.direction·sin t, coordinate by coordinate
 * (one cosine and sine call). NaN in every coordinate for a NaN t.
 */
export function geodesicRayPoint(ray, t, dst) {
    ray1('geodesicRayPoint', ray);
    number(t, 'geodesicRayPoint', 't');
    const r = result(dst, HOMVEC4, 'geodesicRayPoint');
    wasm.orvik_geodesic_ray_point(A, t, OUT);
    return take4(r);
}

/**
 * Returns the first t ∈ [0, π) at which the ray is inside the ball of
 * RP³ of angular radius `radius` around `center` (distance at most radius):
 * 0 when the origin is inside, NaN when the ray misses it.
 *
 * A line of RP³ comes back: a ball behind the eye, at distance θ straight
 * behind it, is met at t = π − θ − radius, as the camera sees its far
 * image ahead. Formed without the arc cosine of a dot product near 1: with
 * θ = geodesicDistance(origin, center) and τ = geodesicLog(origin, center)
 * (a tangent whose direction is accurate at any distance), the centre is
 * (sin θ·X, sin θ·Y, cos θ) in the frame (direction, across, origin), X and
 * Y the parts of τ/‖τ‖ along the direction and across it. Its foot on the
 * line is at φ = angle(|sin θ·X|, cos θ) from the origin (π minus that
 * behind it), its distance to the line δ = angle(sin θ·Y, cos δ) with
 * cos δ = √(cos²θ + (sin θ·X)²), angle(s, c) being the asin-or-acos of
 * the distances, and half the chord inside the ball is w with
 * sin(w/2) = √(sin((r + δ)/2)·sin((r − δ)/2) / cos δ): t = φ − w. So t keeps
 * an absolute error of a few ulp of θ at every scale, from 1e-9 rad to
 * 1 rad. Near grazing (δ close to the radius) w is steep in δ, as it is for
 * the exact answer.
 *
 * A radius of π/2 or more holds every point: 0. A negative or NaN radius, a
 * degenerate or non-finite center or ray give NaN. A radius of 0 is met
 * only by a ray through the center (to rounding).
 */
export function geodesicRayBall(ray, center, radius) {
    ray1('geodesicRayBall', ray);
    doubles(center, HOMVEC4, 'geodesicRayBall', 'center');
    number(radius, 'geodesicRayBall', 'radius');
    put4(B8, center);
    return wasm.orvik_geodesic_ray_ball(A, B, radius);
}

/**
 * Returns where the ray meets the geodesic triangle a, b, c: the part of the
 * great 2-sphere through a, b, c in the cone α·a + β·b + γ·c with α, β, γ
 * all ≥ 0 or all ≤ 0 (the signs of the vertices pick which of the
 * triangles through those points of RP³ is meant). The line meets the
 * 2-sphere once in RP³, at t ∈ [0, π); u and v are β/(α+β+γ) and
 * γ/(α+β+γ) for the vectors as given, so that in a chart where a, b, c have
 * w = 1 they are the flat barycentrics of the hit point there.
 *
 * Accurate at every scale: the vertices are used as given (normalising
 * one moves it by 1e-16 rad, all of a triangle of 1e-9), only scaled
 * together by one power of two, which is exact and keeps the results of
 * vectors of any magnitude from overflowing; the plane is
 * spanned by a and the edges e₁ = b − λ·a, e₂ = c − μ·a with λ = ‖b‖/‖a‖,
 * μ = ‖c‖/‖a‖, each coordinate formed with its product's rounding error, so
 * a small triangle's edges are exact to their last bit; n's components are
 * the 3×3 cofactors of (a, e₁, e₂). The ray meets the plane where
 * n·(o − κ·a)·cos t + (n·d)·sin t = 0 (κ = ‖o‖/‖a‖, o − κ·a formed the same
 * way), a dot product of small factors rather than a difference of large
 * ones, and the barycentrics come from the same cofactors of the hit point
 * minus κ·a ((o − κ·a) − 2sin²(t/2)·o + sin t·d). So t is within a few ulp
 * divided by the sine of the angle between the ray and the plane, from
 * triangles of 1e-9 rad to 1 rad, near or far (the ray's o and d are used
 * as given too, assumed unit and orthogonal).
 *
 * NaN t, u, v when the ray misses, lies in the triangle's plane, or the
 * triangle is degenerate: a vertex that is degenerate or not finite,
 * collinear or repeated vertices (‖n‖ ≤ 1e-12·‖a‖·‖e₁‖·‖e₂‖), and for a NaN
 * or degenerate ray. A hit on an edge counts (to rounding).
 */
export function geodesicRayTriangle(ray, a, b, c, dst) {
    const fn = 'geodesicRayTriangle';
    ray1(fn, ray);
    doubles(a, HOMVEC4, fn, 'a');
    doubles(b, HOMVEC4, fn, 'b');
    doubles(c, HOMVEC4, fn, 'c');
    const r = result(dst, 3, fn);
    put4(B8, a);
    put4(B8 + 4, b);
    put4(B8 + 8, c);
    wasm.orvik_geodesic_ray_triangle(A, B, OUT);
    return take3(r);
}

/**
 * Returns the hit of smallest t among the triangles (vertices[indices[3k]],
 * vertices[indices[3k + 1]], vertices[indices[3k + 2]]), each as
 * geodesicRayTriangle gives it, ties to the first triangle. Triangles are
 * the first indices.size() / 3 whole ones; a triangle with an index past
 * the vertices counts as a miss. No allocation.
 *
 * `vertices` is a Float64Array of 4 numbers per vertex, `indices` a Uint32Array of 3 per triangle; the result is { hit, triangle }, hit a RayHit and triangle null when none is hit.
 */
export function geodesicRayMesh(ray, vertices, indices) {
    const fn = 'geodesicRayMesh';
    doubles(ray, RAY, fn, 'ray');
    const nv = rows(vertices, Float64Array, HOMVEC4, fn, 'vertices');
    if (!(indices instanceof Uint32Array)) throw new TypeError(`${fn}: indices must be a Uint32Array of 3·k indices, not ${describe(indices)}`);
    if (indices.length % 3 !== 0) throw new TypeError(`${fn}: indices must hold whole triangles (3·k indices), got ${indices.length}`);
    // The ray goes into the scratch area after the staging, which may grow
    // the memory and so renew the views the copy writes through.
    let triangle = -1;
    stagedInputs([vertices, indices], 0, ([v, i]) => {
        put4(A8, ray.subarray(0, 4));
        put4(A8 + 4, ray.subarray(4, 8));
        triangle = wasm.orvik_geodesic_ray_mesh(A, v, nv, i, indices.length, OUT);
    });
    return { hit: take3(new Float64Array(3)), triangle: triangle < 0 ? null : triangle };
}

/**
 * Returns false only when no point of the ball of RP³ of angular radius
 * `radius` around `center` can be drawn by the camera `projection · view`
 * (as s3_camera_vertex draws, both representatives): true for every ball
 * that can appear, and for some that cannot.
 *
 * The camera draws the points x of S³ (either representative) inside its
 * clip volume, −w ≤ x ≤ w, −w ≤ y ≤ w, 0 ≤ z ≤ w of clip = projection ·
 * view · x: six half-spaces n·x ≥ 0 through the origin of R⁴, their normals
 * the rows of projection · view combined (w ± x, w ± y, z, w − z) and
 * normalised. A ball lies wholly outside one of them when n̂·ĉ < −sin(radius)
 * (its centre farther than the radius beyond that great sphere); the ball
 * is in view when, for ĉ or for −ĉ, no normal has it outside, with a margin
 * of 1e-12 for the rounding of the normals. Like the test of a sphere
 * against a frustum's planes it keeps some balls that lie beyond an edge
 * or a corner of the view without touching it (the guide gives the
 * measured share); it never drops one that can be drawn.
 *
 * A radius of π/2 or more holds every point: true for a usable camera. A
 * negative or NaN radius, a degenerate or non-finite centre, or a view or
 * projection with a non-finite entry or a clip row of zeros: false.
 */
export function ballInView(view, projection, center, radius) {
    matrix2('ballInView', view, projection, 'view', 'projection');
    doubles(center, HOMVEC4, 'ballInView', 'center');
    number(radius, 'ballInView', 'radius');
    put4(C8, center);
    return wasm.orvik_ball_in_view(A, B, C, radius) !== 0;
}

/**
 * Writes visible[i] = ballInView(view, projection, centers[i], radii[i])
 * (1 or 0) for i from 0 to n − 1 in ascending order, n the smallest of the
 * three lengths; elements from n on are left as they were. The camera's six
 * normals are formed once for the whole batch, the same bits as each call
 * forms them, so each flag is the single call's.
 *
 * `centers` is a Float64Array of 4 numbers per ball, `radii` a Float64Array, `dst` a Uint8Array of 1 or 0 per ball.
 */
export function ballInViewBatch(view, projection, centers, radii, dst) {
    const fn = 'ballInViewBatch';
    doubles(view, 16, fn, 'view');
    doubles(projection, 16, fn, 'projection');
    const nc = rows(centers, Float64Array, HOMVEC4, fn, 'centers');
    const nr = rows(radii, Float64Array, 1, fn, 'radii');
    const n = Math.min(nc, nr);
    const out = dst === undefined ? new Uint8Array(n) : dst;
    if (!(out instanceof Uint8Array)) throw new TypeError(`${fn}: dst must be a Uint8Array, not ${describe(out)}`);
    const k = out.length;
    const written = Math.min(n, k);
    const at = stagedInputs([centers, radii], written, ([c, r], o) => {
        matrix2(fn, view, projection, 'view', 'projection');
        wasm.orvik_ball_in_view_batch(A, B, c, nc, r, nr, o, k);
    });
    out.set(u8.subarray(at, at + written));
    return out;
}

/**
 * Returns the uniform block of s3_cull_balls for the camera
 * `projection · view`: orvik_kernel::viewPlanes, each normal through
 * `homVec4ToGpu` (NaN normals, for a camera that shows nothing, stay NaN and
 * make the shader drop every ball).
 *
 * Returns a Float32Array(24), the six normals one after the other.
 */
export function cullPlanesToGpu(view, projection, dst) {
    matrix2('cullPlanesToGpu', view, projection, 'view', 'projection');
    const r = dst === undefined ? new Float32Array(24) : dst;
    if (!(r instanceof Float32Array) || r.length !== 24) throw new TypeError(`cullPlanesToGpu: dst must be a Float32Array(24), not ${describe(r)}`);
    wasm.orvik_cull_planes_to_gpu(A, B, OUT);
    r.set(f32.subarray(OUT >> 2, (OUT >> 2) + 24));
    return r;
}

/**
 * Writes the indices of the balls that ballInView(view, projection,
 * centers[i], radii[i]) keeps to visible[0 .. count − 1], in ascending
 * order, for i from 0 to n − 1, n the smaller of the lengths of centers and
 * radii, and returns count: the CPU version of s3_cull_balls, whose
 * instance_count is count and whose visible indices are the same set in any
 * order for the f32 roundings of the same centres and radii, and a superset
 * of it only by balls within the shader's margin (1/1024, about 1e-3 of the
 * sine of the radius) of a clip plane. When `visible` is shorter than the
 * count, the count is still returned and only the first visible.size()
 * indices are written, as the shader does.
 *
 * Returns a new Uint32Array of the count's length.
 */
export function cpuS3CullBalls(view, projection, centers, radii) {
    const fn = 'cpuS3CullBalls';
    doubles(view, 16, fn, 'view');
    doubles(projection, 16, fn, 'projection');
    const nc = rows(centers, Float64Array, HOMVEC4, fn, 'centers');
    const nr = rows(radii, Float64Array, 1, fn, 'radii');
    const n = Math.min(nc, nr);
    let count = 0;
    const at = stagedInputs([centers, radii], 4 * n, ([c, r], o) => {
        matrix2(fn, view, projection, 'view', 'projection');
        count = wasm.orvik_cpu_s3_cull_balls(A, B, c, nc, r, nr, o, n);
    });
    return new Uint32Array(u8.slice(at, at + 4 * count).buffer);
}
