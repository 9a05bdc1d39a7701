// Runs the WebGPU checks on wgpu, the WebGPU implementation built into Deno,
// through Vulkan on Mesa's lavapipe: a second, independent implementation
// (naga compiles the WGSL where Dawn uses Tint).
// Usage: DENO_WEBGPU_BACKEND=vulkan deno run --allow-read --unstable-webgpu run-deno.mjs <export directory>
// (without DENO_WEBGPU_BACKEND wgpu may fall back to its GL backend).
import { NoAdapterError, runChecks } from './checks.mjs';

const dir = Deno.args[0];
if (!dir) {
  console.error('usage: deno run --allow-read --unstable-webgpu run-deno.mjs <export directory>');
  Deno.exit(2);
}
if (!navigator.gpu) {
  console.error('deno: navigator.gpu is missing; run with --unstable-webgpu');
  Deno.exit(2);
}

try {
  const { passed, failed } = await runChecks({
    gpu: navigator.gpu,
    adapterOptions: {},
    readText: (rel) => Deno.readTextFile(`${dir}/${rel}`),
    readBytes: async (rel) => {
      const b = await Deno.readFile(`${dir}/${rel}`);
      return b.buffer.slice(b.byteOffset, b.byteOffset + b.byteLength);
    },
    log: (line) => console.log(line),
  });
  console.log(`deno: ${passed} passed, ${failed} failed`);
  Deno.exit(failed === 0 ? 0 : 1);
} catch (e) {
  if (e instanceof NoAdapterError) {
    console.error('deno: NO WebGPU ADAPTER. wgpu needs a Vulkan driver: libvulkan1 and mesa-vulkan-drivers\n' +
      '  (lavapipe, the CPU Vulkan driver, found through /usr/share/vulkan/icd.d/lvp_icd.*.json);\n' +
      '  set XDG_RUNTIME_DIR (e.g. /tmp) when there is no session.');
    Deno.exit(2);
  }
  console.error(e);
  Deno.exit(1);
}
