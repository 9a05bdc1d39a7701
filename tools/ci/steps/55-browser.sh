#!/usr/bin/env bash
# The live page (examples/web) in a real browser: the C++ built with Debian's
# Emscripten drives the browser's WebGPU, and Debian's Chromium runs it
# headless on SwiftShader under playwright-core. The test fails unless every
# GPU result is within its bound of the CPU reference, the page logs no error,
# the canvas matches the CPU projection of the frame shown, a drag turns the
# picture as predicted, the world view 3 000 km from the pole keeps its 1 cm
# marker where cpuS3ObjectVertex puts it, still and after a 1 cm step, a 100 m
# step leaves behind the boxes s3_cull_balls drops as cpuS3CullBalls does and
# the readout counts what is drawn, a click picks the box under it, and bad input (no WebGPU, a lost device, a validation
# error, a canvas of no area) is handled; without an adapter it FAILS.
# Then the s3_object_vertex checks of tests/webgpu in the same Chromium.
# Then the Node/Dawn demo (examples/webgpu), which ./run-demo --dawn runs.
set -euo pipefail
tools/ci/deps.sh emscripten chromium
tools/ci/npm-install.sh examples/web

cmake --preset web >/dev/null
cmake --build --preset web
page=build/web/examples/web
for f in orvik_s3.wasm orvik_s3.js; do
    printf 'page: %-14s %7d bytes, %6d with gzip -9\n' "$f" "$(wc -c <"$page/$f")" "$(gzip -9 -c "$page/$f" | wc -c)"
done

start=$SECONDS
node examples/web/test/browser-test.mjs "$page" --screenshot build/web/orvik-s3.png
echo "    ($((SECONDS - start)) s)"

# s3_object_vertex in the same browser, outside the page: the WebGPU checks of
# tests/webgpu on the export of the webgpu step's build (Dawn and wgpu run all
# of them in that step).
echo "--- s3_object_vertex in Chromium (tests/webgpu/run-chromium.mjs)"
cmake --preset webgpu >/dev/null
cmake --build build/webgpu --target orvik_wgsl_export -j2 >/dev/null
build/webgpu/tools/wgsl_export/orvik_wgsl_export --out build/webgpu/export >/dev/null
node tests/webgpu/run-chromium.mjs build/webgpu/export --only s3_object_vertex

# The Dawn demo: orvik_demo from the webgpu step's build (only the demo is
# added to it), its buffers run on Dawn in Node. demo.mjs falls back to the
# CPU reference without an adapter, which here counts as a failure.
echo "--- the Node/Dawn demo (./run-demo --dawn)"
cmake --preset webgpu >/dev/null
cmake --build build/webgpu --target orvik_demo -j2 >/dev/null
tools/ci/npm-install.sh examples/webgpu
build/webgpu/examples/orvik_demo --out build/webgpu/demo-run >/dev/null
out=$(EGL_PLATFORM=surfaceless node examples/webgpu/demo.mjs build/webgpu/demo-run build/webgpu/great-circles.png \
    2> >(grep -v 'artificially reduced' >&2 || true))
grep -E 'Device side|largest difference|picture:' <<<"$out"
grep -q '^2\. Device side' <<<"$out" || { echo "Dawn demo: no WebGPU adapter on Dawn" >&2; exit 1; }
