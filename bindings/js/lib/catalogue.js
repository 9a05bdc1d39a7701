// The WGSL texts and the pipeline catalogue, read from the module once, and
// the same facts shaped as WebGPU's descriptors.

import { text, texts, wasm } from './loader.js';

/**
 * Every WGSL text of the bridge, each under the name of its constant: the
 * three preludes, the five compute texts, then the vertex texts
 * `wgsl_dehomogenize_vertex`, `wgsl_s3_camera_vertex` and
 * `wgsl_s3_object_vertex`. The names are
 * zero-terminated constants. The first eight entries, in this order, make up
 * the compute module.
 */
export const WGSL_TEXTS = Object.freeze(Object.fromEntries(
    texts(0).map((name, i) => [name, text(1, i)])));
/**
 * Invocations per workgroup of every compute pipeline except
 * `idempotent_newton`, which uses 16.
 */
export const WORKGROUP_SIZE = wasm.orvik_workgroup_size();
/**
 * The vertex entry point of `wgsl_dehomogenize_vertex`, in the vertex module
 * (buildWgslVertexModule()); zero-terminated.
 */
export const VERTEX_ENTRY_POINT = text(8);
const COMPUTE_MODULE = text(2);
const VERTEX_MODULE = text(3);
const ENTRY_POINTS = texts(5);
const CATALOGUE = text(4);
const PIPELINE_MODULES = texts(9);
// The catalogue as parsed once, for the functions below; callers get copies.
const CAT = JSON.parse(CATALOGUE);

/**
 * Returns the compute module: wgsl_hom_vec4, wgsl_pgl4, wgsl_geodesic_state,
 * wgsl_fs_distance_batch, wgsl_pgl_action_batch, wgsl_geodesic_rk4_step,
 * wgsl_idempotent_newton and wgsl_s3_cull_balls (the texts of
 * wgslModuleParts()) joined by single line feeds, none before the first or
 * after the last; zero-terminated like the texts. It holds the five compute
 * entry points, which reuse bindings 0..4 of group 0: a pipeline is created for one entry point at a time. The
 * same constant on every call.
 */
export function buildWgslModule() {
    return COMPUTE_MODULE;
}

/**
 * Returns the vertex module: wgsl_hom_vec4 and wgsl_dehomogenize_vertex
 * joined by a single line feed, zero-terminated, the same constant on every
 * call. It holds the vertex entry point and no fragment stage: a host
 * appends its own fragment entry point, or creates a second module for it.
 */
export function buildWgslVertexModule() {
    return VERTEX_MODULE;
}

/**
 * Returns the texts of the compute module, in module order: the first eight
 * entries of WGSL_TEXTS, everything but the vertex texts.
 */
export function wgslModuleParts() {
    return [...texts(6)];
}

/**
 * Returns the texts of the vertex module, in module order: the preludes of
 * `wgsl_dehomogenize_vertex` (wgsl_hom_vec4), then that text.
 */
export function wgslVertexModuleParts() {
    return [...texts(7)];
}

/** The compute pipelines, as the library numbers them (read from the catalogue). */
export const ComputePipelineKind = Object.freeze(Object.fromEntries(
    CAT.compute.map((p) => [p.kind, p.value])));

/**
 * Returns the name of the entry point of `kind` in its text and in the
 * compute module, as a zero-terminated constant: the enumerator's name, except
 * "idempotent_newton_step" for idempotent_newton.
 */
export function entryPoint(kind) {
    return ENTRY_POINTS[checkKind(kind, 'entryPoint')];
}

/**
 * Returns the texts that make up the module of `kind`, in module order: the
 * preludes of its text, then its text.
 */
export function pipelineModuleParts(kind) {
    return [...CAT.compute[checkKind(kind, 'pipelineModuleParts')].module.parts];
}

/**
 * Returns the catalogue entry for `kind`: its `wgsl_*` text, its
 * workgroup size (WORKGROUP_SIZE, or 16 for idempotent_newton) and
 * `kind` itself.
 *
 * A number that names no pipeline is a RangeError.
 */
export function computePipelineDesc(kind) {
    const p = CAT.compute[checkKind(kind, 'computePipelineDesc')];
    return {
        kind: p.value,
        shader: WGSL_TEXTS[p.text],
        workgroup_size: p.workgroup_size,
        module: PIPELINE_MODULES[kind],
        entryPoint: p.entry_point,
        bindings: p.bindings.map((b) => ({ ...b })),
    };
}

