// A strict TypeScript consumer that uses every export of the package; it must
// type-check with tsc --strict --noEmit against the installed package.
import * as orvik from 'orvik';
import type {
    CameraVertex, Catalogue, CatalogueBinding, CatalogueComputePipeline, ComputePipelineDesc, GeodesicRay, GeodesicState, VertexPipelineDesc, HomVec4, MeshRayHit, PGL4, QuaternionPair, RayHit,
    WgslTextName,
} from 'orvik';

const p: HomVec4 = orvik.homVec4(1, 2, 3, 4);
const q: HomVec4 = orvik.fromCartesian(0.5, 0, 1, new Float64Array(4));
const m: PGL4 = orvik.mul(orvik.pglTranslate(1, 2, 3), orvik.pglScale(2, 2, 2));
const numbers: number[] = [
    orvik.W_EPS, orvik.R_TOLMERA_KM, orvik.fsDistance(p, q), orvik.wFromDistance(1000, orvik.R_TOLMERA_KM * 1000),
    orvik.sFromW(0.5, 1), orvik.norm(p), orvik.dot(p, q), orvik.det(m), orvik.inverseResidual(m, orvik.affineInverse(m)),
    orvik.homVec4Get(orvik.homVec4Set(p, 0, 1), 0), orvik.pgl4Get(orvik.pgl4Set(m, 0, 3, 1), 0, 3), orvik.WORKGROUP_SIZE,
];
const flags: boolean[] = [orvik.isSamePoint(p, q, 1e-9), orvik.isAntipodalTo(p, q, 1e-9), orvik.portableMath,
    orvik.isFinite(p), orvik.isFinite(m), orvik.inverseResidualBelow(m, orvik.affineInverse(m), 1e-12)];

// The motions of S³, the host steps of the shaders and the descriptors.
const walk: PGL4 = orvik.pglGeodesicTranslate(p, q, 0.1);
const pair: QuaternionPair = orvik.quaternionsOf(walk);
const state: GeodesicState = orvik.geodesicFlow(new Float64Array(8), 0.5);
const motions: Float64Array[] = [
    orvik.pglGeodesicTranslateMeters(p, q, 1000, 2e6, new Float64Array(16)), orvik.geodesicExp(p, q), orvik.geodesicLog(p, q),
    orvik.geodesicInterpolate(p, q, 0.5), orvik.pglFromQuaternions(pair.subarray(0, 4), pair.subarray(4)),
    orvik.pglInterpolate(walk, orvik.identity(), 0.5), orvik.pglOrthonormalize(walk), orvik.pglLookAt(p, q, orvik.homVec4(0, 1, 0, 0)),
    orvik.cpuGeodesicRk4Step(state, 0.01), orvik.cpuGeodesicRk4Batch(0.01, state, state), orvik.cpuIdempotentNewtonStep(m),
    orvik.cpuIdempotentNewtonBatch(new Float64Array(32)),
];
const distances: number[] = [orvik.geodesicDistance(p, q), orvik.s3Distance(p, q)];
const desc: ComputePipelineDesc = orvik.computePipelineDesc(orvik.ComputePipelineKind.geodesic_rk4_step);
const descTexts: string[] = [desc.module, desc.entryPoint, desc.shader, desc.bindings[0].name, ...orvik.pipelineModuleParts(desc.kind)];
const card: orvik.AffineCard = orvik.pickBestCard(p);
const cards: number = orvik.AffineCard.UZ + card;
const arrays: Float64Array[] = [
    orvik.normalize(p), orvik.cartesian3(p), orvik.identity(), orvik.apply(m, p, new Float64Array(4)), orvik.transpose(m),
    orvik.normalizeDet(m), orvik.inverse(m, 1e-12, 40), orvik.pglRotateZ(1), orvik.pglRotateXY(1), orvik.pglRotateXZ(1),
    orvik.pglRotateYZ(1), orvik.pglRotateXW(1), orvik.pglRotateYW(1), orvik.pglRotateZW(1, m),
    orvik.pglPerspective(1, 1, 0.1, 10), orvik.computeResonance(m), orvik.computeProjector(m, 1e-3),
    orvik.deformedTensorProduct(m, m, 0.5),
];
const points: Float64Array = orvik.alloc(Float64Array, 8);
const gpu: Float32Array = orvik.alloc(Float32Array, 8);
const batches: (Float64Array | Float32Array)[] = [
    orvik.applyBatch(m, points), orvik.cpuPGLActionBatch(m, points, points), orvik.fsDistanceBatch(points, p),
    orvik.cpuFSDistanceBatch(points, p), orvik.detBatch(new Float64Array(32)), orvik.batchToGpu(points, gpu),
    orvik.homVec4ToGpu(p), orvik.pgl4ToGpu(m), orvik.refresh(points),
];
const products: Float64Array[] = [orvik.mulBatch(new Float64Array(32), new Float64Array(32)), orvik.mulBatch(m, new Float64Array(32), points)];
const eye: CameraVertex = orvik.cpuS3CameraVertex(walk, m, p);
const records: Float64Array = orvik.cpuS3CameraVertexBatch(walk, m, new Float64Array(8));
const frame: PGL4 = orvik.pglFrameAt(p, q, orvik.homVec4(0, 1, 0, 0));
const placed: CameraVertex = orvik.cpuS3ObjectVertex(walk, frame, orvik.pglPerspectiveReversedZ(1.2, 1.5, 0.01), p);
const modelViews: Float32Array = orvik.modelViewBatchToGpu(walk, new Float64Array(32));
const modelView: Float32Array = orvik.modelViewToGpu(walk, frame);
const local: Float32Array = orvik.pointsToLocalGpu(frame, new Float64Array(8));
const seen: CameraVertex = orvik.cameraVertexAt(records, 1, eye);
const eyeCard: orvik.AffineCard = seen.card;
const recordBytes: number = orvik.CAMERA_VERTEX_LAYOUT.size + orvik.CAMERA_VERTEX_LAYOUT.card + eyeCard;
const eyeParts: HomVec4[] = [eye.clip_position, eye.eye_position];
orvik.free(gpu);
orvik.free(points);

