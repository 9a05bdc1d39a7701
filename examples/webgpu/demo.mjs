// The device side of the demo: takes what orvik_demo wrote (buffers in the
// library's layouts, its WGSL, the descriptors and the CPU references), runs
// it on Dawn and prints the GPU results beside the CPU ones; then draws the
// great-circle scene through the library's vertex shader into a PNG file.
//
// Usage: node demo.mjs <directory written by orvik_demo> <png path>
import { mkdirSync, readFileSync, writeFileSync } from 'node:fs';
import { dirname, join, resolve } from 'node:path';
import { encodePng } from './png.mjs';

const USAGE = `usage: node demo.mjs DIR PNG
  DIR   the directory orvik_demo --out DIR wrote
  PNG   where to write the picture (its directory is created if missing)`;

/// Ends the run with one line on stderr: a user needs the reason, not a stack.
function fail(message, status = 1) {
  console.error(`demo.mjs: ${message}`);
  process.exit(status);
}
// Anything unforeseen still ends in one line, the error's own message.
process.on('uncaughtException', (e) => fail(e?.message ?? String(e)));
process.on('unhandledRejection', (e) => fail(e?.message ?? String(e)));

const args = process.argv.slice(2);
if (args.includes('--help') || args.includes('-h')) {
  console.log(USAGE);
  process.exit(0);
}
const unknown = args.find((a) => a.startsWith('-'));
if (unknown) fail(`unknown option '${unknown}' (node demo.mjs --help for the usage)`, 2);
if (args.length !== 2) fail(`expected DIR and PNG, got ${args.length} argument(s) (node demo.mjs --help for the usage)`, 2);
const [dir, pngPath] = args;

/// Returns the bytes of one file orvik_demo wrote, or ends the run saying
/// which file is missing and how it is made.
function readInput(name, encoding) {
  try {
    return readFileSync(join(dir, name), encoding);
  } catch (e) {
    const reason = e.code === 'ENOENT' ? 'no such file' : e.code === 'ENOTDIR' ? 'not a directory' : e.message;
    return fail(`cannot read ${join(dir, name)}: ${reason} (orvik_demo --out ${dir} writes it)`);
  }
}
let manifest;
try {
  manifest = JSON.parse(readInput('demo.json', 'utf8'));
} catch (e) {
  fail(`${join(dir, 'demo.json')} is not the JSON orvik_demo writes: ${e.message}`);
}
// Everything orvik_demo writes is read now, before any GPU work, so that a
// missing file is reported as such with or without an adapter.
const inputs = new Map(['compute_module.wgsl', 'vertex.wgsl', 'points.bin', 'transform.bin', 'reference.bin',
  'cpu_action.f64', 'cpu_distance.f64', 'scene_points.bin', 'scene_uvs.bin', 'scene_rotation.bin',
  'scene_cpu_rotated.f64', 'scene_mvp.bin', 'frame_points.bin', 'frame_uvs.bin'].map((name) => [name, readInput(name)]));
const text = (name) => inputs.get(name).toString('utf8');
const bytes = (name) => {
  const b = inputs.get(name);
  return new Uint8Array(b.buffer, b.byteOffset, b.byteLength);
};
const floats = (name) => { const b = bytes(name); return new Float32Array(b.buffer.slice(b.byteOffset, b.byteOffset + b.byteLength)); };
const doubles = (name) => { const b = bytes(name); return new Float64Array(b.buffer.slice(b.byteOffset, b.byteOffset + b.byteLength)); };

const n = manifest.points;
const cpuAction = doubles('cpu_action.f64');
const cpuDistance = doubles('cpu_distance.f64');

// ------------------------------------------------------------------ printing

const num = (v, w = 9, d = 4) => (Object.is(v, -0) ? 0 : v).toFixed(d).padStart(w);
const vec = (a) => `(${Array.from(a, (v) => num(v, 7, 3)).join(',')})`;
const sci = (v) => v.toExponential(1);
const bold = (s) => (process.stdout.isTTY ? `\x1b[1m${s}\x1b[0m` : s);

function printActionTable(gpu) {
  const w = Math.max(...manifest.labels.map((l) => l.length));
  console.log(`   ${'point'.padEnd(w)}   ${gpu ? 'GPU, f32'.padEnd(35) : ''}${'cpuPGLActionBatch, f64'.padEnd(35)}${gpu ? '|diff|' : ''}`.trimEnd());
  let worst = 0;
  for (let i = 0; i < n; i++) {
    const c = cpuAction.subarray(4 * i, 4 * i + 4);
    let line = `   ${manifest.labels[i].padEnd(w)}   `;
    if (gpu) {
      const g = gpu.subarray(4 * i, 4 * i + 4);
      const diff = Math.max(...Array.from(g, (v, k) => Math.abs(v - c[k])));
      worst = Math.max(worst, diff);
      line += `${vec(g)}  ${vec(c)}  ${sci(diff)}`;
    } else {
      line += vec(c);
    }
    console.log(line);
  }
  return worst;
}

