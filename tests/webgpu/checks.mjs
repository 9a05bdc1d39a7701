// The WebGPU checks of the library's WGSL, shared by every runtime: run-dawn.mjs
// (Dawn in Node) and run-deno.mjs (wgpu in Deno) call runChecks with their own
// GPU object and file reader. Everything that belongs to the library (the
// texts, the catalogue, the input bytes and the CPU batches' results) is read
// from the directory that orvik_wgsl_export wrote; nothing of it is retyped
// here. What is written here: the independent references of references.mjs,
// the documented results of a few named inputs, and a test-only fragment
// stage that writes the vertex shader's outputs to float render targets.

import {
  bindGroupLayoutEntries, bufferWithData, captureErrors, compilationMessages, computePipeline, dispatch, readBuffer,
} from './gpu.mjs';
import {
  U, distanceTolerance, geodesicRk4, geodesicTolerance, matVecTolerance, newtonStep,
} from './references.mjs';

/// A value no shader computes from the fixtures; output slots that must stay
/// untouched are filled with it. Exactly representable in f32.
const SENTINEL = -7777.25;

/// Thrown when the runtime offers no adapter; the runners turn it into a
/// message that says what is missing.
export class NoAdapterError extends Error {}

class CheckFailure extends Error {}

function fail(message) {
  throw new CheckFailure(message);
}

function assert(condition, message) {
  if (!condition) fail(message);
}

/// Compares actual[i] with expected[i] within tol(i) and fails with the first
/// few mismatches; returns the largest error and the largest error/tolerance.
function compareArrays(label, actual, expected, tol, describe = (i) => `[${i}]`) {
  assert(actual.length >= expected.length, `${label}: ${actual.length} values, expected ${expected.length}`);
  const bad = [];
  let maxErr = 0;
  let maxRatio = 0;
  for (let i = 0; i < expected.length; i++) {
    const t = tol(i);
    const err = Math.abs(actual[i] - expected[i]);
    if (!(err <= t)) {
      bad.push(`${describe(i)}: got ${actual[i]}, expected ${expected[i]} (|diff| ${err.toExponential(3)} > tol ${t.toExponential(3)})`);
    }
    if (err > maxErr) maxErr = err;
    if (t > 0 && err / t > maxRatio) maxRatio = err / t;
  }
  if (bad.length > 0) {
    fail(`${label}: ${bad.length} of ${expected.length} values off\n      ${bad.slice(0, 6).join('\n      ')}`);
  }
  return { maxErr, maxRatio };
}

function assertSentinels(label, values, from) {
  for (let i = from; i < values.length; i++) {
    if (values[i] !== SENTINEL) {
      fail(`${label}: element ${i} past the end was written (${values[i]}), the guard let an invocation through`);
    }
  }
}

const f32 = (buf) => new Float32Array(buf);
const f64 = (buf) => new Float64Array(buf);

/// Returns a Float32Array of `count` sentinels.
function sentinels(count) {
  return new Float32Array(count).fill(SENTINEL);
}

