// The package as a WebGPU host (the subpath 'orvik/webgpu'): given a
// GPUDevice it builds every pipeline of the catalogue from its descriptors
// (a kind added to the catalogue appears here with nothing written for it),
// makes the buffers in the shaders' layouts, runs the compute kinds on typed
// arrays or on the caller's GPU buffers and reads the results back, and sets
// up the vertex pipelines' draw on the caller's render pass.
//
// How a compute kind is run, read from its bindings: the bindings the shader
// only reads (read-only storage and uniforms) and a read_write binding the
// caller passes are its inputs; every other read_write binding is an output,
// made by the runtime. The first storage binding passed gives the element
// count n (its bytes over the binding's element size, the minimum binding
// size), an output holds n elements of its own size, and n invocations run
// (each shader returns for an index past its data).

import { WGSL_TEXTS, catalogue } from './catalogue.js';
import { detached } from './checks.js';

// WebGPU's flags, written out so that the module loads where the globals are
// missing (a Node process that has not installed a WebGPU implementation).
const STAGE = { VERTEX: 0x1, FRAGMENT: 0x2, COMPUTE: 0x4 };
const USAGE = { MAP_READ: 0x1, COPY_SRC: 0x4, COPY_DST: 0x8, VERTEX: 0x20, UNIFORM: 0x40, STORAGE: 0x80 };
const MAP_READ = 0x1;

/** Returns the bytes of a typed array as the GPU takes them: a Float64Array rounded to f32, element k to element k. */
function gpuBytes(data, what, name) {
    if (data instanceof Float64Array || data instanceof Float32Array || data instanceof Uint32Array || data instanceof Int32Array) {
        // A detached array is refused, never taken for an empty one.
        detached(data, what, name);
        return data instanceof Float64Array ? Float32Array.from(data) : data;
    }
    throw new TypeError(`${what}: ${name} must be a Float32Array, a Float64Array (rounded to f32) or a GPUBuffer, not ${describe(data)}`);
}

function describe(v) {
    if (v === null || v === undefined) return String(v);
    return typeof v === 'object' ? `a ${v.constructor?.name ?? 'object'}` : `a ${typeof v}`;
}

const isBuffer = (v) => v !== null && typeof v === 'object' && typeof v.mapAsync === 'function' && typeof v.size === 'number';

/** Runs `make` in validation scopes and throws an Error carrying `what` and the first message caught. */
async function validated(device, what, make) {
    device.pushErrorScope('internal');
    device.pushErrorScope('validation');
    let value;
    let thrown = null;
    try {
        value = await make();
    } catch (e) {
        thrown = e;
    }
    const validation = await device.popErrorScope();
    const internal = await device.popErrorScope();
    const error = thrown ?? validation ?? internal;
    if (error) throw new Error(`${what}: ${error.message ?? error}`);
    return value;
}

/** Compiles `code` and throws an Error with the WGSL compiler's messages when it has errors. */
async function shaderModule(device, code, what) {
    const module = device.createShaderModule({ code, label: what });
    const info = await module.getCompilationInfo();
    const errors = info.messages.filter((m) => m.type === 'error');
    if (errors.length) {
        throw new Error(`${what}: the WGSL does not compile: ${errors.map((m) => `${m.lineNum}:${m.linePos} ${m.message.trim()}`).join('; ')}`);
    }
    return module;
}

function layoutEntries(bindings, visibility) {
    return bindings.map((b) => ({ binding: b.binding, visibility, buffer: { type: b.layout_type, minBindingSize: b.min_binding_size } }));
}

/** Throws unless the device offers what the catalogue's pipelines need. */
function checkLimits(device, cat) {
    const limits = device.limits;
    const need = (name, value) => {
        if (limits[name] < value) throw new RangeError(`orvik/webgpu: the device's ${name} is ${limits[name]}, the catalogue's pipelines need ${value}`);
    };
    for (const p of cat.compute) {
        need('maxComputeInvocationsPerWorkgroup', p.workgroup_size);
        need('maxComputeWorkgroupSizeX', p.workgroup_size);
        need('maxStorageBuffersPerShaderStage', p.bindings.filter((b) => b.buffer_type === 'storage').length);
        need('maxUniformBuffersPerShaderStage', p.bindings.filter((b) => b.buffer_type === 'uniform').length);
    }
    for (const p of cat.vertex_pipelines) {
        need('maxVertexBuffers', p.attributes.length);
        need('maxUniformBuffersPerShaderStage', p.bindings.filter((b) => b.buffer_type === 'uniform').length);
    }
}

