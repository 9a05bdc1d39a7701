// The WGSL texts and the pipeline catalogue, read from the module once, and
// the same facts shaped as WebGPU's descriptors.

import { text, texts, wasm } from './loader.js';

/** Every WGSL text of the bridge under its constant's name, in the library's order. */
export const WGSL_TEXTS = Object.freeze(Object.fromEntries(
    texts(0).map((name, i) => [name, text(1, i)])));
/** Invocations per workgroup of the batch pipelines. */
export const WORKGROUP_SIZE = wasm.orvik_workgroup_size();
/** The entry point of the vertex module. */
export const VERTEX_ENTRY_POINT = text(8);
const COMPUTE_MODULE = text(2);
const VERTEX_MODULE = text(3);
const ENTRY_POINTS = texts(5);
const CATALOGUE = text(4);
const PIPELINE_MODULES = texts(9);
// The catalogue as parsed once, for the functions below; callers get copies.
const CAT = JSON.parse(CATALOGUE);

/** Returns the compute module: the compute texts joined in module order. */
export function buildWgslModule() {
    return COMPUTE_MODULE;
}

/** Returns the vertex module. */
export function buildWgslVertexModule() {
    return VERTEX_MODULE;
}

/** Returns the names of the compute module's texts, in module order. */
export function wgslModuleParts() {
    return [...texts(6)];
}

/** Returns the names of the vertex module's texts, in module order. */
export function wgslVertexModuleParts() {
    return [...texts(7)];
}

/** The compute pipelines, as the library numbers them (read from the catalogue). */
export const ComputePipelineKind = Object.freeze(Object.fromEntries(
    CAT.compute.map((p) => [p.kind, p.value])));

/** Returns the entry point of pipeline `kind`; a kind that names no pipeline is a RangeError. */
export function entryPoint(kind) {
    return ENTRY_POINTS[checkKind(kind, 'entryPoint')];
}

/** Returns the names of the texts that make up the module of pipeline `kind`, in module order: its text's preludes, then its text. */
export function pipelineModuleParts(kind) {
    return [...CAT.compute[checkKind(kind, 'pipelineModuleParts')].module.parts];
}

/**
 * Returns what a host needs to build pipeline `kind`, as the library's
 * ComputePipelineDesc and its module(), entryPoint() and bindings() give it:
 * the kind's own text, its workgroup size, the module that compiles by
 * itself, the entry point and the buffer bindings.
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
