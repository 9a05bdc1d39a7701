// The checks of the WebGPU runtime ('orvik/webgpu'), shared by Node on Dawn
// (webgpu.test.js) and headless Chromium (browser/run.mjs): every compute
// kind of the catalogue against its CPU counterpart within the bounds of the
// library's WebGPU tests (tests/webgpu/references.mjs), on typed arrays and
// on the caller's GPU buffers; the camera's draw against cpuS3CameraVertex;
// and the bad inputs, each a clear error. Returns one line per check; throws
// at the first failure.

/** A reproducible generator in [-1, 1). */
function generator(seed) {
    let s = seed >>> 0;
    return () => {
        s ^= s << 13; s >>>= 0;
        s ^= s >>> 17;
        s ^= s << 5; s >>>= 0;
        return (s / 2 ** 32) * 2 - 1;
    };
}

const f64 = (a) => Float64Array.from(a);

function within(what, got, expected, tol) {
    let worst = 0;
    for (let i = 0; i < expected.length; ++i) {
        const err = Math.abs(got[i] - expected[i]);
        const t = tol(i);
        if (!(err <= t)) throw new Error(`${what}: element ${i} is ${got[i]}, the CPU gives ${expected[i]} (tolerance ${t})`);
        worst = Math.max(worst, err / t);
    }
    return `${what}: ${expected.length} numbers within ${(100 * worst).toFixed(0)}% of the tolerance`;
}

async function throwsLike(what, call, pattern) {
    try {
        await call();
    } catch (e) {
        if (pattern.test(e.message)) return `${what}: ${e.constructor.name}: ${e.message}`;
        throw new Error(`${what}: the error "${e.message}" does not match ${pattern}`);
    }
    throw new Error(`${what}: no error`);
}

/**
 * Compares s3_cull_balls' output with cpuS3CullBalls on the f32 centres and
 * radii: the count is in draw_args[1] (the other words as written), the
 * indices are the CPU's as a set, in any order, and any the GPU keeps
 * besides lies within the shader's margin (kept by the double test with the
 * radius 0.002 larger, which covers the 2^-10 of the sine).
 */
function cullCheck(orvik, view, proj, centers, radii, out) {
    const cpu = orvik.cpuS3CullBalls(view, proj, Float64Array.from(centers), Float64Array.from(radii));
    const args = out.draw_args;
    const count = args[1];
    if (args[0] !== 36 || args[2] !== 0 || args[3] !== 0) throw new Error(`s3_cull_balls: draw_args ${[...args]}, not (36, count, 0, 0)`);
    const gpu = new Set(out.visible.subarray(0, count));
    if (gpu.size !== count) throw new Error(`s3_cull_balls: ${count} indices counted but ${gpu.size} distinct written`);
    for (const i of cpu) if (!gpu.has(i)) throw new Error(`s3_cull_balls: ball ${i}, kept by cpuS3CullBalls, was dropped`);
    const kept = new Set(cpu);
    let extra = 0;
    for (const i of gpu) {
        if (kept.has(i)) continue;
        ++extra;
        if (!orvik.ballInView(view, proj, Float64Array.from(centers.subarray(4 * i, 4 * i + 4)), radii[i] + 0.002)) {
            throw new Error(`s3_cull_balls: ball ${i} kept, but it lies beyond the margin of every plane`);
        }
    }
    if (cpu.length === 0 || cpu.length === radii.length) throw new Error(`s3_cull_balls: the fixture keeps ${cpu.length} of ${radii.length}; both answers must occur`);
    return `s3_cull_balls: ${count} of ${radii.length} balls drawn (the CPU keeps ${cpu.length}, ${extra} more within the margin)`;
}

