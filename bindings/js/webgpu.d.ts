// The types of 'orvik/webgpu', the package as a WebGPU host. They use
// WebGPU's own types (@webgpu/types, or the DOM's where it has them).
import type { Catalogue, CatalogueBinding, ComputePipelineKind, VertexPipelineKind } from './orvik.js';

/** The name of a compute kind of the catalogue, e.g. 'pgl_action_batch'. */
export type ComputeKindName = keyof typeof ComputePipelineKind;
/** The name of a vertex kind of the catalogue, e.g. 's3_camera_vertex'. */
export type VertexKindName = keyof typeof VertexPipelineKind;

/** What a binding takes: a Float32Array (the shaders' layout), a Float64Array (rounded to f32 element by element), 32-bit integers, or a GPUBuffer of the caller's with the binding's usage. */
export type BindingData = Float32Array | Float64Array | Uint32Array | Int32Array | GPUBuffer;

/** One compute kind of the catalogue on the device. */
export interface ComputeKind {
    /** The kind's name in the catalogue. */
    readonly kind: ComputeKindName;
    /** The shader's entry point. */
    readonly entryPoint: string;
    /** Invocations per workgroup. */
    readonly workgroupSize: number;
    /** The kind's buffer bindings, as the catalogue gives them. */
    readonly bindings: readonly Readonly<CatalogueBinding>[];
    /** The compute pipeline, built with an explicit layout. */
    readonly pipeline: GPUComputePipeline;
    /** The layout of bind group 0 (reading it throws when the kind is not available). */
    readonly bindGroupLayout: GPUBindGroupLayout;
    /**
     * Runs the kind: `inputs` maps the bindings the shader reads (and a
     * read_write binding updated in place) to data; the first storage input
     * gives the element count n, one invocation each. Resolves to every
     * read_write binding by name: a Float32Array read back (a Uint32Array for
     * u32 bindings: indices and counters), or the GPUBuffer
     * given for it in `outputs`, which is written and not read back. A wrong
     * name, type, length, size or usage is a TypeError or RangeError naming
     * the binding; a lost device an Error.
     */
    run(inputs: Readonly<Record<string, BindingData>>, outputs?: Readonly<Record<string, GPUBuffer>>): Promise<Record<string, Float32Array | Uint32Array | GPUBuffer>>;
}

/** One vertex kind of the catalogue on the device: its uniforms and vertex buffers, and its draw on the caller's render pass. */
export interface VertexKind {
    /** The kind's name in the catalogue. */
    readonly kind: VertexKindName;
    /** False when the device lacks a limit the kind needs (s3_object_vertex: maxStorageBuffersInVertexStage ≥ 1 on a compatibility-level device); every method then throws a RangeError naming it. */
    readonly available: boolean;
    /** The shader's entry point. */
    readonly entryPoint: string;
    /** The kind's uniform and storage bindings, as the catalogue gives them. */
    readonly bindings: readonly Readonly<CatalogueBinding>[];
    /** The kind's vertex inputs, in location order, as the catalogue gives them. */
    readonly attributes: Catalogue['vertex_pipelines'][number]['attributes'];
    /** The layout of bind group 0. */
    readonly bindGroupLayout: GPUBindGroupLayout;
    /** Creates the render pipeline with the caller's fragment stage (point-list topology unless `primitive` says otherwise); a WGSL or validation error is an Error carrying its message. */
    createPipeline(stages: {
        fragment: GPUFragmentState;
        primitive?: GPUPrimitiveState;
        depthStencil?: GPUDepthStencilState;
        multisample?: GPUMultisampleState;
    }): Promise<GPURenderPipeline>;
    /** Writes uniform `name` (for s3_camera_vertex: 'view' or 'projection', 16 numbers). */
    setUniform(name: string, data: Float32Array | Float64Array): void;
    /** Sets storage buffer `name` (for s3_object_vertex: 'model_views', 16 numbers an object) from data or a GPUBuffer with STORAGE usage. */
    setStorage(name: string, data: BindingData): void;
    /** Sets vertex input `name` (for s3_camera_vertex: 'position', 4 numbers a point) from data or a GPUBuffer with VERTEX usage. */
    setVertices(name: string, data: BindingData): void;
    /** Records the draw on `pass` with `pipeline`: every vertex set (or `count`), `instances` instances (1 unless given). */
    draw(pass: GPURenderPassEncoder, pipeline: GPURenderPipeline, options?: { instances?: number; count?: number }): void;
}

/** The package as a WebGPU host on one device: every compute and vertex kind of the catalogue. */
export interface Runtime {
    /** The device everything was created on. */
    readonly device: GPUDevice;
    /** Every compute kind, by name. */
    readonly compute: Readonly<Record<ComputeKindName, ComputeKind>>;
    /** Every vertex kind, by name. */
    readonly vertex: Readonly<Record<VertexKindName, VertexKind>>;
}

/**
 * Creates the runtime on `device`: the pipelines of every kind of the
 * catalogue, built from its descriptors. A device without the limits they
 * need is a RangeError naming the limit; a WGSL error an Error with the
 * compiler's message.
 */
export function createRuntime(device: GPUDevice): Promise<Runtime>;
