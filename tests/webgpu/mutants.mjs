// Shows that the WebGPU checks catch real faults: each mutant breaks one rule
// of one shader text (in memory, in the text and in every module holding it), and
// the named checks must then fail on Dawn. A mutant that no check notices, or
// whose pattern no longer matches the text, fails this run.
// Usage: node mutants.mjs <directory written by orvik_wgsl_export>
//        node mutants.mjs --sources <src/orvik_gpu/shaders>
// The second form runs no shader: it only checks, in a moment and without
// Dawn or the export, that every mutant's pattern still matches its shader's
// source, so that an edit of a shader cannot leave a mutant behind unnoticed.
import { readFile } from 'node:fs/promises';
import { join } from 'node:path';

const sourcesOnly = process.argv[2] === '--sources';
const dir = process.argv[sourcesOnly ? 3 : 2];
if (!dir) {
  console.error('usage: node mutants.mjs <export directory> | --sources <shader sources>');
  process.exit(2);
}

// [text, what breaks, pattern, replacement, prefix of a check that must fail]
const MUTANTS = [
  ['fs_distance_batch', 'antipodes no longer the same point', /abs\(hom_dot\(p, q\)\)/, 'hom_dot(p, q)', 'fs_distance_batch: edges'],
  ['fs_distance_batch', 'guard lets index n through', /i >= arrayLength/, 'i > arrayLength', 'fs_distance_batch: random'],
  ['fs_distance_batch', 'no clamp before acos', /clamp\((abs\(hom_dot\(p, q\)\) \/ \(n1 \* n2\)), 0\.0, 1\.0\)/, '$1', 'fs_distance_batch: random'],
  ['pgl_action_batch', 'one element read transposed', /m\[1\]\[0\] \* p\.y/, 'm[0][1] * p.y', 'pgl_action_batch: random'],
  ['pgl_action_batch', 'workgroup smaller than its descriptor says', /@workgroup_size\(64\)/, '@workgroup_size(32)', 'pgl_action_batch: random'],
  ['pgl_action_batch', 'unreachable code (a warning)', /(let p = input_points\[i\];)/, '$1\n    return;\n    let unused = 1.0;', 'the compute module compiles'],
  ['geodesic_rk4_step', 'h/6 taken as h/5', /h \/ 6\.0/, 'h / 5.0', 'geodesic_rk4_step: random'],
  ['geodesic_rk4_step', 'step read from a pad', /params\.dt/, 'params._pad0', 'geodesic_rk4_step: great_circle'],
  ['idempotent_newton', 'trailing partial matrix touched', /base \+ 15u >= arrayLength/, 'base >= arrayLength', 'idempotent_newton_step: fifteen_floats'],
  ['idempotent_newton', '3P^2 - 2P^3 with a wrong sign', /3\.0 \* p2\[k\] - 2\.0 \* p3\[k\]/, '3.0 * p2[k] + 2.0 * p3[k]', 'idempotent_newton_step: edges'],
  ['dehomogenize_vertex', 'chart W loses its ties (> for >=)', /aw >= ax && aw >= ay/, 'aw > ax && aw > ay', 'dehomogenize_vertex: documented rows'],
  ['dehomogenize_vertex', 'chart X loses its ties to Y', /ax >= ay && ax >= az/, 'ax > ay && ax >= az', 'dehomogenize_vertex: documented rows'],
  ['dehomogenize_vertex', 'card_index not 0', /result\.card_index = 0\.0/, 'result.card_index = 1.0', 'dehomogenize_vertex: identity MVP'],
  ['dehomogenize_vertex', 'MVP row 3 read transposed', /mvp\[1\]\[3\] \* p4\.y/, 'mvp[3][1] * p4.y', 'dehomogenize_vertex: projective MVP'],
  // A transposed read, a swapped pair of coordinates, a swapped operand: each
  // invisible on symmetric matrices or points with equal coordinates.
  ['idempotent_newton', 'B read transposed in A*B', /b\[j \* 4u \+ k\]/, 'b[k * 4u + j]', 'idempotent_newton_step: skewed'],
  ['pgl_action_batch', 'x and y swapped in row 0', /m\[0\]\[0\] \* p\.x \+ m\[1\]\[0\] \* p\.y/, 'm[0][0] * p.y + m[1][0] * p.x', 'pgl_action_batch: random'],
  ['fs_distance_batch', 'x and y swapped in the dot product', /a\.x \* b\.x \+ a\.y \* b\.y/, 'a.x * b.y + a.y * b.x', 'fs_distance_batch: random'],
  ['geodesic_rk4_step', 'velocity y and z swapped in the derivative', /s\.vx, s\.vy, s\.vz, s\.vw,/, 's.vx, s.vz, s.vy, s.vw,', 'geodesic_rk4_step: random'],
  ['dehomogenize_vertex', 'chart X divides x by y (operands swapped)', /p\.y \/ p\.x, p\.z/, 'p.x / p.y, p.z', 'dehomogenize_vertex: documented rows'],
  ['geodesic_rk4_step', 'h/6 taken as 6/h (operands swapped)', /h \/ 6\.0/, '6.0 / h', 'geodesic_rk4_step: random'],
  ['s3_camera_vertex', 'view and projection swapped', /camera_apply\(view, (vertex_in\.position \* sign)\);([\s\S]*?)camera_apply\(projection, eye\)/,
    'camera_apply(projection, $1);$2camera_apply(view, eye)', 's3_camera_vertex: look_at view, perspective_0.1_4'],
  ['s3_camera_vertex', 'one entry of each matrix read transposed', /m\[1\]\[0\] \* p\.y/, 'm[0][1] * p.y', 's3_camera_vertex: look_at view, perspective_0.1_4'],
  ['s3_camera_vertex', 'odd instances draw p again instead of -p', /select\(1\.0, -1\.0, /, 'select(1.0, 1.0, ', 's3_camera_vertex: identity view, both_images'],
  ['s3_object_vertex', 'the object taken as the instance, not instance / 2', /vertex_in\.instance >> 1u/, 'vertex_in.instance', 's3_object_vertex: world scale'],
  ['s3_object_vertex', 'odd instances draw p again instead of -p', /select\(1\.0, -1\.0, /, 'select(1.0, 1.0, ', 's3_object_vertex: odd instances'],
  ['s3_object_vertex', 'one entry of each matrix read transposed', /m\[1\]\[0\] \* p\.y/, 'm[0][1] * p.y', 's3_object_vertex: world scale'],
  ['s3_object_vertex', 'model-view and projection swapped',
    /object_apply\(model_views\[object\], (vertex_in\.position \* sign)\);([\s\S]*?)object_apply\(object_projection, eye\)/,
    'object_apply(object_projection, $1);$2object_apply(model_views[object], eye)', 's3_object_vertex: world scale'],
  ['s3_cull_balls', 'no margin: balls at a plane dropped', /- CULL_MARGIN;/, ';', 's3_cull_balls: edges'],
  ['s3_cull_balls', 'the antipode forgotten', /return plus \|\| minus;/, 'return plus;', 's3_cull_balls: perspective'],
  ['s3_cull_balls', 'the count in vertex_count', /atomicAdd\(&draw_args\[1\], 1u\)/, 'atomicAdd(&draw_args[0], 1u)', 's3_cull_balls: perspective'],
  ['s3_cull_balls', 'the far plane w - z skipped', /k < 6u/, 'k < 5u', 's3_cull_balls: perspective'],
];

if (sourcesOnly) {
  const stale = [];
  for (const [name, what, pattern] of MUTANTS) {
    const text = await readFile(join(dir, `${name}.wgsl`), 'utf8').catch(() => '');
    if (!pattern.test(text)) stale.push(`${name}: ${what}: the pattern ${pattern} no longer matches ${name}.wgsl`);
  }
  for (const m of stale) console.log(`  ${m}`);
  console.log(`mutants: ${MUTANTS.length - stale.length} of ${MUTANTS.length} patterns match their shaders`);
  process.exit(stale.length === 0 ? 0 : 1);
}

process.env.EGL_PLATFORM ??= 'surfaceless';
const { NoAdapterError, runChecks } = await import('./checks.mjs');
const { create, globals } = await import('webgpu');
Object.assign(globalThis, globals);
const gpu = create(['backend=opengles']);

const readBytes = async (rel) => {
  const b = await readFile(join(dir, rel));
  return b.buffer.slice(b.byteOffset, b.byteOffset + b.byteLength);
};
const catalogue = JSON.parse(await readFile(join(dir, 'catalogue.json'), 'utf8'));
const fileOf = (name) => catalogue.texts.find((t) => t.name === `wgsl_${name}`).file;

let caught = 0;
const missed = [];
try {
  for (const [name, what, pattern, replacement, mustFail] of MUTANTS) {
    const original = await readFile(join(dir, fileOf(name)), 'utf8');
    const mutated = original.replace(pattern, replacement);
    if (mutated === original) {
      missed.push(`${name}: ${what}: the pattern ${pattern} no longer matches the text; update the mutant`);
      continue;
    }
    const readText = async (rel) => {
      const text = await readFile(join(dir, rel), 'utf8');
      if (rel === fileOf(name)) return mutated;
      // The modules hold their parts verbatim; swap the text there too.
      const modules = [...Object.values(catalogue.modules), ...catalogue.compute.map((c) => c.module),
        ...catalogue.vertex_pipelines.map((v) => v.module)];
      const module = modules.find((m) => m.file === rel);
      if (module?.parts.includes(`wgsl_${name}`)) return text.replace(original, mutated);
      return text;
    };
    const { results } = await runChecks({ gpu, adapterOptions: { featureLevel: 'compatibility' }, readText, readBytes, log: () => {} });
    const failing = results.filter((r) => r.status !== 'ok').map((r) => r.name);
    if (failing.some((n) => n.startsWith(mustFail))) {
      caught++;
      console.log(`ok   caught: ${name}, ${what} (${failing.length} checks failed)`);
    } else {
      missed.push(`${name}: ${what}: "${mustFail}" passed (failing: ${failing.join('; ') || 'none'})`);
      console.log(`FAIL missed: ${name}, ${what}`);
    }
  }
} catch (e) {
  if (e instanceof NoAdapterError) {
    console.error('mutants: NO WebGPU ADAPTER from Dawn (see run-dawn.mjs for what it needs)');
    process.exit(2);
  }
  throw e;
}
for (const m of missed) console.log(`  ${m}`);
console.log(`mutants: ${caught} passed, ${missed.length} failed`);
process.exit(missed.length === 0 ? 0 : 1);
