// A strict TypeScript consumer of every export of 'orvik/webgpu' and of the
// members of what it returns; it must type-check against the installed package.
import * as orvik from 'orvik';
import { createRuntime } from 'orvik/webgpu';
import type { BindingData, ComputeKind, ComputeKindName, Runtime, VertexKind, VertexKindName } from 'orvik/webgpu';

export async function use(device: GPUDevice, pass: GPURenderPassEncoder, fragment: GPUFragmentState): Promise<number> {
    const rt: Runtime = await createRuntime(device);
    const kinds: ComputeKindName[] = ['pgl_action_batch', 'fs_distance_batch', 'geodesic_rk4_step', 'idempotent_newton', 's3_cull_balls'];
    const action: ComputeKind = rt.compute.pgl_action_batch;
    const points: BindingData = orvik.batchToGpu(new Float64Array(8));
    const out = await action.run({ input_points: points, transform: orvik.identity() });
    const moved = out.output_points as Float32Array;
    const pipelines: GPUComputePipeline[] = kinds.map((k) => rt.compute[k].pipeline);
    const layouts: GPUBindGroupLayout[] = [action.bindGroupLayout, rt.vertex.s3_camera_vertex.bindGroupLayout];
    const sizes: number[] = [action.workgroupSize, action.bindings[0].min_binding_size, action.entryPoint.length];
    const name: VertexKindName = 's3_camera_vertex';
    const camera: VertexKind = rt.vertex[name];
    const pipeline: GPURenderPipeline = await camera.createPipeline({ fragment, primitive: { topology: 'point-list' } });
    camera.setUniform('view', orvik.identity());
    camera.setUniform('projection', orvik.pglPerspective(1, 1, 0.1, 10));
    camera.setVertices('position', new Float64Array(8));
    camera.draw(pass, pipeline, { instances: 2 });
    const same: boolean = rt.device === device && camera.kind === name && camera.entryPoint.length > 0;
    return moved.length + pipelines.length + layouts.length + sizes.length + camera.bindings.length + camera.attributes.length + Number(same);
}