function checkKind(kind, fn = 'computeBindGroupLayoutEntries') {
    if (!Number.isInteger(kind) || kind < 0 || kind >= ENTRY_POINTS.length) {
        throw new RangeError(`${fn}: ${kind} is no ComputePipelineKind`);
    }
    return kind;
}

// WebGPU's GPUShaderStage flags, which a layout entry's visibility is made of.
const SHADER_STAGE_VERTEX = 0x1;
const SHADER_STAGE_COMPUTE = 0x4;

function layoutEntries(bindings, group, visibility) {
    return bindings.filter((b) => b.group === group).map((b) => ({
        binding: b.binding,
        visibility,
        buffer: { type: b.layout_type, minBindingSize: b.min_binding_size },
    }));
}

/** Returns the entries of bind group `group` (0 unless given) of compute pipeline `kind`, shaped as WebGPU's GPUBindGroupLayoutEntry. */
export function computeBindGroupLayoutEntries(kind, group = 0) {
    return layoutEntries(CAT.compute[checkKind(kind)].bindings, group, SHADER_STAGE_COMPUTE);
}

/** The vertex pipelines, as the library numbers them (read from the catalogue). */
export const VertexPipelineKind = Object.freeze(Object.fromEntries(
    CAT.vertex_pipelines.map((p) => [p.kind, p.value])));

function vertexPipeline(kind, fn) {
    const all = CAT.vertex_pipelines;
    if (!Number.isInteger(kind) || kind < 0 || kind >= all.length) {
        throw new RangeError(`${fn}: ${kind} is no VertexPipelineKind`);
    }
    return all[kind];
}

/** Returns the module of vertex pipeline `kind` (dehomogenize_vertex unless given), a text that compiles by itself. */
export function vertexPipelineModule(kind = 0) {
    return vertexPipeline(kind, 'vertexPipelineModule').module.parts.map((n) => WGSL_TEXTS[n]).join('\n');
}

/** Returns the entries of bind group `group` (0 unless given) of vertex pipeline `kind` (dehomogenize_vertex unless given), shaped as WebGPU's GPUBindGroupLayoutEntry. */
export function vertexBindGroupLayoutEntries(group = 0, kind = 0) {
    return layoutEntries(vertexPipeline(kind, 'vertexBindGroupLayoutEntries').bindings, group, SHADER_STAGE_VERTEX);
}

/** Returns one GPUVertexBufferLayout per vertex input of vertex pipeline `kind` (dehomogenize_vertex unless given), in location order: each a tightly packed buffer of its own. */
export function vertexBufferLayouts(kind = 0) {
    return vertexPipeline(kind, 'vertexBufferLayouts').attributes.map((a) => ({
        arrayStride: a.bytes,
        stepMode: 'vertex',
        attributes: [{ shaderLocation: a.location, format: a.format, offset: 0 }],
    }));
}

/** Returns the catalogue (texts, modules, pipelines, bindings, vertex inputs, buffer layouts) as a new plain object. */
export function catalogue() {
    return JSON.parse(CATALOGUE);
}

/** Whether the module computes acos, cos, sin and pow with the library's own functions (it always does). */
export const portableMath = wasm.orvik_portable_math() === 1;

/**
 * Returns the descriptors of all five kinds; element k is
 * forKind(ComputePipelineKind(k)).
 */
export function allComputePipelines() {
    return CAT.compute.map((p) => computePipelineDesc(p.value));
}

/**
 * Returns the catalogue entry for `kind`: its `wgsl_*` text and `kind`.
 *
 * A number that names no pipeline is a RangeError.
 */
export function vertexPipelineDesc(kind) {
    const p = vertexPipeline(kind, 'vertexPipelineDesc');
    return {
        kind: p.value,
        shader: WGSL_TEXTS[p.text],
        module: p.module.parts.map((n) => WGSL_TEXTS[n]).join('\n'),
        moduleParts: [...p.module.parts],
        entryPoint: p.entry_point,
        bindings: p.bindings.map((b) => ({ ...b })),
        attributes: p.attributes.map((a) => ({ ...a })),
    };
}

/**
 * Returns the descriptors of the three vertex kinds; element k is
 * VertexPipelineDesc::forKind(VertexPipelineKind(k)).
 */
export function allVertexPipelines() {
    return CAT.vertex_pipelines.map((p) => vertexPipelineDesc(p.value));
}