/** Runs the checks with `orvik` (the package), `createRuntime` (from 'orvik/webgpu'), a fresh `device` and the reference bounds `refs`. */
export async function runtimeChecks(orvik, createRuntime, device, refs) {
    const lines = [];
    const rt = await createRuntime(device);
    const random = generator(0x0c0ffee);
    const n = 1000;

    // The CPU counterpart of each compute kind and its inputs; a kind the
    // catalogue gains fails here until it has one.
    const points = Float32Array.from({ length: 4 * n }, () => 4 * random());
    const m = orvik.mul(orvik.pglTranslate(0.5, -1, 2), orvik.mul(orvik.pglRotateXW(0.3), orvik.pglScale(1.5, 1, 0.5)));
    const m32 = orvik.pgl4ToGpu(m);
    const states = new Float32Array(8 * n);
    for (let i = 0; i < n; ++i) {
        const q = orvik.normalize(orvik.homVec4(random(), random(), random(), random()));
        const v = orvik.homVec4(random(), random(), random(), random());
        const d = orvik.dot(q, v);
        for (let k = 0; k < 4; ++k) states[8 * i + 4 + k] = v[k] - d * q[k];
        states.set(q, 8 * i);
    }
    const dt = Math.fround(0.05);
    const projectors = new Float32Array(16 * 100);
    for (let i = 0; i < 100; ++i) {
        // Near-projectors: diag(1, 1, 0, 0) turned and perturbed a little.
        const r = orvik.pglRotateXZ(random());
        const p = orvik.mul(r, orvik.mul(orvik.pglScale(1, 1, 0), orvik.transpose(r)));
        p[15] = 0;
        for (let k = 0; k < 16; ++k) projectors[16 * i + k] = p[k] + 0.02 * random();
    }
    const cases = {
        pgl_action_batch: {
            inputs: { input_points: points, transform: m },
            check: (out) => {
                const cpu = orvik.cpuPGLActionBatch(f64(m32), f64(points));
                return within('pgl_action_batch', out.output_points, cpu, (i) => {
                    const p = Math.floor(i / 4);
                    let mag = 0;
                    for (let j = 0; j < 4; ++j) mag += Math.abs(m32[4 * j + (i % 4)] * points[4 * p + j]);
                    return refs.matVecTolerance(mag);
                });
            },
        },
        fs_distance_batch: {
            inputs: { positions: points, reference: orvik.homVec4(0.5, -0.25, 1, 0.75) },
            check: (out) => {
                const cpu = orvik.cpuFSDistanceBatch(f64(points), f64(Float32Array.of(0.5, -0.25, 1, 0.75)));
                return within('fs_distance_batch', out.distances, cpu, (i) => refs.distanceTolerance(cpu[i]));
            },
        },
        geodesic_rk4_step: {
            inputs: { states_in: states, params: Float32Array.of(dt, 0, 0, 0) },
            check: (out) => {
                const cpu = orvik.cpuGeodesicRk4Batch(dt, f64(states));
                return within('geodesic_rk4_step', out.states_out, cpu, (i) => {
                    const y = Array.from(states.subarray(8 * Math.floor(i / 8), 8 * Math.floor(i / 8) + 8));
                    return refs.geodesicTolerance(y, dt, refs.geodesicRk4(y, dt).kMax);
                });
            },
        },
        idempotent_newton: {
            inputs: { matrices: projectors },
            check: (out) => {
                const cpu = orvik.cpuIdempotentNewtonBatch(f64(projectors));
                return within('idempotent_newton', out.matrices, cpu, (i) => {
                    const k = Math.floor(i / 16);
                    return refs.newtonStep(Array.from(projectors.subarray(16 * k, 16 * k + 16))).tol[i % 16];
                });
            },
        },
        s3_cull_balls: (() => {
            const view = orvik.pglLookAt(orvik.homVec4(0.1, 0.2, -0.1, 1), orvik.homVec4(0.3, -1, 0.2, 0), orvik.homVec4(0, 0, 1, 0));
            const proj = orvik.pglPerspective(1.0, 1.5, 0.01, 100);
            const centers = Float32Array.from({ length: 4 * n }, () => random());
            const radii = Float32Array.from({ length: n }, () => 0.2 * (random() + 1));
            return {
                inputs: { centers, radii, draw_args: Uint32Array.of(36, 0, 0, 0), cull_planes: orvik.cullPlanesToGpu(view, proj) },
                check: (out) => cullCheck(orvik, view, proj, centers, radii, out),
            };
        })(),
    };
    for (const kind of Object.keys(rt.compute)) {
        if (!cases[kind]) throw new Error(`the compute kind ${kind} has no CPU counterpart in these checks`);
        lines.push(cases[kind].check(await rt.compute[kind].run(cases[kind].inputs)));
    }

    // The caller's own buffers, in and out: the output is written, not read back.
    const { STORAGE, COPY_DST, COPY_SRC, MAP_READ, UNIFORM } = GPUBufferUsage;
    const input = device.createBuffer({ size: points.byteLength, usage: STORAGE | COPY_DST });
    device.queue.writeBuffer(input, 0, points);
    const output = device.createBuffer({ size: points.byteLength, usage: STORAGE | COPY_SRC });
    const result = await rt.compute.pgl_action_batch.run({ input_points: input, transform: m }, { output_points: output });
    if (result.output_points !== output) throw new Error('the caller\'s output buffer is not what run() resolves to');
    const staging = device.createBuffer({ size: points.byteLength, usage: MAP_READ | COPY_DST });
    const encoder = device.createCommandEncoder();
    encoder.copyBufferToBuffer(output, 0, staging, 0, points.byteLength);
    device.queue.submit([encoder.finish()]);
    await staging.mapAsync(GPUMapMode.READ);
    const fromBuffers = new Float32Array(staging.getMappedRange().slice(0));
    staging.unmap();
    const fromArrays = (await rt.compute.pgl_action_batch.run({ input_points: points, transform: m })).output_points;
    if (!fromBuffers.every((x, i) => Object.is(x, fromArrays[i]))) throw new Error('GPU buffers and typed arrays gave different results');
    lines.push('pgl_action_batch on the caller\'s GPU buffers: the results of typed arrays');

    // The camera's draw: each point lights the pixel cpuS3CameraVertex puts it at.
    lines.push(await cameraDraw(orvik, rt, device));
    // Objects in their frames: each vertex lights the pixel cpuS3ObjectVertex
    // puts it at, on a device that offers a storage buffer to vertex shaders;
    // on one that offers none the kind says which limit to request.
    lines.push(await objectDraw(orvik, rt, device));
    const limited = await createRuntime(altered(device, { limits: { maxStorageBuffersInVertexStage: 0 } }));
    if (limited.vertex.s3_object_vertex.available) throw new Error('s3_object_vertex is available on a device without vertex storage buffers');
    lines.push(await throwsLike('s3_object_vertex without vertex storage buffers', () => limited.vertex.s3_object_vertex.setUniform('object_projection', m),
        /maxStorageBuffersInVertexStage is 0, this kind needs 1; request it in requiredLimits/));

    // Bad input: a clear error naming what is wrong.
    const run = rt.compute.pgl_action_batch.run;
    const bad = [
        ['a binding that does not exist', () => run({ input_points: points, transform: m, points }), /no binding named points; its bindings are input_points, output_points, transform/],
        ['a missing input', () => run({ input_points: points }), /the input transform is missing/],
        ['a transform of 15 numbers', () => run({ input_points: points, transform: new Float64Array(15) }), /transform must hold 16 numbers/],
        ['points of the wrong type', () => run({ input_points: new Int8Array(16), transform: m }), /input_points must be a Float32Array, a Float64Array .* not a Int8Array/],
        ['detached points', () => {
            const gone = points.slice();
            structuredClone(gone.buffer, { transfer: [gone.buffer] });
            return run({ input_points: gone, transform: m });
        }, /input_points is detached/],
        ['points not a whole number of points', () => run({ input_points: new Float32Array(6), transform: m }), /input_points holds 24 bytes, not a multiple of its element's 16/],
        ['a buffer without STORAGE', () => run({ input_points: device.createBuffer({ size: 64, usage: UNIFORM }), transform: m }), /buffer for input_points lacks the usage STORAGE/],
        ['an output buffer too small', () => run({ input_points: points, transform: m }, { output_points: device.createBuffer({ size: 64, usage: STORAGE }) }), /output_points holds 64 bytes, fewer than the 16000 of 1000 elements/],
        ['no device', () => createRuntime({}), /device must be a GPUDevice/],
        ['a device with too few invocations per workgroup', () => createRuntime(altered(device, { limits: { maxComputeInvocationsPerWorkgroup: 8 } })),
            /the device's maxComputeInvocationsPerWorkgroup is 8, the catalogue's pipelines need (16|64)/],
        ['WGSL that does not compile', () => createRuntime(altered(device, { code: '\nfn broken( {' })), /the WGSL does not compile: \d+:\d+ /],
    ];
    for (const [what, call, pattern] of bad) lines.push(await throwsLike(what, call, pattern));

    // A lost device: every later call says so instead of waiting for ever.
    device.destroy();
    await device.lost;
    lines.push(await throwsLike('a run on a lost device', () => run({ input_points: points, transform: m }), /the device was lost/));
    return lines;
}

/**
 * Returns `device` as the runtime sees it with `limits` lowered, or with
 * `code` appended to every shader it compiles: a device it must refuse, and
 * a compiler error it must pass on.
 */
function altered(device, { limits = {}, code = '' }) {
    return new Proxy(device, {
        get(target, key) {
            if (key === 'limits') {
                return new Proxy(target.limits, { get: (l, name) => (name in limits ? limits[name] : l[name]) });
            }
            if (key === 'createShaderModule') return (d) => target.createShaderModule({ ...d, code: d.code + code });
            const value = target[key];
            return typeof value === 'function' ? value.bind(target) : value;
        },
    });
}

/** Draws `instances` instances of `kind` into a size×size texture and returns the lit pixels [x, y]. */
async function litPixels(kind, pipeline, device, size, instances) {
    const target = device.createTexture({ size: [size, size], format: 'rgba8unorm', usage: GPUTextureUsage.RENDER_ATTACHMENT | GPUTextureUsage.COPY_SRC });
    const read = device.createBuffer({ size: 256 * size, usage: GPUBufferUsage.MAP_READ | GPUBufferUsage.COPY_DST });
    const encoder = device.createCommandEncoder();
    const pass = encoder.beginRenderPass({ colorAttachments: [{ view: target.createView(), loadOp: 'clear', storeOp: 'store', clearValue: [0, 0, 0, 0] }] });
    kind.draw(pass, pipeline, { instances });
    pass.end();
    encoder.copyTextureToBuffer({ texture: target }, { buffer: read, bytesPerRow: 256 }, [size, size]);
    device.queue.submit([encoder.finish()]);
    await read.mapAsync(GPUMapMode.READ);
    const pixels = new Uint8Array(read.getMappedRange().slice(0));
    read.unmap();
    const lit = [];
    for (let y = 0; y < size; ++y) for (let x = 0; x < size; ++x) if (pixels[256 * y + 4 * x] === 255) lit.push([x, y]);
    return lit;
}

async function objectDraw(orvik, rt, device) {
    const object = rt.vertex.s3_object_vertex;
    if (!object.available) {
        return throwsLike('s3_object_vertex on a device without vertex storage buffers', () => object.draw(),
            /maxStorageBuffersInVertexStage is \d+, this kind needs 1/);
    }
    const size = 64;
    const fragment = device.createShaderModule({ code: '@fragment fn lit() -> @location(0) vec4<f32> { return vec4<f32>(1.0, 1.0, 1.0, 1.0); }' });
    const pipeline = await object.createPipeline({ fragment: { module: fragment, entryPoint: 'lit', targets: [{ format: 'rgba8unorm' }] } });
    const view = orvik.pglRotateXY(0.2);
    const projection = orvik.pglPerspectiveReversedZ(1.2, 1, 0.01);
    const forward = orvik.homVec4(0, 0, -1, 0);
    const up = orvik.homVec4(0, 1, 0, 0);
    const models = [orvik.pglFrameAt(orvik.homVec4(0.1, 0.05, -0.3, 1), forward, up), orvik.pglFrameAt(orvik.homVec4(-0.12, -0.08, -0.4, 1), forward, up)];
    const all = new Float64Array(32);
    models.forEach((mm, k) => all.set(mm, 16 * k));
    // Vertices near the pole of each object's frame, apart by several pixels.
    const points = new Float64Array([0, 0, 0, 1, 0.04, 0.03, 0, 1]);
    object.setStorage('model_views', orvik.modelViewBatchToGpu(view, all));
    object.setUniform('object_projection', projection);
    object.setVertices('position', points);
    // Two instances an object: the near image and the far one, which is clipped.
    const lit = await litPixels(object, pipeline, device, size, 2 * models.length);
    if (lit.length !== 4) throw new Error(`the objects' draw lit ${lit.length} pixels, not the 4 vertices: ${JSON.stringify(lit)}`);
    for (const mm of models) {
        for (let i = 0; i < 2; ++i) {
            const c = orvik.cpuS3ObjectVertex(view, mm, projection, points.subarray(4 * i, 4 * i + 4)).clip_position;
            const px = ((c[0] / c[3] + 1) / 2) * size;
            const py = ((1 - c[1] / c[3]) / 2) * size;
            if (!lit.some(([x, y]) => x - 1 / 16 <= px && px <= x + 1 + 1 / 16 && y - 1 / 16 <= py && py <= y + 1 + 1 / 16)) {
                throw new Error(`a vertex at pixel (${px.toFixed(2)}, ${py.toFixed(2)}) by cpuS3ObjectVertex lit none near it: ${JSON.stringify(lit)}`);
            }
        }
    }
    return 's3_object_vertex: each of 4 vertices of 2 objects lit the pixel cpuS3ObjectVertex puts it at';
}

async function cameraDraw(orvik, rt, device) {
    const camera = rt.vertex.s3_camera_vertex;
    const size = 64;
    const fragment = device.createShaderModule({ code: '@fragment fn lit() -> @location(0) vec4<f32> { return vec4<f32>(1.0, 1.0, 1.0, 1.0); }' });
    const pipeline = await camera.createPipeline({ fragment: { module: fragment, entryPoint: 'lit', targets: [{ format: 'rgba8unorm' }] } });
    const view = orvik.pglRotateXY(0.2);
    const projection = orvik.pglPerspective(1.2, 1, 0.1, 100);
    // Points ahead of the eye (looking along −z), apart by several pixels.
    const points = new Float64Array([0, 0, -3, 1, 0.8, 0.5, -4, 1, -1, -0.6, -5, 1, 0.3, -0.9, -2.5, 1]);
    camera.setUniform('view', view);
    camera.setUniform('projection', projection);
    camera.setVertices('position', points);
    const target = device.createTexture({ size: [size, size], format: 'rgba8unorm', usage: GPUTextureUsage.RENDER_ATTACHMENT | GPUTextureUsage.COPY_SRC });
    const read = device.createBuffer({ size: 256 * size, usage: GPUBufferUsage.MAP_READ | GPUBufferUsage.COPY_DST });
    const encoder = device.createCommandEncoder();
    const pass = encoder.beginRenderPass({ colorAttachments: [{ view: target.createView(), loadOp: 'clear', storeOp: 'store', clearValue: [0, 0, 0, 0] }] });
    camera.draw(pass, pipeline);
    pass.end();
    encoder.copyTextureToBuffer({ texture: target }, { buffer: read, bytesPerRow: 256 }, [size, size]);
    device.queue.submit([encoder.finish()]);
    await read.mapAsync(GPUMapMode.READ);
    const pixels = new Uint8Array(read.getMappedRange().slice(0));
    read.unmap();
    const lit = [];
    for (let y = 0; y < size; ++y) for (let x = 0; x < size; ++x) if (pixels[256 * y + 4 * x] === 255) lit.push([x, y]);
    if (lit.length !== 4) throw new Error(`the camera's draw lit ${lit.length} pixels, not the 4 points: ${JSON.stringify(lit)}`);
    for (let i = 0; i < 4; ++i) {
        const c = orvik.cpuS3CameraVertex(view, projection, points.subarray(4 * i, 4 * i + 4)).clip_position;
        const px = ((c[0] / c[3] + 1) / 2) * size;
        const py = ((1 - c[1] / c[3]) / 2) * size;
        // A sixteenth of a pixel for the rasterisers' sub-pixel snapping.
        if (!lit.some(([x, y]) => x - 1 / 16 <= px && px <= x + 1 + 1 / 16 && y - 1 / 16 <= py && py <= y + 1 + 1 / 16)) {
            throw new Error(`point ${i} at pixel (${px.toFixed(2)}, ${py.toFixed(2)}) by cpuS3CameraVertex lit none near it: ${JSON.stringify(lit)}`);
        }
    }
    return 's3_camera_vertex: each of 4 points lit the pixel cpuS3CameraVertex puts it at';
}
