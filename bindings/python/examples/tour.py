"""A tour of every name in the orvik package, type-checked with mypy --strict
and run by CI: points on S³, transformations, batches over NumPy arrays, the
world metric, and the texts a WebGPU host takes."""

import math

import numpy as np
import numpy.typing as npt

import orvik
from orvik import (PGL4, AffineCard, CameraVertex, ComputePipelineKind, GeodesicRay, GeodesicState, HomVec4,
                   MeshRayHit, QuaternionPair, RayHit, VertexPipelineDesc, VertexPipelineKind)


def points_and_charts() -> None:
    p = HomVec4(1.0, 2.0, 2.0, 4.0)
    q = HomVec4.init(0.0, 0.0, 0.0, 1.0)
    r = HomVec4.fromCartesian(0.5, 0.0, 0.0)
    s = HomVec4([3, 0, 4, 0])
    s.x, s.y, s.z, s.w = 3.0, 0.0, 4.0, 0.0
    s[3] = 0.0
    x, y, z = p.cartesian3()
    assert (x, y, z) == (0.25, 0.5, 0.5)
    assert s.norm() == 5.0 and p.normalize().norm() == 1.0
    assert p.dot(q) == p @ q == 4.0 and p[3] == p.w and len(p) == 4 and list(r)[3] == 1.0
    assert p.isSamePoint(HomVec4(-2, -4, -4, -8), 1e-12) and p.isAntipodalTo(p, 1e-12)
    assert s.pickBestCard() == AffineCard.UZ and AffineCard.UW.value == 0
    assert AffineCard.UX.name == "UX" and AffineCard.UY != AffineCard.UZ
    assert np.asarray(p).shape == (4,) and eval(repr(p)) == p and p.x * orvik.W_EPS < 1.0 and orvik.ZERO_NORM_EPS < orvik.W_EPS


def transformations() -> None:
    t = orvik.pglTranslate(1.0, 2.0, 3.0)
    m = t @ orvik.pglRotateZ(math.pi / 2) @ orvik.pglScale(2.0, 2.0, 2.0)
    on_s3 = orvik.pglRotateXY(0.1) @ orvik.pglRotateXZ(0.2) @ orvik.pglRotateYZ(0.3)
    on_s3 = on_s3 @ orvik.pglRotateXW(0.4) @ orvik.pglRotateYW(0.5) @ orvik.pglRotateZW(0.6)
    moved: HomVec4 = m @ HomVec4(1, 0, 0, 1)
    assert moved == m.apply(HomVec4(1, 0, 0, 1)) and PGL4.mul(t, m) == t @ m
    assert abs(on_s3.det() - 1.0) < 1e-12 and m.transpose().transpose() == m
    assert PGL4.identity() == PGL4(PGL4.identity().data) == PGL4.init(list(PGL4.identity().data))
    rows = PGL4.fromRowMajor([[1, 0, 0, 1], [0, 1, 0, 2], [0, 0, 1, 3], [0, 0, 0, 1]])
    assert rows == t and rows[0, 3] == rows.get(0, 3) == 1.0
    rows[0, 3] = 5.0
    rows.set(1, 3, 6.0)
    assert rows.affineInverse() @ rows == PGL4.identity()
    assert m.inverseResidual(m.inverse(0.0, 40)) < 1e-12
    assert abs(abs(m.normalizeDet().det()) - 1.0) < 1e-12
    proj = orvik.pglPerspective(0.75, 4 / 3, 0.5, 12.0)
    assert proj.get(3, 2) == -1.0
    j = orvik.computeResonance(m)
    assert j.get(0, 0) == 0.0
    assert orvik.computeProjector(PGL4([0.0] * 16), 1e-6) == PGL4.identity()
    assert orvik.deformedTensorProduct(t, m, 0.0) == t @ m


def world_metric() -> None:
    radius_m = orvik.R_TOLMERA_KM * 1000.0
    w = orvik.wFromDistance(1000.0, radius_m)
    # acos is steep next to W = 1: a kilometre comes back within 1e-5 m.
    assert abs(orvik.sFromW(w, radius_m) - 1000.0) < 1e-5
    here, there = HomVec4(0, 0, 0, 1), HomVec4(0, 0, math.sin(0.01), math.cos(0.01))
    # fsDistance is half the arc on S³: the factor 2R turns it into metres.
    km = 2.0 * orvik.R_TOLMERA_KM * orvik.fsDistance(here, there)
    assert abs(km - 2 * orvik.R_TOLMERA_KM * 0.01) < 1e-9


