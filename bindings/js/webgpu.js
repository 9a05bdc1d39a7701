// The entry point of 'orvik/webgpu': the package as a complete WebGPU host
// (lib/webgpu.js). It shares the module that 'orvik' loads.

export { createRuntime } from './lib/webgpu.js';