function printDistanceTable(gpu) {
  const w = Math.max(...manifest.labels.map((l) => l.length));
  console.log(`   ${'point'.padEnd(w)}   ${gpu ? 'GPU, f32     ' : ''}cpuFSDistanceBatch${gpu ? '   |diff|' : ''}`);
  let worst = 0;
  for (let i = 0; i < n; i++) {
    let line = `   ${manifest.labels[i].padEnd(w)}   `;
    if (gpu) {
      const diff = Math.abs(gpu[i] - cpuDistance[i]);
      worst = Math.max(worst, diff);
      line += `${num(gpu[i], 10, 7)}   ${num(cpuDistance[i], 10, 7)}           ${sci(diff)}`;
    } else {
      line += num(cpuDistance[i], 10, 7);
    }
    console.log(line);
  }
  return worst;
}

function cpuOnly(reason) {
  console.log(`\n2. ${bold('No WebGPU adapter could be had')}: ${reason}`);
  console.log('   Dawn needs libEGL.so (libegl-dev), Mesa EGL (libegl-mesa0) and llvmpipe (libgl1-mesa-dri),');
  console.log('   with EGL_PLATFORM=surfaceless; tools/ci/deps.sh installs them. The CPU reference alone:\n');
  console.log(`   M applied by cpuPGLActionBatch:`);
  printActionTable(null);
  console.log(`\n   Fubini-Study distance to ${manifest.reference} by cpuFSDistanceBatch, in radians:`);
  printDistanceTable(null);
  process.exit(0);
}

// ---------------------------------------------------------------- the device

let webgpu;
try {
  webgpu = await import('webgpu');
} catch (e) {
  cpuOnly(`the npm package "webgpu" is not installed (${e.code ?? e.message}); run npm ci in examples/webgpu`);
}
process.env.EGL_PLATFORM ??= 'surfaceless';
Object.assign(globalThis, webgpu.globals);
// Kept in a variable for the whole run: once the GPU object is collected,
// Dawn tears down its instance under the device's feet.
const gpu = webgpu.create(['backend=opengles']);
const adapter = await gpu.requestAdapter({ featureLevel: 'compatibility' });
if (!adapter) cpuOnly('Dawn\'s OpenGL ES backend offered none (its reason is on stderr above)');
const device = await adapter.requestDevice();
const info = adapter.info;
console.log(`\n2. Device side (JavaScript: Dawn in Node, ${info.description || info.device})`);

const moduleText = text('compute_module.wgsl');
const computeModule = device.createShaderModule({ code: moduleText });
const messages = (await computeModule.getCompilationInfo()).messages;
if (messages.some((m) => m.type === 'error')) {
  console.error(messages.map((m) => `${m.lineNum}:${m.linePos} ${m.message}`).join('\n'));
  process.exit(1);
}
console.log(`   the compute module of buildWgslModule() compiles${messages.length ? ` with ${messages.length} warnings` : ' with no error or warning'}`);

const usage = GPUBufferUsage;
const upload = (data, use) => {
  const buffer = device.createBuffer({ size: Math.ceil(data.byteLength / 4) * 4, usage: use, mappedAtCreation: true });
  new Uint8Array(buffer.getMappedRange()).set(new Uint8Array(data.buffer, data.byteOffset, data.byteLength));
  buffer.unmap();
  return buffer;
};
const readBack = async (buffer) => {
  const staging = device.createBuffer({ size: buffer.size, usage: usage.MAP_READ | usage.COPY_DST });
  const enc = device.createCommandEncoder();
  enc.copyBufferToBuffer(buffer, 0, staging, 0, buffer.size);
  device.queue.submit([enc.finish()]);
  await staging.mapAsync(GPUMapMode.READ);
  const out = new Float32Array(staging.getMappedRange().slice(0));
  staging.unmap();
  return out;
};

/// Returns a bind group layout for the bindings orvik_demo took from the
/// library (all in group 0): binding numbers, buffer types and minimum sizes
/// as the shader declares them.
function layoutOf(bindings, visibility) {
  return device.createBindGroupLayout({
    entries: bindings.map((b) => ({
      binding: b.binding, visibility, buffer: { type: b.layout_type, minBindingSize: b.min_binding_size },
    })),
  });
}

/// Returns the bind group that puts each buffer of `byName` at the binding of that name.
function bindGroupOf(layout, bindings, byName) {
  return device.createBindGroup({
    layout, entries: bindings.map((b) => ({ binding: b.binding, resource: { buffer: byName[b.name] } })),
  });
}

