#!/usr/bin/env bash
# The library's WGSL on two independent WebGPU implementations, without a GPU:
# Dawn in Node (Tint, OpenGL ES on Mesa llvmpipe) and wgpu in Deno (naga,
# Vulkan on Mesa lavapipe). orvik_wgsl_export writes the texts, the pipeline
# catalogue and the fixtures; tests/webgpu/checks.mjs runs the same checks on
# both, and tests/webgpu/mutants.mjs shows on Dawn that broken shader texts
# fail them. A runtime without an adapter FAILS this step: nothing is skipped.
set -euo pipefail
build=build/webgpu
out=$build/export

cmake --preset webgpu >/dev/null
cmake --build --preset webgpu
"$build/tools/wgsl_export/orvik_wgsl_export" --out "$out"

# npm ci reinstalls from the committed lockfile every time: same bytes on
# every run, whatever a previous run left in node_modules.
(cd tests/webgpu && npm ci --no-audit --no-fund --loglevel=error)

export EGL_PLATFORM=surfaceless
export XDG_RUNTIME_DIR=${XDG_RUNTIME_DIR:-/tmp}
# Dawn reports on stderr that it lowered two dynamic-offset limits; that is
# expected on the GL backend and only hides real messages.
quiet_dawn() { grep -v 'artificially reduced' >&2 || true; }

status=0
echo "--- Dawn (node, OpenGL ES backend, compatibility feature level)"
start=$SECONDS
node tests/webgpu/run-dawn.mjs "$out" 2> >(quiet_dawn) || status=1
echo "    ($((SECONDS - start)) s)"
echo "--- wgpu (deno, Vulkan on lavapipe)"
start=$SECONDS
# Pinned to Vulkan: without a Vulkan driver wgpu would quietly fall back to
# its GL backend, a different path from the one this step means to prove.
DENO_WEBGPU_BACKEND=vulkan tests/webgpu/node_modules/.bin/deno run --quiet --no-prompt --allow-read --unstable-webgpu \
    tests/webgpu/run-deno.mjs "$out" || status=1
echo "    ($((SECONDS - start)) s)"
echo "--- the checks catch faults: mutated shader texts must fail them (Dawn)"
start=$SECONDS
# One mutant adds unreachable code on purpose; Dawn prints that warning.
node tests/webgpu/mutants.mjs "$out" 2> >(quiet_dawn) || status=1
echo "    ($((SECONDS - start)) s)"
exit $status
