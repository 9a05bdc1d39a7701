// Picking, culling and the motions' batches through the package: the
// library's results, each check one a swapped argument or a wrong entry
// point would break, and the batches bit for bit the single calls.

import assert from 'node:assert/strict';
import { test } from 'node:test';

import * as orvik from 'orvik';

const H = (x, y, z, w) => orvik.homVec4(x, y, z, w);
const sameBits = (a, b) => Object.is(a, b) || (Number.isNaN(a) && Number.isNaN(b));

test('a drawn point lies on its pixel\'s ray at its distance', () => {
    const view = orvik.pglLookAt(H(0.3, -0.2, 0.5, 0.8), H(1, 0.5, 0, 0), H(0, 0, 1, 0.2));
    const proj = orvik.pglPerspective(1.0, 16 / 9, 0.01, 100);
    const p = orvik.apply(orvik.transpose(view), H(0.1, -0.05, -0.3, 0.9));
    const clip = orvik.apply(proj, orvik.apply(view, p));
    const ray = orvik.cameraRay(view, proj, clip[0] / clip[3], clip[1] / clip[3]);
    const t = orvik.geodesicDistance(ray.subarray(0, 4), p);
    assert.ok(orvik.geodesicDistance(orvik.geodesicRayPoint(ray, t), p) < 1e-15);
    assert.ok(Number.isNaN(orvik.cameraRay(view, proj, NaN, 0)[0]));
    assert.throws(() => orvik.cameraRay(view, proj, 'x', 0), /cameraRay: ndcX must be a number/);
});

test('rays meet balls and triangles, and balls are culled', () => {
    const ray = new Float64Array([0, 0, 0, 1, 1, 0, 0, 0]);
    assert.ok(Math.abs(orvik.geodesicRayBall(ray, H(Math.sin(0.5), 0, 0, Math.cos(0.5)), 0.1) - 0.4) < 1e-15);
    assert.ok(Math.abs(orvik.geodesicRayBall(ray, H(-Math.sin(0.5), 0, 0, Math.cos(0.5)), 0.1) - (Math.PI - 0.6)) < 1e-15);
    assert.ok(Number.isNaN(orvik.geodesicRayBall(ray, H(0, 1, 0, 1), 0.1)));
    const forward = new Float64Array([0, 0, 0, 1, 0, 0, -1, 0]);
    const [t, u, v] = orvik.geodesicRayTriangle(forward, H(-1, -1, -2, 1), H(3, -1, -2, 1), H(-1, 3, -2, 1));
    assert.ok(Math.abs(t - Math.atan(2)) < 1e-15 && Math.abs(u - 0.25) < 1e-15 && Math.abs(v - 0.25) < 1e-15);
    assert.ok(Number.isNaN(orvik.geodesicRayTriangle(forward, H(1, 1, -2, 1), H(1, 1, -2, 1), H(0, 1, -2, 1))[0]));
    const proj = orvik.pglPerspective(Math.PI / 2, 1, 0.1, 10);
    assert.equal(orvik.ballInView(orvik.identity(), proj, H(0, 0, -Math.sin(0.5), Math.cos(0.5)), 0.01), true);
    assert.equal(orvik.ballInView(orvik.identity(), proj, H(0, 0, Math.sin(0.5), Math.cos(0.5)), 0.1), false);
    assert.equal(orvik.ballInView(orvik.identity(), proj, H(0, 0, -1, 1), NaN), false);
});

test('the motions\' batches give the single calls\' bits', () => {
    const n = 9;
    const p = new Float64Array(4 * n).map((_, i) => Math.sin(1.7 * i + 0.3));
    const q = new Float64Array(4 * (n + 2)).map((_, i) => Math.cos(0.9 * i + 0.1));
    p.set([0, 0, 0, 0], 0);
    p.set([NaN, 1, 0, 0], 4);
    const at = (a, i) => a.subarray(4 * i, 4 * i + 4);
    const d = orvik.geodesicDistanceBatch(p, q);
    const one = orvik.geodesicDistanceBatch(p, at(q, 3));
    assert.equal(d.length, n);
    for (let i = 0; i < n; ++i) {
        assert.ok(sameBits(d[i], orvik.geodesicDistance(at(p, i), at(q, i))), `distance ${i}`);
        assert.ok(sameBits(one[i], orvik.geodesicDistance(at(p, i), at(q, 3))), `distance to one ${i}`);
    }
    const forms = [
        [orvik.geodesicLogBatch(p, q), (a, b) => orvik.geodesicLog(a, b)],
        [orvik.geodesicExpBatch(p, q), (a, b) => orvik.geodesicExp(a, b)],
        [orvik.geodesicInterpolateBatch(p, q, 0.3), (a, b) => orvik.geodesicInterpolate(a, b, 0.3)],
    ];
    for (const [got, single] of forms) {
        assert.equal(got.length, 4 * n);
        for (let i = 0; i < n; ++i) {
            const want = single(at(p, i), at(q, i));
            for (let c = 0; c < 4; ++c) assert.ok(sameBits(got[4 * i + c], want[c]), `point ${i}`);
        }
    }
    assert.throws(() => orvik.geodesicLogBatch(p, new Float64Array(3)), /multiple of 4/);
});