def motions() -> None:
    origin, east = HomVec4(0, 0, 0, 1), HomVec4(1, 0, 0, 0)
    step = orvik.pglGeodesicTranslate(origin, east, 0.25)
    there = step @ origin
    assert abs(orvik.geodesicDistance(origin, there) - 0.25) < 1e-15
    assert step.inverseResidualBelow(step.transpose(), 1e-15)
    radius_m = orvik.R_TOLMERA_KM * 1000.0
    assert orvik.pglGeodesicTranslateMeters(origin, east, 2.0 * radius_m, radius_m) == orvik.pglGeodesicTranslate(
        origin, east, 1.0)
    tangent = orvik.geodesicLog(origin, there)
    assert orvik.geodesicDistance(orvik.geodesicExp(origin, tangent), there) < 1e-15
    assert orvik.s3Distance(origin, HomVec4(0, 0, 0, -1)) == math.pi
    half = orvik.geodesicInterpolate(origin, there, 0.5)
    assert abs(orvik.geodesicDistance(origin, half) - 0.125) < 1e-15 and half.isFinite()
    pair: QuaternionPair = orvik.quaternionsOf(orvik.pglRotateXY(0.5))
    l, r = pair
    assert orvik.pglFromQuaternions(pair.l, pair.r) == orvik.pglFromQuaternions(l, r)
    assert repr(QuaternionPair(l, r)) == repr(pair)
    spin = orvik.pglInterpolate(PGL4.identity(), orvik.pglRotateXY(0.5), 0.5)
    assert abs(spin.get(0, 0) - math.cos(0.25)) < 1e-15
    tilted = orvik.pglRotateXW(0.3)
    assert orvik.pglOrthonormalize(PGL4([3.0 * e for e in tilted.data])).inverseResidual(tilted.transpose()) < 1e-15
    view = orvik.pglLookAt(there, HomVec4(0, 1, 0, 0), HomVec4(0, 0, 1, 0))
    assert view.inverseResidualBelow(view.transpose(), 1e-15) and abs((view @ there).w - 1.0) < 1e-15
    flown: GeodesicState = orvik.geodesicFlow(GeodesicState(origin, HomVec4(0.5, 0, 0, 0)), 1.0)
    q, v = flown
    assert q == flown.q and v == flown.v and abs(orvik.geodesicDistance(origin, q) - 0.5) < 1e-15


def batches() -> None:
    pts: npt.NDArray[np.float64] = np.random.default_rng(1).normal(size=(1000, 4))
    m = orvik.pglRotateXW(0.3)
    out = np.empty_like(pts)
    assert orvik.applyBatch(m, pts, out) is out
    assert np.array_equal(orvik.cpuPGLActionBatch(m, pts), out)
    d = orvik.fsDistanceBatch(pts, HomVec4(0, 0, 0, 1))
    assert np.array_equal(orvik.cpuFSDistanceBatch(pts, HomVec4(0, 0, 0, 1)), d)
    dets = orvik.detBatch(np.tile(PGL4.identity().data, (10, 1)))
    assert np.all(dets == 1.0)
    gpu = orvik.batchToGpu(pts)
    assert gpu.dtype == np.float32 and np.array_equal(gpu[0], orvik.homVec4ToGpu(HomVec4(pts[0])))
    assert orvik.pgl4ToGpu(m).shape == (16,)
    start = GeodesicState(HomVec4(0, 0, 0, 1), HomVec4(0.5, 0, 0, 0))
    q, v = orvik.cpuGeodesicRk4Step(start, 0.01)
    states = np.tile([*start.q, *start.v], (10, 1))
    assert np.array_equal(orvik.cpuGeodesicRk4Batch(0.01, states, out=states)[3], [*q, *v])
    projector = orvik.pglScale(1, 1, 0) @ orvik.pglScale(1, 1, 1)
    assert orvik.cpuIdempotentNewtonStep(projector) == projector
    assert np.array_equal(orvik.cpuIdempotentNewtonBatch(np.tile(projector.data, (4, 1)))[2], projector.data)
    # A scene graph: one parent composed with its children, or products pair by pair.
    children = np.array([orvik.pglTranslate(k, 0, 0).data for k in range(8)])
    world = orvik.mulBatch(m, children)
    assert np.array_equal(world, orvik.mulBatch(np.tile(m.data, (8, 1)), children))
    assert PGL4(world[3]) == m @ orvik.pglTranslate(3, 0, 0)
    # The camera vertex shader on the CPU, one vertex or an array of CameraVertex.dtype.
    eye = orvik.pglLookAt(HomVec4(0, 0, 0, 1), HomVec4(0, 0, -1, 0), HomVec4(0, 1, 0, 0))
    lens = orvik.pglPerspective(1.2, 1.0, 0.01, 100.0)
    # An object's frame is the look-at of its centre transposed; the reversed depth keeps x and y.
    assert orvik.pglFrameAt(HomVec4(0, 0, 0, 1), HomVec4(0, 0, -1, 0), HomVec4(0, 1, 0, 0)) == eye.transpose()
    assert orvik.pglPerspectiveReversedZ(1.2, 1.0, 0.01).get(0, 0) == lens.get(0, 0)
    one: CameraVertex = orvik.cpuS3CameraVertex(eye, lens, HomVec4(0.1, 0, -0.85, 0.5))
    assert one.eye_position == eye @ HomVec4(0.1, 0, -0.85, 0.5) and one.clip_position == lens @ one.eye_position
    assert one.card == AffineCard.UZ and repr(CameraVertex(*one)) == repr(one)
    vertices = np.empty(len(pts), dtype=CameraVertex.dtype)
    assert orvik.cpuS3CameraVertexBatch(eye, lens, pts, out=vertices) is vertices
    assert vertices["card"][0] == orvik.cpuS3CameraVertex(eye, lens, HomVec4(pts[0])).card.value
    # Objects in their own frames: composed in double, rounded once; a reversed depth.
    frame = orvik.pglFrameAt(HomVec4(0, 0, -0.1, 1), HomVec4(0, 0, -1, 0), HomVec4(0, 1, 0, 0))
    far = orvik.pglPerspectiveReversedZ(1.2, 1.0, 0.01)
    seen: CameraVertex = orvik.cpuS3ObjectVertex(eye, frame, far, HomVec4(0, 0, 0, 1))
    assert seen.clip_position.x == 0.0 and seen.clip_position.z > 0.0
    assert np.array_equal(orvik.modelViewToGpu(eye, frame), orvik.pgl4ToGpu(eye @ frame))
    assert np.array_equal(orvik.modelViewBatchToGpu(eye, np.tile(frame.data, (3, 1)))[2], orvik.modelViewToGpu(eye, frame))
    assert np.array_equal(orvik.pointsToLocalGpu(frame, pts)[0], orvik.homVec4ToGpu(frame.transpose() @ HomVec4(pts[0])))


