// The WebGPU runtime ('orvik/webgpu') on Dawn in Node (the `webgpu` package
// of the repository's bindings/js, its OpenGL ES backend on Mesa's llvmpipe):
// the checks of webgpu-checks.js, which headless Chromium runs as well.

import assert from 'node:assert/strict';
import { createRequire } from 'node:module';
import { test } from 'node:test';
import { pathToFileURL } from 'node:url';

import * as orvik from 'orvik';
import { createRuntime } from 'orvik/webgpu';

import { root } from './refdata.js';
import { runtimeChecks } from './webgpu-checks.js';

// Read when Dawn opens EGL: without a display, EGL needs the surfaceless platform.
process.env.EGL_PLATFORM ??= 'surfaceless';
const require = createRequire(new URL('bindings/js/package.json', root));
const { create, globals } = await import(pathToFileURL(require.resolve('webgpu')));
Object.assign(globalThis, globals);
const refs = await import(new URL('tests/webgpu/references.mjs', root));

test('the WebGPU runtime runs every kind of the catalogue on Dawn as the CPU does', async () => {
    const gpu = create(['backend=opengles']);
    const adapter = await gpu.requestAdapter({ featureLevel: 'compatibility' });
    assert.ok(adapter, 'Dawn offers no adapter (libEGL.so, Mesa\'s llvmpipe and EGL_PLATFORM=surfaceless are needed)');
    // A compatibility-level device offers vertex shaders no storage buffer
    // unless asked: s3_object_vertex needs one.
    const vertexStorage = adapter.limits.maxStorageBuffersInVertexStage;
    const device = await adapter.requestDevice(vertexStorage ? { requiredLimits: { maxStorageBuffersInVertexStage: vertexStorage } } : undefined);
    const lines = await runtimeChecks(orvik, createRuntime, device, refs);
    for (const line of lines) console.log(`  ${line}`);
});