/// Builds the pipeline of one compute entry point with its own layout.
function batchPipeline(desc) {
  const layout = layoutOf(desc.bindings, GPUShaderStage.COMPUTE);
  const pipeline = device.createComputePipeline({
    layout: device.createPipelineLayout({ bindGroupLayouts: [layout] }),
    compute: { module: computeModule, entryPoint: desc.entry_point },
  });
  return { pipeline, layout, desc };
}

/// Binds the buffers of `byName` by binding name in group 0 and dispatches
/// ceil(count / workgroup size) workgroups.
function runBatch({ pipeline, layout, desc }, byName, count) {
  const bindGroup = bindGroupOf(layout, desc.bindings, byName);
  const enc = device.createCommandEncoder();
  const pass = enc.beginComputePass();
  pass.setPipeline(pipeline);
  pass.setBindGroup(0, bindGroup);
  const groups = Math.ceil(count / desc.workgroup_size);
  pass.dispatchWorkgroups(groups);
  pass.end();
  device.queue.submit([enc.finish()]);
  return groups;
}

// --- the transformation ---------------------------------------------------------
const action = batchPipeline(manifest.action);
const points = upload(bytes('points.bin'), usage.STORAGE);
const transformed = device.createBuffer({ size: 16 * n, usage: usage.STORAGE | usage.COPY_SRC });
const groups = runBatch(action, { input_points: points, output_points: transformed, transform: upload(bytes('transform.bin'), usage.UNIFORM) }, n);
const gpuAction = await readBack(transformed);
console.log(`\n   ${bold('pgl_action_batch')}: ${groups} workgroup of ${manifest.action.workgroup_size} for ${n} points; M applied on the GPU`);
const worstAction = printActionTable(gpuAction);
console.log(`   largest difference: ${sci(worstAction)} (single against double precision)`);

// --- distances --------------------------------------------------------------------
const distance = batchPipeline(manifest.distance);
const distances = device.createBuffer({ size: 4 * n, usage: usage.STORAGE | usage.COPY_SRC });
runBatch(distance, { positions: points, distances, reference: upload(bytes('reference.bin'), usage.UNIFORM) }, n);
const gpuDistance = await readBack(distances);
console.log(`\n   ${bold('fs_distance_batch')}: Fubini-Study distance to ${manifest.reference}, in radians`);
const worstDistance = printDistanceTable(gpuDistance);
console.log(`   largest difference: ${sci(worstDistance)} rad (the GPU's acos is good to about 1e-4)`);

// --- the scene ---------------------------------------------------------------------
const scene = manifest.scene;
const scenePoints = upload(bytes('scene_points.bin'), usage.STORAGE);
// The rotated points go straight from the compute pass into the vertex stage:
// a GpuHomVec4 array is also a float32x4 vertex buffer.
const rotated = device.createBuffer({ size: 16 * scene.points, usage: usage.STORAGE | usage.VERTEX | usage.COPY_SRC });
const sceneGroups = runBatch(action,
  { input_points: scenePoints, output_points: rotated, transform: upload(bytes('scene_rotation.bin'), usage.UNIFORM) }, scene.points);
const gpuRotated = await readBack(rotated);
const cpuRotated = doubles('scene_cpu_rotated.f64');
let worstRotated = 0;
for (let i = 0; i < cpuRotated.length; i++) worstRotated = Math.max(worstRotated, Math.abs(gpuRotated[i] - cpuRotated[i]));