def picking() -> None:
    view = orvik.pglLookAt(HomVec4(0, 0, 0, 1), HomVec4(0, 0, -1, 0), HomVec4(0, 1, 0, 0))
    projection = orvik.pglPerspective(1.2, 16 / 9, 0.01, 100.0)
    ray: GeodesicRay = orvik.cameraRay(view, projection, 0.0, 0.0)  # the middle of the picture
    origin, direction = ray
    assert ray.origin == origin and ray.direction == direction and repr(GeodesicRay(origin, direction)) == repr(ray)
    ahead = orvik.geodesicRayPoint(ray, 0.5)
    assert abs(orvik.geodesicRayBall(ray, ahead, 0.1) - 0.4) < 1e-15
    hit: RayHit = orvik.geodesicRayTriangle(ray, HomVec4(-1, -1, -2, 1), HomVec4(3, -1, -2, 1), HomVec4(-1, 3, -2, 1))
    t, u, v = hit
    assert t == hit.t and u == hit.u and v == hit.v and abs(t - math.atan(2)) < 1e-15 and repr(RayHit(t, u, v)) == repr(hit)
    vertices = np.array([[-1, -1, -2, 1], [3, -1, -2, 1], [-1, 3, -2, 1]], dtype=np.float64)
    nearest: MeshRayHit = orvik.geodesicRayMesh(ray, vertices, np.array([0, 1, 2], dtype=np.uint32))
    assert nearest.triangle == 0 and nearest.hit.t == t and "triangle=0" in repr(nearest)
    assert orvik.ballInView(view, projection, ahead, 0.01)
    centers = np.array([list(ahead), [0, 0, 1, 1]], dtype=np.float64)
    assert list(orvik.ballInViewBatch(view, projection, centers, np.array([0.01, 0.01]))) == [1, 0]
    pts: npt.NDArray[np.float64] = np.random.default_rng(2).normal(size=(8, 4))
    there = orvik.geodesicExpBatch(pts, orvik.geodesicLogBatch(pts, centers[[0] * 8]))
    assert np.all(orvik.geodesicDistanceBatch(there, ahead) < 1e-14)
    assert np.all(orvik.geodesicDistanceBatch(pts, there) >= 0)
    assert orvik.geodesicInterpolateBatch(pts, there, 1.0).shape == (8, 4)
    # The same pixel of the reversed-depth perspective gives the same ray; an
    # object's frame carries its local origin to its centre.
    reversed_z = orvik.pglPerspectiveReversedZ(1.2, 16 / 9, 0.01)
    assert orvik.geodesicDistance(orvik.cameraRay(view, reversed_z, 0.0, 0.0).direction, direction) < 1e-15
    frame = orvik.pglFrameAt(ahead, HomVec4(1, 0, 0, 0), HomVec4(0, 1, 0, 0))
    assert orvik.geodesicDistance(frame @ HomVec4(0, 0, 0, 1), ahead) < 1e-15
    # The CPU version of the s3_cull_balls shader: the indices ballInView keeps.
    assert list(orvik.cpuS3CullBalls(view, projection, centers, np.array([0.01, 0.01]))) == [0]
    assert orvik.cullPlanesToGpu(view, projection).shape == (6, 4)
    assert orvik.ComputePipelineKind.s3_cull_balls.value == 4 and "draw_args" in orvik.wgsl_s3_cull_balls