/**
 * Creates the runtime on `device`: every compute and vertex pipeline of the
 * catalogue, built and checked (a WGSL error or a layout the device refuses
 * is an Error carrying the compiler's or the validation's message).
 */
export async function createRuntime(device) {
    if (!device || typeof device.createComputePipeline !== 'function') {
        throw new TypeError(`createRuntime: device must be a GPUDevice, not ${describe(device)}`);
    }
    const cat = catalogue();
    checkLimits(device, cat);
    let lost = null;
    device.lost?.then((info) => {
        lost = info;
    });
    const alive = (what) => {
        if (lost) throw new Error(`${what}: the device was lost (${lost.reason ?? 'unknown'}: ${lost.message ?? ''})`);
    };

    const compute = {};
    for (const p of cat.compute) compute[p.kind] = await computeKind(device, p, alive);
    const vertex = {};
    for (const p of cat.vertex_pipelines) vertex[p.kind] = vertexKind(device, p, alive);
    return Object.freeze({ device, compute: Object.freeze(compute), vertex: Object.freeze(vertex) });
}

/** The module of a catalogue pipeline: its texts joined in module order. */
const moduleCode = (p) => p.module.parts.map((n) => WGSL_TEXTS[n]).join('\n');

async function computeKind(device, p, alive) {
    const code = moduleCode(p);
    const what = `orvik/webgpu ${p.kind}`;
    const module = await shaderModule(device, code, what);
    const layout = device.createBindGroupLayout({ entries: layoutEntries(p.bindings, STAGE.COMPUTE), label: p.kind });
    const pipeline = await validated(device, `${what}: the pipeline`, () => device.createComputePipelineAsync({
        layout: device.createPipelineLayout({ bindGroupLayouts: [layout] }),
        compute: { module, entryPoint: p.entry_point },
        label: p.kind,
    }));
    const names = p.bindings.map((b) => b.name);
    // A runtime-sized array (array<T>) holds one element per item; any other
    // storage binding (draw_args, array<atomic<u32>, 4>) its own fixed size.
    const perItem = (b) => /^array<[^,]*>$/.test(b.wgsl_type);
    const bytesOf = (b, count) => (perItem(b) ? count * b.min_binding_size : b.min_binding_size);
    // Indices and counters are read back as the integers they are.
    const ArrayOf = (b) => (/u32/.test(b.wgsl_type) ? Uint32Array : Float32Array);

    /**
     * Runs the kind on `inputs` (binding name → typed array or GPUBuffer)
     * and resolves to its outputs (binding name → Float32Array read back, or
     * the GPUBuffer the caller passed for it). `outputs` may name GPUBuffers
     * for the outputs, which are then written and not read back.
     */
    async function run(inputs, outputs = {}) {
        alive(what);
        if (inputs === null || typeof inputs !== 'object') throw new TypeError(`${what}: inputs must be an object of buffers by binding name, not ${describe(inputs)}`);
        for (const name of [...Object.keys(inputs), ...Object.keys(outputs)]) {
            if (!names.includes(name)) throw new TypeError(`${what}: no binding named ${name}; its bindings are ${names.join(', ')}`);
        }
        const made = [];
        const bound = [];
        const results = [];
        let count = null;
        try {
            for (const b of p.bindings) {
                const given = inputs[b.name] ?? outputs[b.name];
                const usage = b.buffer_type === 'uniform' ? USAGE.UNIFORM : USAGE.STORAGE;
                const elements = (size) => {
                    if (b.buffer_type !== 'storage' || !perItem(b) || count !== null) return;
                    if (size % b.min_binding_size !== 0) throw new TypeError(`${what}: ${b.name} holds ${size} bytes, not a multiple of its element's ${b.min_binding_size}`);
                    count = size / b.min_binding_size;
                };
                if (given === undefined) {
                    if (b.access !== 'read_write') throw new TypeError(`${what}: the input ${b.name} is missing`);
                    bound.push([b, null]);
                    continue;
                }
                if (isBuffer(given)) {
                    if ((given.usage & usage) === 0) throw new TypeError(`${what}: the buffer for ${b.name} lacks the usage ${b.buffer_type === 'uniform' ? 'UNIFORM' : 'STORAGE'}`);
                    if (given.size < b.min_binding_size) throw new RangeError(`${what}: the buffer for ${b.name} holds ${given.size} bytes, fewer than its ${b.min_binding_size}`);
                    if (b.name in inputs) elements(given.size);
                    bound.push([b, given]);
                    if (b.access === 'read_write') results.push([b, given, false]);
                    continue;
                }
                const bytes = gpuBytes(given, what, b.name);
                if (b.buffer_type === 'uniform' && bytes.byteLength !== b.min_binding_size) {
                    throw new RangeError(`${what}: ${b.name} must hold ${b.min_binding_size / 4} numbers (${b.wgsl_type}), got ${bytes.length}`);
                }
                elements(bytes.byteLength);
                const buffer = device.createBuffer({ size: Math.max(4, bytes.byteLength), usage: usage | USAGE.COPY_DST | USAGE.COPY_SRC, label: b.name });
                made.push(buffer);
                device.queue.writeBuffer(buffer, 0, bytes.buffer, bytes.byteOffset, bytes.byteLength);
                bound.push([b, buffer]);
                if (b.access === 'read_write') results.push([b, buffer, true]);
            }
            if (count === null) throw new TypeError(`${what}: no storage input gives the number of elements`);
            for (const entry of bound) {
                if (entry[1] !== null) continue;
                const b = entry[0];
                const buffer = device.createBuffer({ size: Math.max(4, bytesOf(b, count)), usage: USAGE.STORAGE | USAGE.COPY_SRC, label: b.name });
                made.push(buffer);
                entry[1] = buffer;
                results.push([b, buffer, true]);
            }
            for (const [b, buffer] of bound) {
                if (b.access === 'read_write' && buffer.size < bytesOf(b, count)) {
                    throw new RangeError(`${what}: the buffer for ${b.name} holds ${buffer.size} bytes, fewer than the ${bytesOf(b, count)} of ${count} elements`);
                }
            }
            const groups = Math.ceil(count / p.workgroup_size);
            if (groups > device.limits.maxComputeWorkgroupsPerDimension) {
                throw new RangeError(`${what}: ${count} elements need ${groups} workgroups, more than the device's ${device.limits.maxComputeWorkgroupsPerDimension}`);
            }
            const reads = [];
            await validated(device, what, () => {
                const group = device.createBindGroup({ layout, entries: bound.map(([b, buffer]) => ({ binding: b.binding, resource: { buffer } })) });
                const encoder = device.createCommandEncoder();
                const pass = encoder.beginComputePass();
                pass.setPipeline(pipeline);
                pass.setBindGroup(0, group);
                if (groups > 0) pass.dispatchWorkgroups(groups);
                pass.end();
                for (const [b, buffer, back] of results) {
                    if (!back) continue;
                    const bytes = bytesOf(b, count) || 4;
                    const staging = device.createBuffer({ size: Math.ceil(bytes / 4) * 4, usage: USAGE.MAP_READ | USAGE.COPY_DST });
                    made.push(staging);
                    encoder.copyBufferToBuffer(buffer, 0, staging, 0, staging.size);
                    reads.push([b, staging, bytes]);
                }
                device.queue.submit([encoder.finish()]);
            });
            const out = {};
            for (const [b, buffer, back] of results) if (!back) out[b.name] = buffer;
            await Promise.all(reads.map(async ([b, staging, bytes]) => {
                try {
                    await staging.mapAsync(MAP_READ);
                } catch (e) {
                    alive(what);
                    throw new Error(`${what}: reading ${b.name} back failed: ${e.message ?? e}`);
                }
                out[b.name] = new (ArrayOf(b))(staging.getMappedRange().slice(0, bytesOf(b, count)));
                staging.unmap();
            }));
            return out;
        } finally {
            for (const buffer of made) buffer.destroy();
        }
    }

    return Object.freeze({
        kind: p.kind,
        entryPoint: p.entry_point,
        workgroupSize: p.workgroup_size,
        bindings: Object.freeze(p.bindings.map((b) => Object.freeze({ ...b }))),
        pipeline,
        bindGroupLayout: layout,
        run,
    });
}