const name: WgslTextName = orvik.wgslModuleParts()[0];
const texts: string[] = [orvik.WGSL_TEXTS[name], orvik.buildWgslModule(), orvik.buildWgslVertexModule(),
    orvik.VERTEX_ENTRY_POINT, orvik.entryPoint(orvik.ComputePipelineKind.pgl_action_batch), ...orvik.wgslVertexModuleParts()];
const cat: Catalogue = orvik.catalogue();
const pipeline: CatalogueComputePipeline = cat.compute[orvik.ComputePipelineKind.fs_distance_batch];
const binding: CatalogueBinding = pipeline.bindings[0];
const layout: 'uniform' | 'storage' | 'read-only-storage' = binding.layout_type;

// The descriptor-shaped objects are what WebGPU's own types accept.
const computeEntries: GPUBindGroupLayoutEntry[] = orvik.computeBindGroupLayoutEntries(orvik.ComputePipelineKind.pgl_action_batch);
const vertexEntries: GPUBindGroupLayoutEntry[] = orvik.vertexBindGroupLayoutEntries();
const buffers: GPUVertexBufferLayout[] = orvik.vertexBufferLayouts();
const camera: orvik.VertexPipelineKind = orvik.VertexPipelineKind.s3_camera_vertex;
const cameraEntries: GPUBindGroupLayoutEntry[] = orvik.vertexBindGroupLayoutEntries(0, camera);
const cameraBuffers: GPUVertexBufferLayout[] = orvik.vertexBufferLayouts(camera);
const cameraModule: string = orvik.vertexPipelineModule(camera);
const cameraText: string = cat.vertex_pipelines[camera].module.parts.map((n) => orvik.WGSL_TEXTS[n]).join('\n');
const rowMajor: PGL4 = orvik.fromRowMajor(m, new Float64Array(16));
const lanes: number[] = [orvik.simdDot4(p, q), orvik.cordicInvSqrt(2), ...orvik.simdNormalize3(p)];
const cameraDesc: VertexPipelineDesc = orvik.vertexPipelineDesc(camera);
const descs: string[] = [cameraDesc.moduleParts[0], cameraDesc.attributes[0].format, ...orvik.allVertexPipelines().map((d) => d.module),
    ...orvik.allComputePipelines().map((d) => d.entryPoint)];

const zeroNorm: number = orvik.ZERO_NORM_EPS;
export const used = [zeroNorm, rowMajor, lanes, descs, products, records, placed, modelViews, modelView, local, recordBytes, eyeParts, computeEntries, vertexEntries, buffers, cameraEntries, cameraBuffers, cameraModule, cameraText, numbers, flags, cards, arrays, batches, texts, layout, motions, distances, descTexts];

// Picking, culling and the motions' batches.
const ray: GeodesicRay = orvik.cameraRay(orvik.identity(), orvik.identity(), 0, 0);
const hit: RayHit = orvik.geodesicRayTriangle(ray, p, q, orvik.homVec4(0, 1, 0, 1));
const meshHit: MeshRayHit = orvik.geodesicRayMesh(ray, points, new Uint32Array([0, 1, 2]));
const picked: number[] = [orvik.geodesicRayBall(ray, p, 0.1), hit[0] ?? 0, orvik.geodesicRayPoint(ray, 0.5)[3] ?? 0, meshHit.triangle ?? -1];
const inView: boolean = orvik.ballInView(orvik.identity(), orvik.identity(), p, 0.1);
const cullFlags: Uint8Array = orvik.ballInViewBatch(orvik.identity(), orvik.identity(), points, new Float64Array(2));
const motionBatches: Float64Array[] = [orvik.geodesicDistanceBatch(points, p), orvik.geodesicDistanceBatch(points, points),
    orvik.geodesicLogBatch(points, points), orvik.geodesicExpBatch(points, points),
    orvik.geodesicInterpolateBatch(points, points, 0.5, new Float64Array(points.length))];
export const usedToo = [picked, inView, cullFlags, motionBatches];
const reversedZ: PGL4 = orvik.pglPerspectiveReversedZ(1.2, 16 / 9, 0.01);
const objectFrame: PGL4 = orvik.pglFrameAt(p, orvik.homVec4(1, 0, 0, 0), orvik.homVec4(0, 1, 0, 0));
export const usedAlso = [reversedZ, objectFrame];
const planes: Float32Array = orvik.cullPlanesToGpu(orvik.identity(), orvik.identity());
const culled: Uint32Array = orvik.cpuS3CullBalls(orvik.identity(), orvik.identity(), points, new Float64Array(2));
export const usedForCulling = [planes, culled];
