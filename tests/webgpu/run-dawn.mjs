// Runs the WebGPU checks on Dawn (npm package `webgpu`) with its OpenGL ES
// backend, which works on Mesa's llvmpipe without any GPU.
// Usage: node run-dawn.mjs <directory written by orvik_wgsl_export>
import { readFile } from 'node:fs/promises';
import { join } from 'node:path';
import { NoAdapterError, runChecks } from './checks.mjs';

const dir = process.argv[2];
if (!dir) {
  console.error('usage: node run-dawn.mjs <export directory>');
  process.exit(2);
}
// Without a display server EGL needs the surfaceless platform; it is read
// when Dawn opens EGL, so setting it here is early enough.
process.env.EGL_PLATFORM ??= 'surfaceless';

const { create, globals } = await import('webgpu');
Object.assign(globalThis, globals);
const gpu = create(['backend=opengles']);

try {
  const { passed, failed } = await runChecks({
    gpu,
    // The GL backends offer only the compatibility feature level; without
    // asking for it requestAdapter returns null.
    adapterOptions: { featureLevel: 'compatibility' },
    // On the GL backends Dawn maps WebGPU's depth [0, 1] onto GL's [-1, 1]
    // and back, so a depth near 0 keeps about 2^-24 absolute, not 2^-24 of
    // itself: measured, two points 0.1 mm apart 10 m ahead get one depth
    // under pglPerspectiveReversedZ. The reversed depth's ordering is then
    // reported, not asked, and depths are compared within 2^-23 absolute.
    depthRemappedFromGl: true,
    readText: (rel) => readFile(join(dir, rel), 'utf8'),
    readBytes: async (rel) => {
      const b = await readFile(join(dir, rel));
      return b.buffer.slice(b.byteOffset, b.byteOffset + b.byteLength);
    },
    log: (line) => console.log(line),
  });
  console.log(`dawn: ${passed} passed, ${failed} failed`);
  process.exit(failed === 0 ? 0 : 1);
} catch (e) {
  if (e instanceof NoAdapterError) {
    console.error('dawn: NO WebGPU ADAPTER. Dawn\'s OpenGL ES backend needs Mesa\'s EGL and llvmpipe:\n' +
      '  libEGL.so (Debian libegl-dev), libEGL_mesa.so.0 (libegl-mesa0), swrast_dri.so (libgl1-mesa-dri),\n' +
      '  and EGL_PLATFORM=surfaceless when there is no display. Dawn\'s own reason is printed above.');
    process.exit(2);
  }
  console.error(e);
  process.exit(1);
}