/// Runs every check and returns { passed, failed, results }.
/// env: { gpu, adapterOptions, deviceLimits, readText(rel), readBytes(rel), log(line), depthRemappedFromGl,
/// only (run just the checks whose name starts with it) }.
export async function runChecks(env) {
  const { gpu, log } = env;
  const adapter = await gpu.requestAdapter(env.adapterOptions ?? {});
  if (!adapter) throw new NoAdapterError('requestAdapter returned null');
  const info = adapter.info ?? {};
  // Three rgba32float targets (48 bytes per sample) hold every vertex output.
  const wantBytes = Math.min(64, adapter.limits.maxColorAttachmentBytesPerSample);
  const requiredLimits = { maxColorAttachmentBytesPerSample: wantBytes };
  // s3_object_vertex reads its model-views from a storage buffer in the
  // vertex stage, which a compatibility-level device allows only on request
  // (its default is 0; the core level guarantees 8).
  if ((adapter.limits.maxStorageBuffersInVertexStage ?? 0) >= 1) requiredLimits.maxStorageBuffersInVertexStage = 1;
  const device = await adapter.requestDevice({ requiredLimits });
  device.addEventListener?.('uncapturederror', (e) => log(`  (uncaptured GPU error: ${e.error.message})`));
  log(`adapter: ${[info.vendor, info.architecture, info.device, info.description].filter(Boolean).join(' / ') || 'unnamed'}`);

  const catalogue = JSON.parse(await env.readText('catalogue.json'));
  const fixtures = JSON.parse(await env.readText('fixtures.json'));
  const text = {};
  for (const t of catalogue.texts) text[t.name] = await env.readText(t.file);
  const moduleText = await env.readText(catalogue.modules.compute.file);
  const vertexText = await env.readText(catalogue.modules.vertex.file);
  const bytes = async (rel) => env.readBytes(rel);
  const kinds = Object.fromEntries(catalogue.compute.map((c) => [c.kind, c]));

  const checks = [];
  const check = (name, fn) => checks.push({ name, fn });

  // ------------------------------------------------------------ compilation

  const compile = async (code) => {
    const { value: module, error } = await captureErrors(device, () => device.createShaderModule({ code }));
    const msgs = module ? await compilationMessages(module) : { errors: [], warnings: [] };
    if (error && msgs.errors.length === 0) msgs.errors.push(error);
    return { module, ...msgs };
  };
  const expectClean = (what, r) => {
    assert(r.errors.length === 0, `${what} does not compile:\n      ${r.errors.join('\n      ')}`);
    assert(r.warnings.length === 0, `${what} compiles with warnings:\n      ${r.warnings.join('\n      ')}`);
  };

  let computeModule = null;
  check('the compute module compiles with no error and no warning', async () => {
    const r = await compile(moduleText);
    // Kept even when the text only draws warnings, so that the pipeline
    // checks below still report on their own.
    computeModule = r.errors.length === 0 ? r.module : null;
    expectClean('the compute module', r);
    return `${moduleText.length} bytes`;
  });

  check('the vertex module compiles with no error and no warning', async () => {
    expectClean(`the vertex module (${catalogue.modules.vertex.parts.join(' + ')})`, await compile(vertexText));
    return `${vertexText.length} bytes`;
  });

  check('texts that use preludes fail alone and compile after exactly their preludes', async () => {
    const notes = [];
    for (const t of catalogue.texts) {
      const alone = await compile(text[t.name]);
      if (t.preludes.length > 0) {
        assert(alone.errors.length > 0, `${t.name} compiles alone although it uses ${t.preludes.join(', ')}`);
        const withPreludes = [...t.preludes.map((p) => text[p]), text[t.name]].join('\n');
        expectClean(`${t.name} after ${t.preludes.join(', ')}`, await compile(withPreludes));
        notes.push(`${t.name.replace(/^wgsl_/, '')}: alone fails`);
      } else {
        expectClean(`${t.name} alone`, alone);
      }
    }
    return notes.join('; ');
  });

  // ---------------------------------------------------------- the catalogue

  const pipelines = {};
  check('a pipeline per catalogue entry with layouts built from its bindings', async () => {
    assert(catalogue.compute.length === 5, `${catalogue.compute.length} catalogue entries, expected 5`);
    catalogue.compute.forEach((c, k) => assert(c.value === k, `entry ${k} has kind value ${c.value}`));
    const sizes = [];
    for (const entry of catalogue.compute) {
      assert(entry.workgroup_size > 0, `${entry.kind}: workgroup size ${entry.workgroup_size}`);
      const pipe = await computePipeline(device, computeModule, entry);
      assert(!pipe.error, `${entry.kind}: pipeline for entry point ${entry.entry_point} refused: ${pipe.error}`);
      pipelines[entry.kind] = { ...pipe, entry };
      sizes.push(`${entry.entry_point}@${entry.workgroup_size}`);
    }
    return sizes.join(', ');
  });

  check("each kind's own module compiles alone and gives its pipeline", async () => {
    // What a host that builds one pipeline does: compile desc.module() by
    // itself, with nothing before it, and create the pipeline for its entry
    // point with a layout of its bindings.
    const notes = [];
    for (const entry of catalogue.compute) {
      const code = await env.readText(entry.module.file);
      assert(code.endsWith(text[entry.text]), `${entry.kind}: the module does not end with ${entry.text}`);
      const r = await compile(code);
      expectClean(`the module of ${entry.kind} (${entry.module.parts.join(' + ')})`, r);
      const pipe = await computePipeline(device, r.module, entry);
      assert(!pipe.error, `${entry.kind}: pipeline for ${entry.entry_point} from its own module refused: ${pipe.error}`);
      notes.push(`${entry.kind}: ${entry.module.parts.length} part${entry.module.parts.length === 1 ? '' : 's'}`);
    }
    return notes.join('; ');
  });

  check('a layout whose access mode disagrees with the shader is refused', async () => {
    // Proves that the explicit layouts above are really checked against the
    // shader: declaring the read_write output read-only must be an error.
    const entry = kinds.pgl_action_batch;
    const wrong = { ...entry, bindings: entry.bindings.map((b) => (b.access === 'read_write' ? { ...b, layout_type: 'read-only-storage' } : b)) };
    const pipe = await computePipeline(device, computeModule, wrong);
    assert(pipe.error, 'a read-only layout for output_points was accepted');
  });

  check('a layout whose minimum binding size is below the shader\'s is refused', async () => {
    // The same for the sizes: the exported minimum of the uniform is the
    // host layout's size, and four bytes less than the WGSL struct must fail.
    const entry = kinds.pgl_action_batch;
    const wrong = { ...entry, bindings: entry.bindings.map((b) => (b.buffer_type === 'uniform' ? { ...b, min_binding_size: b.min_binding_size - 4 } : b)) };
    const pipe = await computePipeline(device, computeModule, wrong);
    assert(pipe.error, 'a uniform layout smaller than PGL4 was accepted');
  });

  /// Runs one compute kind on the given buffers: `inputs` maps binding
  /// names to bytes; the storage binding that is written gets `out`
  /// floats of sentinels. Returns the output as a Float32Array.
  const runKind = async (kind, inputs, out, count, { minWorkgroups = 0 } = {}) => {
    const pipe = pipelines[kind];
    assert(pipe, `no pipeline for ${kind}`);
    for (const name of Object.keys(inputs)) {
      assert(pipe.entry.bindings.some((b) => b.name === name), `${kind}: no binding named ${name}`);
    }
    const buffers = {};
    let outBuffer = null;
    for (const b of pipe.entry.bindings) {
      if (b.name in inputs) {
        const usage = b.buffer_type === 'uniform' ? GPUBufferUsage.UNIFORM : GPUBufferUsage.STORAGE | GPUBufferUsage.COPY_SRC;
        buffers[b.binding] = bufferWithData(device, inputs[b.name], usage);
        if (b.access === 'read_write') outBuffer = buffers[b.binding];
      } else {
        assert(b.access === 'read_write', `${kind}: nothing to bind at ${b.name}`);
        outBuffer = bufferWithData(device, sentinels(out), GPUBufferUsage.STORAGE | GPUBufferUsage.COPY_SRC);
        buffers[b.binding] = outBuffer;
      }
    }
    const workgroups = Math.max(minWorkgroups, Math.ceil(count / pipe.entry.workgroup_size));
    const error = await dispatch(device, pipe, buffers, workgroups);
    assert(!error, `${kind}: dispatch failed: ${error}`);
    const result = f32(await readBuffer(device, outBuffer, outBuffer.size));
    for (const b of Object.values(buffers)) b.destroy();
    return result;
  };

  // Room past the end of every output, filled with sentinels: a guard that
  // let invocations past n through would write there.
  const PAST = 70;

  // ------------------------------------------------------ fs_distance_batch

  // Documented distances of the first rows of the "edges" fixture
  // (reference (1, 0, 0, 0)): itself, its antipode, an orthogonal point, zero.
  const documentedDistances = [0, 0, Math.PI / 2, 0];

  for (const c of fixtures.fs_distance_batch) {
    check(`fs_distance_batch: ${c.name} (${c.count} points)`, async () => {
      const positions = await bytes(c.positions);
      const expected = f64(await bytes(c.expected));
      const out = await runKind('fs_distance_batch', { positions, reference: await bytes(c.reference) }, c.count + PAST, c.count);
      const label = (i) => (c.labels ? c.labels[i] : `point ${i}`);
      const { maxErr, maxRatio } = compareArrays(`distances vs cpuFSDistanceBatch`, out, expected,
        (i) => distanceTolerance(expected[i]), label);
      const p = f32(positions);
      const ref = f32(await bytes(c.reference));
      const refNorm = Math.hypot(...ref);
      for (let i = 0; i < c.count; i++) {
        assert(out[i] >= 0 && out[i] <= Math.fround(Math.PI / 2), `${label(i)}: distance ${out[i]} outside [0, pi/2]`);
        // A point or reference of norm below 1e-15 is at distance exactly 0.
        if (Math.min(refNorm, Math.hypot(...p.subarray(4 * i, 4 * i + 4))) < 1e-15) {
          assert(out[i] === 0, `${label(i)}: ${out[i]} instead of exactly 0 for a norm below 1e-15`);
        }
      }
      if (c.name === 'edges') {
        compareArrays('documented distances', out, documentedDistances, () => distanceTolerance(0), label);
        compareArrays('cpuFSDistanceBatch vs documented', expected, documentedDistances, () => 1e-12, label);
      }
      assertSentinels('distances', out, c.count);
      return `max |gpu - cpu| ${maxErr.toExponential(2)} rad, ${(100 * maxRatio).toFixed(0)}% of tolerance`;
    });
  }

  // ------------------------------------------------------- pgl_action_batch

  const documentedActions = { translate: [[1, 0, 0, 1], [2, 0, 0, 1]] };

  for (const c of fixtures.pgl_action_batch) {
    check(`pgl_action_batch: ${c.name} (${c.count} points)`, async () => {
      const input = await bytes(c.input);
      const transform = await bytes(c.transform);
      const expected = f64(await bytes(c.expected));
      const out = await runKind('pgl_action_batch', { input_points: input, transform }, 4 * (c.count + PAST), c.count);
      const p = f32(input);
      const m = f32(transform);
      // Bound per component from the magnitudes of its four terms.
      const tol = (i) => {
        const pt = Math.floor(i / 4);
        const r = i % 4;
        let mag = 0;
        for (let j = 0; j < 4; j++) mag += Math.abs(m[j * 4 + r] * p[pt * 4 + j]);
        return matVecTolerance(mag);
      };
      const name = (i) => `${c.labels ? c.labels[Math.floor(i / 4)] : `point ${Math.floor(i / 4)}`}.${'xyzw'[i % 4]}`;
      const { maxErr, maxRatio } = compareArrays('points vs cpuPGLActionBatch', out, expected, tol, name);
      if (documentedActions[c.name]) {
        // Small integers: every f32 operation is exact, so equality is required.
        compareArrays('documented points', out, documentedActions[c.name].flat(), () => 0, name);
      }
      assertSentinels('output_points', out, 4 * c.count);
      return `max |gpu - cpu| ${maxErr.toExponential(2)}, ${(100 * maxRatio).toFixed(0)}% of tolerance`;
    });
  }

  // ------------------------------------------------------ geodesic_rk4_step

  for (const c of fixtures.geodesic_rk4_step) {
    check(`geodesic_rk4_step: ${c.name} (${c.count} states, dt ${Number(c.dt.toPrecision(7))})`, async () => {
      const states = await bytes(c.states);
      const params = await bytes(c.params);
      const out = await runKind('geodesic_rk4_step', { states_in: states, params }, 8 * (c.count + PAST), c.count);
      const y = f32(states);
      const h = f32(params)[0];
      assert(h === Math.fround(c.dt), `params.dt reads ${h}, manifest says ${c.dt}`);
      const expected = [];
      const tols = [];
      for (let s = 0; s < c.count; s++) {
        const ys = Array.from(y.subarray(8 * s, 8 * s + 8));
        const { out: ref, kMax } = geodesicRk4(ys, h);
        expected.push(...ref);
        const t = geodesicTolerance(ys, h, kMax);
        for (let k = 0; k < 8; k++) tols.push(t);
      }
      const member = (i) => `state ${Math.floor(i / 8)}.${['qx', 'qy', 'qz', 'qw', 'vx', 'vy', 'vz', 'vw'][i % 8]}`;
      const { maxErr, maxRatio } = compareArrays('states vs double-precision RK4', out, expected, (i) => tols[i], member);
      if (h === 0 || c.name === 'at_rest') {
        // A zero step, or a state at rest, adds only zeros: exactly unchanged.
        compareArrays('unchanged states', out, y, () => 0, member);
      }
      if (c.name === 'great_circle') {
        // The exact flow from q = e0, v = e1 is the great circle
        // q(t) = cos t e0 + sin t e1, v(t) = -sin t e0 + cos t e1.
        const t = c.dt;
        const exact = [Math.cos(t), Math.sin(t), 0, 0, -Math.sin(t), Math.cos(t), 0, 0];
        compareArrays('great circle', out, exact, () => 1e-5, member);
      }
      assertSentinels('states_out', out, 8 * c.count);
      return `max |gpu - f64 RK4| ${maxErr.toExponential(2)}, ${(100 * maxRatio).toFixed(0)}% of tolerance`;
    });
  }

  // ---------------------------------------------------------- s3_cull_balls

  // The visible indices as a set against cpuS3CullBalls: every ball it keeps
  // is kept, and any kept besides is within the margin (kept by the double
  // test with radii 0.002 larger). The count is instance_count, word 1 of
  // the indirect draw's four, the others left as the host wrote them; the
  // room past the count keeps its sentinels.
  for (const c of fixtures.s3_cull_balls) {
    check(`s3_cull_balls: ${c.name} (${c.count} balls)`, async () => {
      const pipe = pipelines.s3_cull_balls;
      assert(pipe, 'no pipeline for s3_cull_balls');
      const expected = new Uint32Array(await bytes(c.expected));
      const allowed = new Set(new Uint32Array(await bytes(c.allowed)));
      const U = GPUBufferUsage;
      const room = c.count + PAST;
      const buffers = {
        0: bufferWithData(device, await bytes(c.centers), U.STORAGE),
        1: bufferWithData(device, await bytes(c.radii), U.STORAGE),
        2: bufferWithData(device, new Uint32Array(room).fill(0xdeadbeef), U.STORAGE | U.COPY_SRC),
        3: bufferWithData(device, Uint32Array.of(36, 0, 0, 0), U.STORAGE | U.INDIRECT | U.COPY_SRC),
        4: bufferWithData(device, await bytes(c.planes), U.UNIFORM),
      };
      const error = await dispatch(device, pipe, buffers, Math.ceil(c.count / pipe.entry.workgroup_size));
      assert(!error, `s3_cull_balls: dispatch failed: ${error}`);
      const args = new Uint32Array(await readBuffer(device, buffers[3], 16));
      const visible = new Uint32Array(await readBuffer(device, buffers[2], 4 * room));
      for (const b of Object.values(buffers)) b.destroy();
      const count = args[1];
      assert(args[0] === 36 && args[2] === 0 && args[3] === 0, `draw_args ${[...args]}: only instance_count may change`);
      const gpu = new Set(visible.subarray(0, count));
      assert(gpu.size === count, `${count} balls counted, ${gpu.size} distinct indices written`);
      for (let i = count; i < room; i++) assert(visible[i] === 0xdeadbeef, `visible[${i}] past the count was written`);
      for (const i of expected) assert(gpu.has(i), `ball ${i}, kept by cpuS3CullBalls, was dropped`);
      const kept = new Set(expected);
      let extra = 0;
      for (const i of gpu) {
        if (kept.has(i)) continue;
        extra++;
        assert(allowed.has(i), `ball ${i} kept, but beyond the margin of a plane that drops it`);
      }
      // The documented rows: NaN and negative radii and the zero centre
      // dropped, the radius of pi/2 kept.
      for (const i of [0, 1, 2]) assert(!gpu.has(i), `ball ${i} (a documented drop) was kept`);
      assert(gpu.has(3), 'the ball of radius pi/2 was dropped');
      assert(expected.length > 0 && expected.length < c.count, `the fixture keeps ${expected.length} of ${c.count}; both answers must occur`);
      return `${count} drawn, cpuS3CullBalls keeps ${expected.length}, ${extra} more within the margin`;
    });
  }

  // ------------------------------------------------------- idempotent_newton

  for (const c of fixtures.idempotent_newton) {
    const whole = Math.floor(c.floats / 16);
    check(`idempotent_newton_step: ${c.name} (${c.floats} floats, ${whole} matrices)`, async () => {
      const input = f32(await bytes(c.matrices));
      // At least one workgroup even without a whole matrix, so that the
      // guard on a trailing group is exercised rather than never reached.
      const runOnce = async (data) => runKind('idempotent_newton', { matrices: data }, 0, whole, { minWorkgroups: 1 });
      const out = await runOnce(input);
      const expected = [];
      const tols = [];
      for (let k = 0; k < whole; k++) {
        const { out: ref, tol } = newtonStep(Array.from(input.subarray(16 * k, 16 * k + 16)));
        expected.push(...ref);
        tols.push(...tol);
      }
      const element = (i) => `matrix ${Math.floor(i / 16)} [row ${i % 4}, col ${Math.floor((i % 16) / 4)}]`;
      const { maxErr, maxRatio } = compareArrays('matrices vs double 3P^2 - 2P^3', out, expected, (i) => tols[i], element);
      for (let i = 16 * whole; i < c.floats; i++) {
        assert(Object.is(out[i], input[i]), `float ${i} of a trailing group of ${c.floats - 16 * whole} changed: ${input[i]} -> ${out[i]}`);
      }
      let note = `max |gpu - f64| ${maxErr.toExponential(2)}, ${(100 * maxRatio).toFixed(0)}% of tolerance`;
      if (c.name === 'edges') {
        // identity and zero are fixed points; diag(0.9, 0.1, 1, 0) maps to
        // diag(0.972, 0.028, 1, 0).
        const identity = [1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1];
        const diag = [0.972, 0, 0, 0, 0, 0.028, 0, 0, 0, 0, 1, 0, 0, 0, 0, 0];
        compareArrays('identity and zero unchanged', out, [...identity, ...new Array(16).fill(0)], () => 0, element);
        compareArrays('diag(0.9, 0.1, 1, 0)', out.subarray(32, 48), diag, () => 1e-6, (i) => element(32 + i));
      }
      if (c.name === 'random' || c.name === 'skewed') {
        // Repeated dispatches iterate the purification: after five more the
        // eigenvalues (within 0.08 of 0 or 1) have converged quadratically,
        // so every matrix is idempotent to single precision; the skewed ones
        // (not symmetric) as well, their eigenvalues being the same.
        let data = out;
        for (let step = 0; step < 5; step++) data = await runOnce(data.subarray(0, c.floats));
        let worst = 0;
        for (let k = 0; k < whole; k++) {
          const p = Array.from(data.subarray(16 * k, 16 * k + 16));
          // 3P^2 - 2P^3 = P exactly when P^2 = P; measure |step(P) - P|.
          const next = newtonStep(p).out;
          for (let e = 0; e < 16; e++) worst = Math.max(worst, Math.abs(next[e] - p[e]));
        }
        assert(worst < 1e-5, `after six steps a matrix is still ${worst.toExponential(2)} from idempotent`);
        note += `; after six steps |3P^2 - 2P^3 - P| <= ${worst.toExponential(1)}`;
      }
      return note;
    });
  }

  // ----------------------------------------------------- dehomogenize_vertex

  const v = fixtures.dehomogenize_vertex;
  const vertexData = {
    positions: await bytes(v.positions),
    normals: await bytes(v.normals),
    uvs: await bytes(v.uvs),
    worldPosition: f64(await bytes(v.world_position)),
    worldNormal: f64(await bytes(v.world_normal)),
  };
  const captureFragment = `
// Test-only fragment stage: writes every output of dehomogenize_vertex to
// three rgba32float targets, so that the host can read them back.
struct CapturedVaryings {
    @location(0) position_card: vec4<f32>,
    @location(1) normal_u: vec4<f32>,
    @location(2) v_depth_inv_w: vec4<f32>,
}

@fragment
fn capture_varyings(v: VertexOutput) -> CapturedVaryings {
    var out: CapturedVaryings;
    out.position_card = vec4<f32>(v.world_position, v.card_index);
    out.normal_u = vec4<f32>(v.world_normal, v.uv.x);
    // In the fragment stage the position builtin holds z/w and 1/w of the clip position.
    out.v_depth_inv_w = vec4<f32>(v.uv.y, v.clip_position.z, v.clip_position.w, 1.0);
    return out;
}`;
  const WIDTH = 64;
  const uvs = f32(vertexData.uvs);

  let renderPipeline = null;
  const renderSetup = async () => {
    if (renderPipeline) return renderPipeline;
    const r = await compile(`${vertexText}\n${captureFragment}`);
    assert(r.errors.length === 0, `vertex + capture module does not compile: ${r.errors.join('; ')}`);
    const { value, error } = await captureErrors(device, () => {
      const layout = device.createBindGroupLayout({
        entries: bindGroupLayoutEntries(catalogue.vertex.bindings, GPUShaderStage.VERTEX),
      });
      const pipeline = device.createRenderPipeline({
        layout: device.createPipelineLayout({ bindGroupLayouts: [layout] }),
        vertex: {
          module: r.module,
          entryPoint: catalogue.vertex.entry_point,
          buffers: catalogue.vertex.attributes.map((a) => ({
            arrayStride: a.bytes,
            attributes: [{ shaderLocation: a.location, offset: 0, format: a.format }],
          })),
        },
        fragment: { module: r.module, entryPoint: 'capture_varyings', targets: [0, 1, 2].map(() => ({ format: 'rgba32float' })) },
        primitive: { topology: 'point-list' },
      });
      return { pipeline, layout };
    });
    assert(!error, `render pipeline refused: ${error}`);
    renderPipeline = value;
    return value;
  };

  /// Draws the listed vertices one by one, each into its own pixel through a
  /// 1x1 viewport, and returns the three targets as Float32Arrays.
  const renderVaryings = async (mvpBytes, list) => {
    const { pipeline, layout } = await renderSetup();
    const height = Math.ceil(v.count / WIDTH);
    const size = { width: WIDTH, height };
    const targets = [0, 1, 2].map(() => device.createTexture({
      size, format: 'rgba32float', usage: GPUTextureUsage.RENDER_ATTACHMENT | GPUTextureUsage.COPY_SRC,
    }));
    // One tightly packed buffer per attribute, in the catalogue's order.
    const attributeData = { position: vertexData.positions, normal: vertexData.normals, uv: vertexData.uvs };
    const vbufs = catalogue.vertex.attributes.map((a) => bufferWithData(device, attributeData[a.name], GPUBufferUsage.VERTEX));
    const uniform = bufferWithData(device, mvpBytes, GPUBufferUsage.UNIFORM);
    const bytesPerRow = WIDTH * 16;
    const readbacks = targets.map(() => device.createBuffer({ size: bytesPerRow * height, usage: GPUBufferUsage.COPY_DST | GPUBufferUsage.COPY_SRC }));
    const { error } = await captureErrors(device, () => {
      const resources = { mvp: uniform };
      const bindGroup = device.createBindGroup({
        layout, entries: catalogue.vertex.bindings.map((b) => ({ binding: b.binding, resource: { buffer: resources[b.name] } })),
      });
      const enc = device.createCommandEncoder();
      const pass = enc.beginRenderPass({
        colorAttachments: targets.map((t) => ({
          view: t.createView(), loadOp: 'clear', storeOp: 'store',
          clearValue: { r: SENTINEL, g: SENTINEL, b: SENTINEL, a: SENTINEL },
        })),
      });
      pass.setPipeline(pipeline);
      pass.setBindGroup(0, bindGroup);
      vbufs.forEach((b, slot) => pass.setVertexBuffer(slot, b));
      for (const k of list) {
        pass.setViewport(k % WIDTH, Math.floor(k / WIDTH), 1, 1, 0, 1);
        pass.draw(1, 1, k, 0);
      }
      pass.end();
      targets.forEach((t, n) => enc.copyTextureToBuffer({ texture: t }, { buffer: readbacks[n], bytesPerRow }, size));
      device.queue.submit([enc.finish()]);
    });
    assert(!error, `drawing failed: ${error}`);
    const images = [];
    for (const rb of readbacks) images.push(f32(await readBuffer(device, rb, rb.size)));
    for (const x of [...targets, ...vbufs, uniform, ...readbacks]) x.destroy();
    return images;
  };

  const nameOfVertex = (k) => (k < v.documented_rows ? `vertex ${v.labels[k]}` : `vertex ${k}`);

  for (const mvp of v.mvps) {
    check(`dehomogenize_vertex: ${mvp.name} MVP`, async () => {
      const mvpBytes = await bytes(mvp.uniform);
      const m = f32(mvpBytes);
      const clip = f64(await bytes(mvp.clip));
      // Only vertices safely inside the clip volume can be read back: a
      // point outside it is discarded, one on its boundary may or may not be.
      const list = [];
      for (let k = 0; k < v.count; k++) {
        const [x, y, z, w] = clip.subarray(4 * k, 4 * k + 4);
        if (w > 0 && Math.abs(x / w) < 0.98 && Math.abs(y / w) < 0.98 && z / w > 0.02 && z / w < 0.98) list.push(k);
      }
      assert(list.length > 0, 'no vertex lies inside the clip volume');
      const [t0, t1, t2] = await renderVaryings(mvpBytes, list);
      const drawn = new Set(list);
      for (let k = 0; k < t0.length / 4; k++) {
        const lit = t2[4 * k + 3] !== SENTINEL;
        if (drawn.has(k)) {
          assert(lit && t2[4 * k + 3] === 1, `${nameOfVertex(k)} lit no fragment in its pixel`);
        } else {
          assert(!lit && t0[4 * k] === SENTINEL, `pixel ${k} was written although no vertex was drawn there`);
        }
      }
      let worst = 0;
      const rel = (e, units) => units * U * Math.abs(e);
      for (const k of list) {
        const at = (img, c) => img[4 * k + c];
        const who = nameOfVertex(k);
        for (let c = 0; c < 3; c++) {
          // A WGSL f32 division is good to 2.5 ulp; 2 ulp = 4 U relative.
          const ep = vertexData.worldPosition[3 * k + c];
          const en = vertexData.worldNormal[3 * k + c];
          assert(Math.abs(at(t0, c) - ep) <= rel(ep, 6), `${who}: world_position.${'xyz'[c]} ${at(t0, c)}, expected ${ep}`);
          assert(Math.abs(at(t1, c) - en) <= rel(en, 6), `${who}: world_normal.${'xyz'[c]} ${at(t1, c)}, expected ${en}`);
        }
        assert(at(t0, 3) === 0, `${who}: card_index ${at(t0, 3)}, expected 0`);
        const [eu, ev] = [uvs[2 * k], uvs[2 * k + 1]];
        assert(Math.abs(at(t1, 3) - eu) <= rel(eu, 4) && Math.abs(at(t2, 0) - ev) <= rel(ev, 4),
          `${who}: uv (${at(t1, 3)}, ${at(t2, 0)}), expected (${eu}, ${ev})`);

        // Clip position from the rasteriser: z/w and 1/w.
        const [, , cz, cw] = clip.subarray(4 * k, 4 * k + 4);
        const p4 = [vertexData.worldPosition[3 * k], vertexData.worldPosition[3 * k + 1], vertexData.worldPosition[3 * k + 2], 1];
        const rowErr = (r) => {
          let mag = 0;
          for (let j = 0; j < 4; j++) mag += Math.abs(m[j * 4 + r] * p4[j]);
          // The chart coordinates carry up to 3 U of their own (division).
          return matVecTolerance(mag, 3);
        };
        const ez = rowErr(2);
        const ew = rowErr(3);
        const depth = cz / cw;
        // z/w passes the backend's depth mapping (GL maps [0,1] through
        // [-1,1] and back), a few roundings of size U on top of the quotient.
        const tolDepth = (ez + Math.abs(depth) * ew) / Math.abs(cw) + 8 * U;
        const tolInvW = ew / (cw * cw) + 4 * U / Math.abs(cw);
        const dz = Math.abs(at(t2, 1) - depth);
        const dw = Math.abs(at(t2, 2) - 1 / cw);
        assert(dz <= tolDepth, `${who}: fragment depth ${at(t2, 1)}, expected z/w = ${depth} (tol ${tolDepth.toExponential(2)})`);
        assert(dw <= tolInvW, `${who}: fragment 1/w ${at(t2, 2)}, expected ${1 / cw} (tol ${tolInvW.toExponential(2)})`);
        worst = Math.max(worst, dz / tolDepth, dw / tolInvW);
      }
      return `${list.length} of ${v.count} vertices drawn, depth and 1/w within ${(100 * worst).toFixed(0)}% of tolerance`;
    });
  }

  check('dehomogenize_vertex: documented rows and ties that tell >= from >', async () => {
    // Affine coordinates of the documented inputs; the mixed-sign ties
    // (1, 1, 1, -1) and (3, -3, 1, 1) land elsewhere if a >= became >.
    const documented = [
      [0.25, 0.5, 0.75], [0.25, 0.25, 0.5], [1 / 6, 1 / 6, 1 / 6], [1 / 7, 1 / 7, 1 / 7],
      [1, 1, 1], [1, 1 / 3, 1 / 3], [0.5, 1, 0.5], [-1, -1, -1], [-1, 1 / 3, 1 / 3],
      [-0.5, -1, -0.5], [0, -1, -0.5], [-1, 0, 0], [0.25, 0.5, 0.75],
    ];
    assert(v.documented_rows === documented.length, `fixture has ${v.documented_rows} documented rows, the table ${documented.length}`);
    const projective = v.mvps.find((m) => m.name === 'projective');
    const [t0] = await renderVaryings(await bytes(projective.uniform), documented.map((_, k) => k));
    for (let k = 0; k < documented.length; k++) {
      for (let c = 0; c < 3; c++) {
        assert(Math.abs(t0[4 * k + c] - documented[k][c]) <= 1e-6,
          `${nameOfVertex(k)}: world_position (${Array.from(t0.subarray(4 * k, 4 * k + 3)).join(', ')}), expected (${documented[k].map((x) => x.toPrecision(6)).join(', ')})`);
      }
    }
    // (1, 2, 3, 4) under the identity: clip position (0.25, 0.5, 0.75, 1),
    // seen as depth 0.75 and 1/w = 1, and through the probes that move clip
    // x and y into the depth, 0.5 x + 0.5 = 0.625 and 0.5 y + 0.5 = 0.75.
    const probe = async (name) => {
      const mvp = v.mvps.find((m) => m.name === name);
      const [, , t2] = await renderVaryings(await bytes(mvp.uniform), [0]);
      return [t2[1], t2[2]];
    };
    const [z, invW] = await probe('identity');
    const [zx] = await probe('identity_x_to_depth');
    const [zy] = await probe('identity_y_to_depth');
    const got = [zx, zy, z, invW];
    const want = [0.625, 0.75, 0.75, 1];
    got.forEach((g, i) => assert(Math.abs(g - want[i]) <= 1e-6,
      `vertex (1, 2, 3, 4) under the identity: clip (${got.join(', ')}) read as (0.5x+0.5, 0.5y+0.5, z/w, 1/w), expected (${want.join(', ')})`));
    return `${documented.length} rows`;
  });

  // ------------------------------------------------------- s3_camera_vertex

  const cam = fixtures.s3_camera_vertex;
  const camDesc = catalogue.vertex_pipelines.find((d) => d.kind === 's3_camera_vertex');
  const cameraText = await env.readText(camDesc.module.file);
  const cameraCapture = `
// Test-only fragment stage: writes the outputs of s3_camera_vertex to two
// rgba32float targets.
struct CapturedCamera {
    @location(0) eye: vec4<f32>,
    @location(1) card_depth_inv_w: vec4<f32>,
}

@fragment
fn capture_camera(v: CameraVertexOutput) -> CapturedCamera {
    var out: CapturedCamera;
    out.eye = v.eye_position;
    out.card_depth_inv_w = vec4<f32>(v.card_index, v.clip_position.z, v.clip_position.w, 1.0);
    return out;
}`;
  // Each vertex gets a TILE x TILE viewport of its own, so that the pixel it
  // lights tells where its clip position landed.
  const TILE = 16;
  const TILES_PER_ROW = 16;
  const camLabel = (k) => (k < cam.documented_rows ? cam.labels[k] : `random point ${k}`);

  check('s3_camera_vertex: its module compiles with no error and no warning', async () => {
    expectClean(`the camera module (${camDesc.module.parts.join(' + ')})`, await compile(cameraText));
    return `${cameraText.length} bytes`;
  });

  let cameraPipeline = null;
  const cameraSetup = async () => {
    if (cameraPipeline) return cameraPipeline;
    const r = await compile(`${cameraText}\n${cameraCapture}`);
    assert(r.errors.length === 0, `camera + capture module does not compile: ${r.errors.join('; ')}`);
    const { value, error } = await captureErrors(device, () => {
      const layout = device.createBindGroupLayout({ entries: bindGroupLayoutEntries(camDesc.bindings, GPUShaderStage.VERTEX) });
      const pipeline = device.createRenderPipeline({
        layout: device.createPipelineLayout({ bindGroupLayouts: [layout] }),
        vertex: {
          module: r.module,
          entryPoint: camDesc.entry_point,
          buffers: camDesc.attributes.map((a) => ({
            arrayStride: a.bytes,
            attributes: [{ shaderLocation: a.location, offset: 0, format: a.format }],
          })),
        },
        fragment: { module: r.module, entryPoint: 'capture_camera', targets: [0, 1].map(() => ({ format: 'rgba32float' })) },
        primitive: { topology: 'point-list' },
      });
      return { pipeline, layout };
    });
    assert(!error, `camera pipeline refused: ${error}`);
    cameraPipeline = value;
    return value;
  };

  /// Draws vertex k with `instances` instances into tile k; returns the two
  /// targets and their width in pixels.
  const renderCamera = async (resources, instances) => {
    const { pipeline, layout } = await cameraSetup();
    const width = TILE * TILES_PER_ROW;
    const height = TILE * Math.ceil(cam.count / TILES_PER_ROW);
    const size = { width, height };
    const targets = [0, 1].map(() => device.createTexture({
      size, format: 'rgba32float', usage: GPUTextureUsage.RENDER_ATTACHMENT | GPUTextureUsage.COPY_SRC,
    }));
    const vbuf = bufferWithData(device, resources.position, GPUBufferUsage.VERTEX);
    const uniforms = Object.fromEntries(camDesc.bindings.map((b) => [b.name, bufferWithData(device, resources[b.name], GPUBufferUsage.UNIFORM)]));
    const bytesPerRow = width * 16;
    const readbacks = targets.map(() => device.createBuffer({ size: bytesPerRow * height, usage: GPUBufferUsage.COPY_DST | GPUBufferUsage.COPY_SRC }));
    const { error } = await captureErrors(device, () => {
      const bindGroup = device.createBindGroup({
        layout, entries: camDesc.bindings.map((b) => ({ binding: b.binding, resource: { buffer: uniforms[b.name] } })),
      });
      const enc = device.createCommandEncoder();
      const pass = enc.beginRenderPass({
        colorAttachments: targets.map((t) => ({
          view: t.createView(), loadOp: 'clear', storeOp: 'store',
          clearValue: { r: SENTINEL, g: SENTINEL, b: SENTINEL, a: SENTINEL },
        })),
      });
      pass.setPipeline(pipeline);
      pass.setBindGroup(0, bindGroup);
      pass.setVertexBuffer(0, vbuf);
      for (let k = 0; k < cam.count; k++) {
        pass.setViewport((k % TILES_PER_ROW) * TILE, Math.floor(k / TILES_PER_ROW) * TILE, TILE, TILE, 0, 1);
        pass.draw(1, instances, k, 0);
      }
      pass.end();
      targets.forEach((t, n) => enc.copyTextureToBuffer({ texture: t }, { buffer: readbacks[n], bytesPerRow }, size));
      device.queue.submit([enc.finish()]);
    });
    assert(!error, `drawing failed: ${error}`);
    const images = [];
    for (const rb of readbacks) images.push(f32(await readBuffer(device, rb, rb.size)));
    for (const x of [...targets, vbuf, ...Object.values(uniforms), ...readbacks]) x.destroy();
    return { images, width };
  };

  /// 'kept' when the clip position lies safely inside the clip volume,
  /// 'clipped' when safely outside, 'edge' when a rounding could decide.
  /// Depth is asked to a finer margin than x and y: with a far plane at 100
  /// most points lie within 1% of depth 1.
  const clipStatus = ([x, y, z, w]) => {
    const m = 0.02 * Math.abs(w) + 1e-6;
    const mz = 1e-4 * Math.abs(w) + 1e-6;
    if (w > 0 && Math.abs(x) < w - m && Math.abs(y) < w - m && z > mz && z < w - mz) return 'kept';
    if (x > w + m || x < -w - m || y > w + m || y < -w - m || z < -mz || z > w + mz) return 'clipped';
    return 'edge';
  };

  // What a single instance (the representative as given) must do under the
  // three projections, in their order: a perspective keeps only near images
  // in front of the eye; the depth row of both images keeps far images ahead
  // and the points at pi/2 as well. A vertex of four zeros has clip w = 0 and
  // must light nothing.
  const documentedFate = {
    '60 degrees ahead and right': ['kept', 'kept', 'kept'],
    'its antipode (the far image, behind)': ['clipped', 'clipped', 'clipped'],
    'ahead, up and left': ['kept', 'kept', 'kept'],
    behind: ['clipped', 'clipped', 'clipped'],
    'the far image of the point behind, ahead': ['clipped', 'clipped', 'kept'],
    'at pi/2 ahead': ['edge', 'clipped', 'kept'],
    'at pi/2 behind': ['clipped', 'clipped', 'clipped'],
    'left edge, inside': ['kept', 'kept', 'kept'],
    'right edge, outside': ['clipped', 'clipped', 'clipped'],
    'top edge, inside': ['kept', 'kept', 'kept'],
    'bottom edge, outside': ['clipped', 'clipped', 'clipped'],
    'the eye itself': ['clipped', 'clipped', 'clipped'],
    'all zero': ['edge', 'edge', 'edge'],
  };

  for (const view of cam.views) {
    for (const [projIndex, proj] of view.projections.entries()) {
      check(`s3_camera_vertex: ${view.name} view, ${proj.name}`, async () => {
        const resources = {
          position: await bytes(view.positions), view: await bytes(view.uniform), projection: await bytes(proj.uniform),
        };
        const V = f32(resources.view);
        const P = f32(resources.projection);
        const pos = f32(resources.position);
        const clip = f64(await bytes(proj.clip));
        const eye = f64(await bytes(proj.eye));
        const card = f64(await bytes(proj.card));
        const n = cam.count;
        // Element n + k of the expectations is instance 1 of vertex k, -p.
        const at = (arr, i) => Array.from(arr.subarray(4 * i, 4 * i + 4));
        const status = (i) => clipStatus(at(clip, i));
        const tolerances = (i) => {
          const sign = i < n ? 1 : -1;
          const p = at(pos, i % n).map((c) => sign * c);
          const tolEye = [];
          for (let r = 0; r < 4; r++) {
            let mag = 0;
            for (let j = 0; j < 4; j++) mag += Math.abs(V[j * 4 + r] * p[j]);
            tolEye.push(matVecTolerance(mag));
          }
          const e = at(eye, i);
          const tolClip = [];
          for (let r = 0; r < 4; r++) {
            let mag = 0;
            let carried = 0;
            for (let j = 0; j < 4; j++) {
              mag += Math.abs(P[j * 4 + r] * e[j]);
              carried += Math.abs(P[j * 4 + r]) * tolEye[j];
            }
            tolClip.push(matVecTolerance(mag) + carried);
          }
          return { tolEye, tolClip };
        };
        for (let k = 0; k < cam.documented_rows; k++) {
          const want = documentedFate[cam.labels[k]]?.[projIndex];
          assert(want === status(k), `${camLabel(k)}: the CPU version makes it ${status(k)}, the table says ${want}`);
        }
        const zero = cam.labels.indexOf('all zero');
        let drawnCount = 0;
        let worst = 0;
        for (const instances of [1, 2]) {
          const { images: [t0, t1], width } = await renderCamera(resources, instances);
          for (let k = 0; k < n; k++) {
            const who = `${camLabel(k)} (${instances} instance${instances > 1 ? 's' : ''})`;
            const tx = (k % TILES_PER_ROW) * TILE;
            const ty = Math.floor(k / TILES_PER_ROW) * TILE;
            const lit = [];
            for (let py = ty; py < ty + TILE; py++) {
              for (let px = tx; px < tx + TILE; px++) {
                if (t1[4 * (py * width + px) + 3] !== SENTINEL) lit.push([px, py]);
              }
            }
            if (k === zero) assert(lit.length === 0, `${who}: lit ${lit.length} pixel(s)`);
            const candidates = instances === 1 ? [k] : [k, n + k];
            const kept = candidates.filter((i) => status(i) === 'kept');
            const undecided = candidates.some((i) => status(i) === 'edge');
            if (kept.length === 0) {
              if (!undecided) assert(lit.length === 0, `${who}: lit ${lit.length} pixel(s), but every image it was drawn as lies outside the clip volume`);
              continue;
            }
            assert(kept.length === 1, `${who}: both images inside the view, which a perspective never allows`);
            const i = kept[0];
            if (undecided) continue;
            assert(lit.length === 1, `${who}: lit ${lit.length} pixels, expected exactly one (instance ${i < n ? 0 : 1})`);
            drawnCount++;
            const [px, py] = lit[0];
            const [cx, cy, cz, cw] = at(clip, i);
            // Where the CPU version says it lands, in the tile's pixels (y down).
            const fx = ((cx / cw) + 1) / 2 * TILE;
            const fy = (1 - (cy / cw)) / 2 * TILE;
            const near = (f, got) => got === Math.floor(f) || Math.abs(f - Math.round(f)) < 1 / 16 && Math.abs(got - Math.round(f) + 0.5) <= 0.5;
            assert(near(fx, px - tx) && near(fy, py - ty),
              `${who}: lit pixel (${px - tx}, ${py - ty}) of its tile, the CPU version puts it at (${fx.toFixed(3)}, ${fy.toFixed(3)})`);
            const { tolEye, tolClip } = tolerances(i);
            const base = 4 * (py * width + px);
            const e = at(eye, i);
            for (let c = 0; c < 4; c++) {
              const d = Math.abs(t0[base + c] - e[c]);
              assert(d <= tolEye[c], `${who}: eye_position.${'xyzw'[c]} ${t0[base + c]}, expected ${e[c]} (tol ${tolEye[c].toExponential(2)})`);
              if (tolEye[c] > 0) worst = Math.max(worst, d / tolEye[c]);
            }
            // The chart is asked only where no coordinate ties within
            // rounding; the varying passes the perspective-correct
            // interpolation, a few ulp even for a point.
            const mags = e.map(Math.abs).sort((a, b) => b - a);
            if (mags[0] - mags[1] > 4 * Math.max(...tolEye)) {
              assert(Math.abs(t1[base] - card[i]) <= 1e-5, `${who}: card_index ${t1[base]}, expected ${card[i]}`);
            }
            const depth = cz / cw;
            const tolDepth = (tolClip[2] + Math.abs(depth) * tolClip[3]) / Math.abs(cw) + 8 * U;
            const tolInvW = tolClip[3] / (cw * cw) + 4 * U / Math.abs(cw);
            const dz = Math.abs(t1[base + 1] - depth);
            const dw = Math.abs(t1[base + 2] - 1 / cw);
            assert(dz <= tolDepth, `${who}: depth ${t1[base + 1]}, expected z/w = ${depth} (tol ${tolDepth.toExponential(2)})`);
            assert(dw <= tolInvW, `${who}: 1/w ${t1[base + 2]}, expected ${1 / cw} (tol ${tolInvW.toExponential(2)})`);
            worst = Math.max(worst, dz / tolDepth, dw / tolInvW);
          }
        }
        assert(drawnCount > 0, 'no vertex was drawn');
        return `${drawnCount} images drawn where the CPU version puts them, within ${(100 * worst).toFixed(0)}% of tolerance`;
      });
    }
  }

  // ------------------------------------------------------- s3_object_vertex

  const obj = fixtures.s3_object_vertex;
  const objDesc = catalogue.vertex_pipelines.find((d) => d.kind === 's3_object_vertex');
  const objectText = await env.readText(objDesc.module.file);
  const objectCapture = `
// Test-only fragment stage: writes the outputs of s3_object_vertex to two
// rgba32float targets.
struct CapturedObject {
    @location(0) eye: vec4<f32>,
    @location(1) card_depth_inv_w: vec4<f32>,
}

@fragment
fn capture_object(v: ObjectVertexOutput) -> CapturedObject {
    var out: CapturedObject;
    out.eye = v.eye_position;
    out.card_depth_inv_w = vec4<f32>(v.card_index, v.clip_position.z, v.clip_position.w, 1.0);
    return out;
}`;

  check('s3_object_vertex: its module compiles with no error and no warning', async () => {
    expectClean(`the objects' module (${objDesc.module.parts.join(' + ')})`, await compile(objectText));
    return `${objectText.length} bytes`;
  });

  let objectPipeline = null;
  const objectSetup = async () => {
    if (objectPipeline) return objectPipeline;
    const r = await compile(`${objectText}\n${objectCapture}`);
    assert(r.errors.length === 0, `objects + capture module does not compile: ${r.errors.join('; ')}`);
    const { value, error } = await captureErrors(device, () => {
      const layout = device.createBindGroupLayout({ entries: bindGroupLayoutEntries(objDesc.bindings, GPUShaderStage.VERTEX) });
      const pipeline = device.createRenderPipeline({
        layout: device.createPipelineLayout({ bindGroupLayouts: [layout] }),
        vertex: {
          module: r.module,
          entryPoint: objDesc.entry_point,
          buffers: objDesc.attributes.map((a) => ({
            arrayStride: a.bytes,
            attributes: [{ shaderLocation: a.location, offset: 0, format: a.format }],
          })),
        },
        fragment: { module: r.module, entryPoint: 'capture_object', targets: [0, 1].map(() => ({ format: 'rgba32float' })) },
        primitive: { topology: 'point-list' },
      });
      return { pipeline, layout };
    });
    assert(!error, `objects pipeline refused: ${error}`);
    objectPipeline = value;
    return value;
  };

  /// Draws each { vertex, instance } of `draws` as one point into a 1x1
  /// viewport of its own (pixel k of a 64-wide target); returns, per draw,
  /// null when it lit nothing, else { eye, card, depth, invW }.
  const OBJECT_ROW = 64;
  const renderObjects = async (positions, modelViews, projection, draws) => {
    const { pipeline, layout } = await objectSetup();
    const width = OBJECT_ROW;
    const height = Math.ceil(draws.length / OBJECT_ROW);
    const size = { width, height };
    const targets = [0, 1].map(() => device.createTexture({
      size, format: 'rgba32float', usage: GPUTextureUsage.RENDER_ATTACHMENT | GPUTextureUsage.COPY_SRC,
    }));
    const vbuf = bufferWithData(device, positions, GPUBufferUsage.VERTEX);
    const mvbuf = bufferWithData(device, modelViews, GPUBufferUsage.STORAGE);
    const pbuf = bufferWithData(device, projection, GPUBufferUsage.UNIFORM);
    const bytesPerRow = width * 16;
    const readbacks = targets.map(() => device.createBuffer({ size: bytesPerRow * height, usage: GPUBufferUsage.COPY_DST | GPUBufferUsage.COPY_SRC }));
    const { error } = await captureErrors(device, () => {
      const bindGroup = device.createBindGroup({
        layout, entries: [{ binding: 0, resource: { buffer: mvbuf } }, { binding: 1, resource: { buffer: pbuf } }],
      });
      const enc = device.createCommandEncoder();
      const pass = enc.beginRenderPass({
        colorAttachments: targets.map((t) => ({
          view: t.createView(), loadOp: 'clear', storeOp: 'store',
          clearValue: { r: SENTINEL, g: SENTINEL, b: SENTINEL, a: SENTINEL },
        })),
      });
      pass.setPipeline(pipeline);
      pass.setBindGroup(0, bindGroup);
      pass.setVertexBuffer(0, vbuf);
      draws.forEach(({ vertex, instance }, k) => {
        pass.setViewport(k % OBJECT_ROW, Math.floor(k / OBJECT_ROW), 1, 1, 0, 1);
        pass.draw(1, 1, vertex, instance);
      });
      pass.end();
      targets.forEach((t, n) => enc.copyTextureToBuffer({ texture: t }, { buffer: readbacks[n], bytesPerRow }, size));
      device.queue.submit([enc.finish()]);
    });
    assert(!error, `drawing failed: ${error}`);
    const images = [];
    for (const rb of readbacks) images.push(f32(await readBuffer(device, rb, rb.size)));
    for (const x of [...targets, vbuf, mvbuf, pbuf, ...readbacks]) x.destroy();
    return draws.map((_, k) => {
      const base = 4 * k;
      if (images[1][base + 3] === SENTINEL) return null;
      return {
        eye: Array.from(images[0].subarray(base, base + 4)),
        card: images[1][base], depth: images[1][base + 1], invW: images[1][base + 2],
      };
    });
  };

  const lengthName = (m) => (m === 0 ? '0' : m < 1e-2 ? `${m * 1e3} mm` : m < 1 ? `${m * 1e2} cm` : m < 1e3 ? `${m} m` : `${m / 1e3} km`);

  check('s3_object_vertex: world scale, object frames within 0.01 px of the double picture', async () => {
    const positions = await bytes(obj.positions);
    const modelViews = await bytes(obj.model_views);
    const projection = await bytes(obj.projection);
    const P = f32(projection);
    const objectOf = f64(await bytes(obj.object_of));
    const route = f64(await bytes(obj.route));
    const eyeM = f64(await bytes(obj.eye_m));
    const sizeM = f64(await bytes(obj.size_m));
    const truth = f64(await bytes(obj.truth_clip));
    const draws = Array.from({ length: obj.count }, (_, i) => ({ vertex: i, instance: 2 * objectOf[i] }));
    const out = await renderObjects(positions, modelViews, projection, draws);
    const worst = [0, 0];
    const worstWhere = ['', ''];
    let notDrawn = 0;
    for (let i = 0; i < obj.count; i++) {
      const r = route[i];
      const got = out[i];
      const who = `${r === 1 ? 'object frame' : 'world coordinates'}, eye ${lengthName(eyeM[i])} from the pole, object ${lengthName(sizeM[i])}, vertex ${i}`;
      if (!got) {
        assert(r === 0, `${who}: not drawn`);
        notDrawn++;
        continue;
      }
      // The clip position of the GPU's eye_position, in double: the error is
      // the GPU's model-view product; the projection's own f32 product adds
      // about 1e-7 of a coordinate, 1e-4 px.
      const clip = [0, 1, 2, 3].map((row) => [0, 1, 2, 3].reduce((acc, j) => acc + P[j * 4 + row] * got.eye[j], 0));
      const t = truth.subarray(4 * i, 4 * i + 4);
      const err = clip[3] > 0
        ? Math.max(Math.abs(clip[0] / clip[3] - t[0] / t[3]) * obj.width / 2, Math.abs(clip[1] / clip[3] - t[1] / t[3]) * obj.height / 2)
        : Infinity;
      if (err > worst[r]) {
        worst[r] = err;
        worstWhere[r] = who;
      }
      if (r === 1) {
        assert(err < 0.01, `${who}: ${err.toExponential(2)} px from the double picture`);
        assert(got.card === 0, `${who}: card_index ${got.card}, expected 0 (W: a point near the eye)`);
        const depth = clip[2] / clip[3];
        const tolDepth = 1e-5 * Math.abs(depth) + (env.depthRemappedFromGl ? 2 * U : 0);
        assert(Math.abs(got.depth - depth) <= tolDepth, `${who}: depth ${got.depth}, expected ${depth}`);
      }
    }
    return `object frames: worst ${worst[1].toExponential(1)} px (${worstWhere[1]}); world coordinates: worst ${worst[0].toExponential(1)} px (${worstWhere[0]}), ${notDrawn} vertices behind the eye`;
  });

  check('s3_object_vertex: odd instances draw the other image, which the reversed depth clips', async () => {
    const objectOf = f64(await bytes(obj.object_of));
    const route = f64(await bytes(obj.route));
    const draws = [];
    for (let i = 0; i < obj.count; i++) if (route[i] === 1) draws.push({ vertex: i, instance: 2 * objectOf[i] + 1 });
    const out = await renderObjects(await bytes(obj.positions), await bytes(obj.model_views), await bytes(obj.projection), draws);
    const lit = out.filter((o) => o !== null).length;
    assert(lit === 0, `${lit} of ${draws.length} antipodal images drawn; -p of a point ahead lies behind the eye`);
    return `${draws.length} antipodal images, none drawn`;
  });

  check('s3_object_vertex: the reversed depth orders two points 1 cm apart to 10 km, 1e-5 of their distance to 10 000 km', async () => {
    const dp = obj.depth;
    const positions = await bytes(dp.positions);
    const modelViews = await bytes(dp.model_views);
    const draws = [];
    for (const pair of dp.pairs) {
      for (const k of [0, 1]) draws.push({ vertex: pair.first_vertex + k, instance: 2 * pair.object });
    }
    const notes = [];
    for (const which of ['reversed', 'standard']) {
      const out = await renderObjects(positions, modelViews, await bytes(dp[which]), draws);
      let orderedCount = 0;
      dp.pairs.forEach((pair, n) => {
        const [a, b] = [out[2 * n], out[2 * n + 1]];
        const who = `${which}: ${lengthName(pair.distance_m)} ahead, ${lengthName(pair.separation_m)} apart`;
        assert(a && b, `${who}: a point not drawn`);
        const ordered = which === 'reversed' ? a.depth > b.depth : a.depth < b.depth;
        const goal = which === 'reversed' && (pair.separation_m === 0.01 ? pair.distance_m <= 1e4 : pair.distance_m <= 1e7);
        // Asked only where the depth keeps its relative precision near 0
        // (see run-dawn.mjs for the backend that does not).
        if (goal && !env.depthRemappedFromGl) assert(ordered, `${who}: depths ${a.depth} and ${b.depth}, the nearer not in front`);
        if (ordered) orderedCount++;
      });
      notes.push(`${which}: ${orderedCount} of ${dp.pairs.length} pairs ordered`);
    }
    if (env.depthRemappedFromGl) notes.push('depth through GL\'s [-1, 1] range: the goal reported, not asked');
    return notes.join('; ');
  });

  // ------------------------------------------------------------------ run

  const results = [];
  for (const { name, fn } of checks.filter((c) => !env.only || c.name.startsWith(env.only))) {
    const start = performance.now();
    let status = 'ok';
    let detail = '';
    try {
      detail = (await fn()) ?? '';
    } catch (e) {
      status = 'FAIL';
      detail = e instanceof CheckFailure ? e.message : `${e?.stack ?? e}`;
    }
    const ms = performance.now() - start;
    results.push({ name, status, detail, ms });
    log(`${status === 'ok' ? 'ok  ' : 'FAIL'} ${name}${detail ? ` — ${detail}` : ''} (${ms.toFixed(0)} ms)`);
  }
  device.destroy();
  const failed = results.filter((r) => r.status !== 'ok').length;
  return { passed: results.length - failed, failed, results };
}