test('the nearest triangle of a mesh, from arrays inside and outside the module', () => {
    const forward = new Float64Array([0, 0, 0, 1, 0, 0, -1, 0]);
    // Two triangles across the ray, the second nearer; a third whose index
    // is past the vertices, a miss.
    const verts = new Float64Array([
        -1, -1, -4, 1, 3, -1, -4, 1, -1, 3, -4, 1,
        -1, -1, -2, 1, 3, -1, -2, 1, -1, 3, -2, 1,
    ]);
    const indices = new Uint32Array([0, 1, 2, 3, 4, 5, 0, 1, 99]);
    const inModule = orvik.alloc(Float64Array, verts.length);
    inModule.set(verts);
    for (const v of [verts, inModule]) {
        const { hit, triangle } = orvik.geodesicRayMesh(forward, v, indices);
        assert.equal(triangle, 1);
        const single = orvik.geodesicRayTriangle(forward, verts.subarray(12, 16), verts.subarray(16, 20), verts.subarray(20, 24));
        for (let c = 0; c < 3; ++c) assert.ok(sameBits(hit[c], single[c]));
    }
    orvik.free(inModule);
    const miss = orvik.geodesicRayMesh(forward, verts, new Uint32Array([0, 1, 99]));
    assert.equal(miss.triangle, null);
    assert.ok(Number.isNaN(miss.hit[0]));
    assert.equal(orvik.geodesicRayMesh(forward, new Float64Array(0), new Uint32Array(0)).triangle, null);
    assert.throws(() => orvik.geodesicRayMesh(forward, verts, [0, 1, 2]), /indices must be a Uint32Array/);
    assert.throws(() => orvik.geodesicRayMesh(forward, verts, new Uint32Array(4)), /whole triangles/);
    assert.throws(() => orvik.geodesicRayMesh(forward, new Float64Array(5), indices), /multiple of 4/);
});

test('ballInViewBatch writes the single calls\' flags, n the smaller length', () => {
    const view = orvik.pglLookAt(H(0.1, 0.2, -0.1, 1), H(0.3, -1, 0.2, 0), H(0, 0, 1, 0));
    const proj = orvik.pglPerspectiveReversedZ(1.1, 1.5, 0.01);
    const n = 40;
    const centers = new Float64Array(4 * n).map((_, i) => Math.sin(2.3 * i + 0.7));
    const radii = new Float64Array(n + 3).map((_, i) => 0.05 * (i % 7));
    radii[3] = NaN;
    radii[4] = -0.1;
    centers.set([0, 0, 0, 0], 8);
    const flags = orvik.ballInViewBatch(view, proj, centers, radii);
    assert.equal(flags.length, n);
    let seen = 0;
    for (let i = 0; i < n; ++i) {
        const want = orvik.ballInView(view, proj, centers.subarray(4 * i, 4 * i + 4), radii[i]) ? 1 : 0;
        assert.equal(flags[i], want, `ball ${i}`);
        seen += want;
    }
    // Both answers occur, so that a constant result fails.
    assert.ok(seen > 0 && seen < n);
    assert.equal(flags[2], 0);
    assert.equal(flags[3], 0);
    const short = new Uint8Array(5).fill(7);
    const more = new Uint8Array(n + 2).fill(7);
    orvik.ballInViewBatch(view, proj, centers, radii, short);
    orvik.ballInViewBatch(view, proj, centers, radii, more);
    assert.deepEqual([...short], [...flags.subarray(0, 5)]);
    assert.deepEqual([...more.subarray(n)], [7, 7]);
    const c2 = orvik.alloc(Float64Array, centers.length);
    c2.set(centers);
    assert.deepEqual([...orvik.ballInViewBatch(view, proj, c2, radii)], [...flags]);
    orvik.free(c2);
    assert.throws(() => orvik.ballInViewBatch(view, proj, centers, radii, new Float64Array(n)), /dst must be a Uint8Array/);
    assert.throws(() => orvik.ballInViewBatch(view, proj, centers, [0.1]), /radii must be a Float64Array/);
});

test('cpuS3CullBalls: the indices ballInView keeps, ascending; cullPlanesToGpu: the normals the shader reads', () => {
    const view = orvik.pglLookAt(H(0.1, 0.2, -0.1, 1), H(0.3, -1, 0.2, 0), H(0, 0, 1, 0));
    const proj = orvik.pglPerspective(1.0, 1.5, 0.01, 100);
    const n = 300;
    const centers = new Float64Array(4 * n).map((_, i) => Math.sin(1.3 * i + 0.2));
    const radii = new Float64Array(n).map((_, i) => 0.03 * (i % 9));
    const flags = orvik.ballInViewBatch(view, proj, centers, radii);
    const want = [...flags.keys()].filter((i) => flags[i] === 1);
    assert.ok(want.length > 0 && want.length < n);
    assert.deepEqual([...orvik.cpuS3CullBalls(view, proj, centers, radii)], want);
    assert.equal(orvik.cpuS3CullBalls(view, proj, new Float64Array(0), radii).length, 0);
    const planes = orvik.cullPlanesToGpu(view, proj);
    assert.equal(planes.length, 24);
    for (let k = 0; k < 6; ++k) {
        const len = Math.hypot(...planes.subarray(4 * k, 4 * k + 4));
        assert.ok(Math.abs(len - 1) < 1e-6, `normal ${k} has length ${len}`);
    }
    assert.throws(() => orvik.cullPlanesToGpu(view, proj, new Float32Array(23)), /Float32Array\(24\)/);
});