def vector_primitives() -> None:
    assert orvik.simdDot4([1, 2, 3, 4], [1, 1, 1, 1]) == 10.0
    assert orvik.simdNormalize3([0, 0, 0, 0]) == (0.0, 0.0, 0.0, 1.0)
    assert abs(orvik.cordicInvSqrt(4.0) - 0.5) < 1e-10


def shaders() -> None:
    module: str = orvik.buildWgslModule()
    assert module == "\n".join(orvik.WGSL_TEXTS[n] for n in orvik.wgslModuleParts())
    assert orvik.buildWgslVertexModule().endswith(orvik.wgsl_dehomogenize_vertex)
    assert orvik.wgslVertexModuleParts() == ["wgsl_hom_vec4", "wgsl_dehomogenize_vertex"]
    # The camera's module is its text alone; the catalogue lists it among the vertex pipelines.
    camera = [p for p in orvik.catalogue()["vertex_pipelines"] if p["kind"] == "s3_camera_vertex"][0]
    assert camera["module"]["parts"] == ["wgsl_s3_camera_vertex"]
    assert "fn s3_camera_vertex(" in orvik.wgsl_s3_camera_vertex
    for text in (orvik.wgsl_hom_vec4, orvik.wgsl_pgl4, orvik.wgsl_geodesic_state, orvik.wgsl_fs_distance_batch,
                 orvik.wgsl_pgl_action_batch, orvik.wgsl_geodesic_rk4_step, orvik.wgsl_idempotent_newton,
                 orvik.wgsl_s3_cull_balls):
        assert text in module
    kinds = [ComputePipelineKind.fs_distance_batch, ComputePipelineKind.pgl_action_batch,
             ComputePipelineKind.geodesic_rk4_step, ComputePipelineKind.idempotent_newton, ComputePipelineKind.s3_cull_balls]
    catalogue = orvik.catalogue()
    assert [orvik.entryPoint(k) for k in kinds] == [c["entry_point"] for c in catalogue["compute"]]
    assert catalogue["WORKGROUP_SIZE"] == orvik.WORKGROUP_SIZE
    assert catalogue["vertex"]["entry_point"] == orvik.VERTEX_ENTRY_POINT
    # Every vertex pipeline's descriptor: what a render pipeline's vertex stage needs.
    camera_desc = VertexPipelineDesc.forKind(VertexPipelineKind.s3_camera_vertex)
    objects_desc = VertexPipelineDesc.forKind(VertexPipelineKind.s3_object_vertex)
    assert orvik.allVertexPipelines() == [VertexPipelineDesc.forKind(VertexPipelineKind.dehomogenize_vertex),
                                          camera_desc, objects_desc]
    assert "fn s3_object_vertex(" in orvik.wgsl_s3_object_vertex
    assert objects_desc.shader == orvik.wgsl_s3_object_vertex
    assert camera_desc.kind == VertexPipelineKind.s3_camera_vertex and camera_desc.shader == camera_desc.module()
    assert camera_desc.moduleParts() == ["wgsl_s3_camera_vertex"] and camera_desc.entryPoint() == "s3_camera_vertex"
    assert [b["name"] for b in camera_desc.bindings()] == ["view", "projection"]
    assert [a["format"] for a in camera_desc.attributes()] == ["float32x4"]
    # And every compute pipeline's: what createComputePipeline needs.
    action = orvik.ComputePipelineDesc.forKind(ComputePipelineKind.pgl_action_batch)
    assert orvik.allComputePipelines()[1] == action and action.kind == ComputePipelineKind.pgl_action_batch
    assert action.workgroup_size == orvik.WORKGROUP_SIZE and action.entryPoint() == "pgl_action_batch"
    assert action.module() == "\n".join(orvik.WGSL_TEXTS[n] for n in orvik.pipelineModuleParts(action.kind))
    assert action.module().endswith(action.shader) and [b["binding"] for b in action.bindings()] == [0, 1, 2]


if __name__ == "__main__":
    for part in (points_and_charts, transformations, world_metric, motions, batches, picking, vector_primitives,
                 shaders):
        part()
    print("tour: every name used")
