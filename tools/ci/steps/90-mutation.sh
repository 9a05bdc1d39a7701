#!/usr/bin/env bash
# Mutation run: plants each catalogued fault, runs the tests that must catch it.
# The faults are those of tools/mutation/catalogue.py (the library, every
# vector version) and of tests/webgpu/mutants.mjs (the shaders), each planted
# in a scratch copy; the run ends with the totals and fails if any survives.
# The cross faults need the aarch64 and wasm32 toolchains and their
# GoogleTest, the shader faults the WebGPU export; each is prepared here as
# its own CI step prepares it, and kept for the next run. Long, which is why it
# is not part of every run: the first run builds the test programs of three
# presets from nothing, and a fault in a header that every unit includes
# (pgl4.hpp) recompiles a whole test program, where one in a vector version
# costs under a minute. tools/mutation/run.py --preset/--scratch runs presets
# side by side, --only repeats one fault.
set -euo pipefail
# run-tests: on demand
tools/ci/deps.sh ccache libmpfr-dev googletest g++-aarch64-linux-gnu qemu-user emscripten llvm-14
tools/ci/cross-gtest.sh cmake/toolchains/aarch64-linux-gnu.cmake build/gtest-aarch64
tools/ci/wasm32-gtest.sh

cmake --preset webgpu >/dev/null
cmake --build --preset webgpu --target orvik_wgsl_export >/dev/null
build/webgpu/tools/wgsl_export/orvik_wgsl_export --out build/mutation/export >/dev/null
tools/ci/npm-install.sh tests/webgpu
export EGL_PLATFORM=surfaceless XDG_RUNTIME_DIR=${XDG_RUNTIME_DIR:-/tmp}

# Dawn's own notes on stderr (lowered limits, the unreachable-code warnings
# that one shader fault adds on purpose) go to the run's log, not here.
python3 tools/mutation/run.py --shader-export build/mutation/export