const vertexModule = device.createShaderModule({
  code: `${text('vertex.wgsl')}
// The demo's own fragment stage: a colour per circle, darker with depth.
@fragment
fn shade(v: VertexOutput) -> @location(0) vec4<f32> {
    if (v.uv.x < 0.0) {
        return vec4<f32>(0.32, 0.34, 0.4, 1.0);
    }
    let hue = v.uv.x * 5.5;
    let base = vec3<f32>(0.55 + 0.45 * cos(hue), 0.55 + 0.45 * cos(hue - 2.1), 0.55 + 0.45 * cos(hue + 2.1));
    let fade = clamp(1.35 - 1.1 * v.clip_position.z, 0.35, 1.0);
    return vec4<f32>(base * fade, 1.0);
}`,
});
const vmsgs = (await vertexModule.getCompilationInfo()).messages.filter((m) => m.type === 'error');
if (vmsgs.length) {
  console.error(vmsgs.map((m) => `${m.lineNum}:${m.linePos} ${m.message}`).join('\n'));
  process.exit(1);
}
const vertex = manifest.vertex;
const mvpLayout = layoutOf(vertex.bindings, GPUShaderStage.VERTEX);
const renderPipeline = device.createRenderPipeline({
  layout: device.createPipelineLayout({ bindGroupLayouts: [mvpLayout] }),
  vertex: {
    module: vertexModule,
    entryPoint: vertex.entry_point,
    // One tightly packed buffer per vertex input, in the order of the inputs.
    buffers: vertex.attributes.map((a) => ({
      arrayStride: a.bytes, attributes: [{ shaderLocation: a.location, offset: 0, format: a.format }],
    })),
  },
  fragment: { module: vertexModule, entryPoint: 'shade', targets: [{ format: 'rgba8unorm' }] },
  primitive: { topology: 'point-list' },
  depthStencil: { format: 'depth24plus', depthWriteEnabled: true, depthCompare: 'less' },
});
const size = { width: scene.width, height: scene.height };
const color = device.createTexture({ size, format: 'rgba8unorm', usage: GPUTextureUsage.RENDER_ATTACHMENT | GPUTextureUsage.COPY_SRC });
const depth = device.createTexture({ size, format: 'depth24plus', usage: GPUTextureUsage.RENDER_ATTACHMENT });
const bytesPerRow = Math.ceil((scene.width * 4) / 256) * 256;
const pixels = device.createBuffer({ size: bytesPerRow * scene.height, usage: usage.COPY_DST | usage.MAP_READ });
{
  const enc = device.createCommandEncoder();
  const pass = enc.beginRenderPass({
    colorAttachments: [{ view: color.createView(), loadOp: 'clear', storeOp: 'store', clearValue: { r: 0.04, g: 0.05, b: 0.08, a: 1 } }],
    depthStencilAttachment: { view: depth.createView(), depthLoadOp: 'clear', depthStoreOp: 'store', depthClearValue: 1 },
  });
  pass.setPipeline(renderPipeline);
  pass.setBindGroup(0, bindGroupOf(mvpLayout, vertex.bindings, { mvp: upload(bytes('scene_mvp.bin'), usage.UNIFORM) }));
  const frame = upload(bytes('frame_points.bin'), usage.VERTEX);
  const frameUvs = upload(bytes('frame_uvs.bin'), usage.VERTEX);
  const sceneUvs = upload(bytes('scene_uvs.bin'), usage.VERTEX);
  // WebGPU points are one pixel wide; four draws shifted by a pixel make
  // them two, which reads better in a still picture.
  for (const [dx, dy] of [[0, 0], [1, 0], [0, 1], [1, 1]]) {
    pass.setViewport(dx, dy, scene.width, scene.height, 0, 1);
    // The demo has no normals of its own; the position buffer serves.
    for (const [buffers, count] of [[{ position: rotated, normal: rotated, uv: sceneUvs }, scene.points],
                                    [{ position: frame, normal: frame, uv: frameUvs }, scene.frame_points]]) {
      vertex.attributes.forEach((a, slot) => pass.setVertexBuffer(slot, buffers[a.name]));
      pass.draw(count);
    }
  }
  pass.end();
  enc.copyTextureToBuffer({ texture: color }, { buffer: pixels, bytesPerRow }, size);
  device.queue.submit([enc.finish()]);
}
await pixels.mapAsync(GPUMapMode.READ);
const padded = new Uint8Array(pixels.getMappedRange());
const rgba = new Uint8Array(scene.width * scene.height * 4);
for (let y = 0; y < scene.height; y++) rgba.set(padded.subarray(y * bytesPerRow, y * bytesPerRow + scene.width * 4), y * scene.width * 4);
pixels.unmap();
let lit = 0;
for (let i = 0; i < rgba.length; i += 4) if (rgba[i] + rgba[i + 1] + rgba[i + 2] > 3 * 40) lit++;
try {
  mkdirSync(dirname(resolve(pngPath)), { recursive: true });
  writeFileSync(pngPath, encodePng(scene.width, scene.height, rgba));
} catch (e) {
  fail(`cannot write ${pngPath}: ${e.code === 'EISDIR' ? 'it is a directory' : e.message}`);
}

console.log(`\n   ${bold('scene')}: ${scene.circles} great circles of S³, ${scene.points} points rotated by pgl_action_batch`);
console.log(`   (${sceneGroups} workgroups; largest difference from cpuPGLActionBatch ${sci(worstRotated)}), then drawn`);
console.log(`   through dehomogenize_vertex: each point in the chart of its largest coordinate, so every`);
console.log(`   great circle appears as straight segments, one per chart it passes through, inside the`);
console.log(`   cube [-1, 1]³ (grey) that holds every chart's coordinates.`);
console.log(`   ${lit} of ${scene.width * scene.height} pixels lit`);
console.log(`\n   picture: ${bold(resolve(pngPath))} (${scene.width}x${scene.height} PNG)`);
device.destroy();
void gpu;
process.exit(0);
