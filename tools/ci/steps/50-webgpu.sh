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

# The packages come from the committed lockfile (npm ci), installed again only
# when the lockfile or the Node version changed.
tools/ci/npm-install.sh tests/webgpu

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
echo "--- the checks catch faults: each mutated shader text must fail the checks named for it (Dawn)"
start=$SECONDS
# Every mutant is meant to fail checks, so its failures are reported as the
# expected outcome. One mutant adds unreachable code on purpose, and Dawn
# prints a warning block (on stdout, six lines) for each module that holds it;
# those blocks are counted and summarised in one line, any other is shown.
hide_unreachable() {
    awk '
        /^warning:$/ { held = $0; holding = 1; next }
        holding { held = held "\n" $0
                  if ($0 ~ /^ *\^+$/) { holding = 0
                      if (held ~ /code is unreachable/) unreachable++; else print held }
                  next }
        /artificially reduced/ { next }
        { print; fflush() }
        END { if (holding) print held
              if (unreachable) printf "(Dawn warned %d times that code is unreachable: the mutant that adds it on purpose)\n", unreachable }'
}
set +o pipefail
node tests/webgpu/mutants.mjs "$out" 2>&1 | hide_unreachable |
    sed -E -e 's/\(([0-9]+) checks? failed\)$/(fails \1 of the checks, as it must)/' \
           -e 's/^mutants: ([0-9]+) passed, ([0-9]+) failed$/mutants: \1 caught, \2 missed/'
[[ ${PIPESTATUS[0]} -eq 0 ]] || status=1
set -o pipefail
echo "    ($((SECONDS - start)) s)"
exit $status
