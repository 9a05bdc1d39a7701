// Small WebGPU helpers shared by the checks. They use only the standard
// WebGPU API, so the same code runs on Dawn (Node, package `webgpu`) and on
// wgpu (Deno, built-in navigator.gpu).

/// Returns the group-0 bind group layout entries of one entry point, built
/// from its exported binding descriptions: explicit layouts make a binding
/// number, an access mode or a minimum size that disagrees with the shader a
/// validation error, where layout 'auto' would quietly adapt to the shader.
export function bindGroupLayoutEntries(bindings, visibility) {
  for (const b of bindings) {
    if (b.group !== 0) throw new Error(`binding ${b.name} is in group ${b.group}; the checks build group 0 only`);
  }
  return bindings.map((b) => ({
    binding: b.binding, visibility, buffer: { type: b.layout_type, minBindingSize: b.min_binding_size },
  }));
}

/// Returns the messages of a compilation, split into errors and warnings.
export async function compilationMessages(module) {
  const info = await module.getCompilationInfo();
  const fmt = (m) => `${m.lineNum}:${m.linePos} ${m.message.trim().split('\n')[0]}`;
  return {
    errors: info.messages.filter((m) => m.type === 'error').map(fmt),
    warnings: info.messages.filter((m) => m.type !== 'error').map(fmt),
  };
}

/// Runs fn inside validation and internal error scopes and returns
/// { value, error }, error being the first message that either scope caught.
export async function captureErrors(device, fn) {
  device.pushErrorScope('internal');
  device.pushErrorScope('validation');
  let value;
  let thrown = null;
  try {
    value = await fn();
  } catch (e) {
    thrown = e;
  }
  const validation = await device.popErrorScope();
  const internal = await device.popErrorScope();
  const error = thrown ? String(thrown.message ?? thrown)
    : validation ? validation.message
    : internal ? internal.message : null;
  return { value, error };
}

/// Returns a GPU buffer holding a copy of `bytes` (any ArrayBufferView or
/// ArrayBuffer), padded with zeros to a multiple of 4 bytes.
export function bufferWithData(device, bytes, usage) {
  const src = bytes instanceof ArrayBuffer ? new Uint8Array(bytes)
    : new Uint8Array(bytes.buffer, bytes.byteOffset, bytes.byteLength);
  const size = Math.max(4, Math.ceil(src.byteLength / 4) * 4);
  const buffer = device.createBuffer({ size, usage, mappedAtCreation: true });
  new Uint8Array(buffer.getMappedRange()).set(src);
  buffer.unmap();
  return buffer;
}

/// Copies `size` bytes of `buffer` to the host and returns them as an ArrayBuffer.
export async function readBuffer(device, buffer, size) {
  const staging = device.createBuffer({ size, usage: GPUBufferUsage.MAP_READ | GPUBufferUsage.COPY_DST });
  const enc = device.createCommandEncoder();
  enc.copyBufferToBuffer(buffer, 0, staging, 0, size);
  device.queue.submit([enc.finish()]);
  await staging.mapAsync(GPUMapMode.READ);
  const copy = staging.getMappedRange().slice(0);
  staging.unmap();
  staging.destroy();
  return copy;
}

/// Creates a compute pipeline for one catalogue entry with an explicit layout
/// and returns { pipeline, layout, error }.
export async function computePipeline(device, module, entry) {
  const { value, error } = await captureErrors(device, () => {
    const layout = device.createBindGroupLayout({
      entries: bindGroupLayoutEntries(entry.bindings, GPUShaderStage.COMPUTE),
    });
    const pipeline = device.createComputePipeline({
      layout: device.createPipelineLayout({ bindGroupLayouts: [layout] }),
      compute: { module, entryPoint: entry.entry_point },
    });
    return { pipeline, layout };
  });
  return { ...(value ?? {}), error };
}

/// Binds `buffers` (binding number -> GPUBuffer, each bound whole) at group 0,
/// dispatches `workgroups` along x, and returns the first validation error or null.
export async function dispatch(device, pipe, buffers, workgroups) {
  const { error } = await captureErrors(device, () => {
    const bindGroup = device.createBindGroup({
      layout: pipe.layout,
      entries: Object.entries(buffers).map(([binding, buffer]) => ({
        binding: Number(binding), resource: { buffer },
      })),
    });
    const enc = device.createCommandEncoder();
    const pass = enc.beginComputePass();
    pass.setPipeline(pipe.pipeline);
    pass.setBindGroup(0, bindGroup);
    pass.dispatchWorkgroups(workgroups, 1, 1);
    pass.end();
    device.queue.submit([enc.finish()]);
  });
  return error;
}