function vertexKind(device, p, alive) {
    const what = `orvik/webgpu ${p.kind}`;
    const storage = p.bindings.filter((b) => b.buffer_type === 'storage');
    // A device at the compatibility level may offer no storage buffer to a
    // vertex shader unless asked for one: such a kind is described but not
    // built (building its layout would be a validation error on the device),
    // and using it says which limit to request.
    const vertexStorage = device.limits.maxStorageBuffersInVertexStage;
    if (storage.length > 0 && vertexStorage !== undefined && vertexStorage < storage.length) {
        const refuse = () => {
            throw new RangeError(`${what}: the device's maxStorageBuffersInVertexStage is ${vertexStorage}, this kind needs ${storage.length}; request it in requiredLimits when calling requestDevice()`);
        };
        return Object.freeze({
            kind: p.kind,
            entryPoint: p.entry_point,
            bindings: Object.freeze(p.bindings.map((b) => Object.freeze({ ...b }))),
            attributes: Object.freeze(p.attributes.map((a) => Object.freeze({ ...a }))),
            available: false,
            get bindGroupLayout() { return refuse(); },
            createPipeline: async () => refuse(),
            setUniform: refuse,
            setStorage: refuse,
            setVertices: refuse,
            draw: refuse,
        });
    }
    const layout = device.createBindGroupLayout({ entries: layoutEntries(p.bindings, STAGE.VERTEX), label: p.kind });
    const buffers_ = Object.fromEntries(p.bindings.filter((b) => b.buffer_type !== 'storage').map((b) => [b.name, device.createBuffer({
        size: b.min_binding_size, usage: USAGE.UNIFORM | USAGE.COPY_DST, label: b.name,
    })]));
    let group = null;
    const bindGroup = () => {
        if (group) return group;
        for (const b of storage) if (!buffers_[b.name]) throw new TypeError(`${what}: the storage buffer ${b.name} was never set (setStorage)`);
        group = device.createBindGroup({ layout, entries: p.bindings.map((b) => ({ binding: b.binding, resource: { buffer: buffers_[b.name] } })) });
        return group;
    };
    const owned = new Set();
    const attributes = p.attributes;
    const buffers = attributes.map((a) => ({ arrayStride: a.bytes, stepMode: 'vertex', attributes: [{ shaderLocation: a.location, format: a.format, offset: 0 }] }));
    const vertices = {};

    return Object.freeze({
        kind: p.kind,
        available: true,
        entryPoint: p.entry_point,
        bindings: Object.freeze(p.bindings.map((b) => Object.freeze({ ...b }))),
        attributes: Object.freeze(attributes.map((a) => Object.freeze({ ...a }))),
        bindGroupLayout: layout,
        /**
         * Creates the render pipeline of this vertex kind with the caller's
         * fragment stage (module, entry point, targets) and, if given, its
         * primitive, depth-stencil and multisample states.
         */
        async createPipeline({ fragment, primitive, depthStencil, multisample } = {}) {
            alive(what);
            if (!fragment?.module) throw new TypeError(`${what}: createPipeline needs a fragment stage { module, entryPoint, targets }`);
            const module = await shaderModule(device, moduleCode(p), what);
            return validated(device, `${what}: the render pipeline`, () => device.createRenderPipelineAsync({
                layout: device.createPipelineLayout({ bindGroupLayouts: [layout] }),
                vertex: { module, entryPoint: p.entry_point, buffers },
                fragment, primitive: primitive ?? { topology: 'point-list' }, depthStencil, multisample,
                label: p.kind,
            }));
        },
        /** Writes uniform `name` (a matrix: 16 numbers, rounded to f32 from a Float64Array). */
        setUniform(name, data) {
            alive(what);
            const b = p.bindings.find((x) => x.name === name && x.buffer_type !== 'storage');
            if (!b) throw new TypeError(`${what}: no uniform named ${name}; its uniforms are ${p.bindings.filter((x) => x.buffer_type !== 'storage').map((x) => x.name).join(', ')}`);
            const bytes = gpuBytes(data, what, name);
            if (bytes.byteLength !== b.min_binding_size) throw new RangeError(`${what}: ${name} must hold ${b.min_binding_size / 4} numbers, got ${bytes.length}`);
            device.queue.writeBuffer(buffers_[name], 0, bytes.buffer, bytes.byteOffset, bytes.byteLength);
        },
        /**
         * Sets storage buffer `name` (for s3_object_vertex the model-views,
         * 16 numbers per object) to a typed array, copied to a buffer the
         * runtime owns, or to a GPUBuffer with STORAGE usage.
         */
        setStorage(name, data) {
            alive(what);
            const b = storage.find((x) => x.name === name);
            if (!b) throw new TypeError(`${what}: no storage buffer named ${name}; its storage buffers are ${storage.map((x) => x.name).join(', ') || 'none'}`);
            let buffer = data;
            if (isBuffer(data)) {
                if ((data.usage & USAGE.STORAGE) === 0) throw new TypeError(`${what}: the buffer for ${name} lacks the usage STORAGE`);
                if (data.size < b.min_binding_size) throw new RangeError(`${what}: the buffer for ${name} holds ${data.size} bytes, fewer than ${b.min_binding_size}`);
            } else {
                const bytes = gpuBytes(data, what, name);
                if (bytes.byteLength === 0 || bytes.byteLength % b.min_binding_size !== 0) {
                    throw new RangeError(`${what}: ${name} must hold a positive multiple of ${b.min_binding_size / 4} numbers, got ${bytes.length}`);
                }
                buffer = device.createBuffer({ size: bytes.byteLength, usage: USAGE.STORAGE | USAGE.COPY_DST, label: name });
                device.queue.writeBuffer(buffer, 0, bytes.buffer, bytes.byteOffset, bytes.byteLength);
            }
            if (owned.has(buffers_[name])) {
                owned.delete(buffers_[name]);
                buffers_[name].destroy();
            }
            if (buffer !== data) owned.add(buffer);
            buffers_[name] = buffer;
            group = null;
        },
        /** Sets vertex input `name` to a typed array (copied to a buffer the runtime owns) or a GPUBuffer with VERTEX usage. */
        setVertices(name, data) {
            alive(what);
            const a = attributes.find((x) => x.name === name);
            if (!a) throw new TypeError(`${what}: no vertex input named ${name}; its inputs are ${attributes.map((x) => x.name).join(', ')}`);
            let buffer = data;
            if (isBuffer(data)) {
                if ((data.usage & USAGE.VERTEX) === 0) throw new TypeError(`${what}: the buffer for ${name} lacks the usage VERTEX`);
            } else {
                const bytes = gpuBytes(data, what, name);
                if (bytes.byteLength % a.bytes !== 0) throw new TypeError(`${what}: ${name} holds ${bytes.byteLength} bytes, not a multiple of its ${a.bytes} per vertex`);
                vertices[name]?.owned && vertices[name].buffer.destroy();
                buffer = device.createBuffer({ size: Math.max(4, bytes.byteLength), usage: USAGE.VERTEX | USAGE.COPY_DST, label: name });
                device.queue.writeBuffer(buffer, 0, bytes.buffer, bytes.byteOffset, bytes.byteLength);
            }
            vertices[name] = { buffer, owned: buffer !== data, count: Math.floor(buffer.size / a.bytes) };
        },
        /** Records the draw on `pass` with `pipeline` (from createPipeline): every vertex set, `instances` instances (1 unless given). */
        draw(pass, pipeline, { instances = 1, count } = {}) {
            alive(what);
            for (const a of attributes) if (!vertices[a.name]) throw new TypeError(`${what}: the vertex input ${a.name} was never set`);
            pass.setPipeline(pipeline);
            pass.setBindGroup(0, bindGroup());
            attributes.forEach((a, slot) => pass.setVertexBuffer(slot, vertices[a.name].buffer));
            pass.draw(count ?? Math.min(...attributes.map((a) => vertices[a.name].count)), instances);
        },
    });
}
