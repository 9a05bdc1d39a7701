#!/usr/bin/env bash
# The npm package (bindings/js): builds the WebAssembly module with Debian's
# Emscripten and packs it with the one command bindings/js/build.sh, installs
# the tarball into an empty project with no network and there runs the
# package's tests against the installed copy (the reference vectors, the
# committed digest, the API and its bad inputs) and imports it in headless
# Chromium from a module page and through an esbuild bundle (the digest
# again) and runs the WebGPU example page there, type-checks a strict
# TypeScript consumer of every export, checks that wrong calls fail to
# type-check, reports the sizes, checks what `npm publish` would send and
# runs the benchmark briefly.
set -euo pipefail
# Mesa's EGL and llvmpipe for Dawn, on which the WebGPU runtime is tested.
tools/ci/deps.sh emscripten chromium libegl1 libegl-mesa0 libegl-dev libgl1-mesa-dri
tools/ci/npm-install.sh bindings/js

tarball=$(bindings/js/build.sh | tail -n 1)
echo "package: $(basename "$tarball"), $(stat -c %s "$tarball") bytes"
js=(bindings/js/orvik.js bindings/js/webgpu.js bindings/js/lib/*.js)
echo "  orvik.wasm: $(stat -c %s bindings/js/lib/orvik.wasm) bytes, $(gzip -9c bindings/js/lib/orvik.wasm | wc -c) gzip"
echo "  JavaScript (${#js[@]} modules): $(cat "${js[@]}" | wc -c) bytes, $(cat "${js[@]}" | gzip -9c | wc -c) gzip"
echo "  wasm + js: $(cat bindings/js/lib/orvik.wasm "${js[@]}" | gzip -9c | wc -c) bytes gzip together"

# An empty project that installs the tarball offline, with the tests and the
# TypeScript consumer copied in, so that they import the installed 'orvik'.
work=$PWD/build/js/consumer
rm -rf "$work"
mkdir -p "$work"
cp -r bindings/js/test/. "$work/"
(cd "$work" && printf '{ "name": "consumer", "private": true, "type": "module" }\n' >package.json &&
    npm install --offline --no-audit --no-fund --loglevel=error "$tarball")
(cd "$work" && node --input-type=module -e '
import { fsDistance, homVec4 } from "orvik";
const d = fsDistance(homVec4(1, 0, 0, 1), homVec4(0, 1, 0, 1));
if (Math.abs(d - Math.PI / 3) > 1e-15) throw new Error(`fsDistance gave ${d}`);
console.log("import orvik from the installed package: ok");')
# The public API as api/orvik.toml describes it: the headers, the generated
# texts (the JSDoc of every .js file of the package and orvik.d.ts), and the
# installed module's exports.
python3 tools/api/api.py check
python3 tools/api/api.py check-js "$work"
(cd "$work" && EGL_PLATFORM=surfaceless ORVIK_ROOT=$OLDPWD node --test ./*.test.js)
# The installed copy in headless Chromium, from a plain module page and from
# an esbuild bundle (the digest again), and the WebGPU example page.
node bindings/js/browser/run.mjs "$work"

tsc=$PWD/bindings/js/node_modules/.bin/tsc
"$tsc" --version
# WebGPU's own types (@webgpu/types, from the lockfile) for the consumer's
# check that the descriptor-shaped objects are what they accept.
"$tsc" -p "$work/types/tsconfig.json" --typeRoots "$PWD/bindings/js/node_modules"
echo "strict consumer of every export: type-checks"
# Every call in wrong.ts is one mistake: tsc must report an error on each
# of their lines, and on no other.
set +e
out=$("$tsc" --strict --noEmit --target es2022 --module nodenext --moduleResolution nodenext "$work/types/wrong.ts")
rc=$?
set -e
[[ $rc -ne 0 ]] || { echo "wrong.ts type-checked" >&2; exit 1; }
reported=$(grep -oE '^[^ ]*wrong\.ts\(([0-9]+),' <<<"$out" | grep -oE '\(([0-9]+)' | tr -d '(' | sort -un | xargs)
calls=$(grep -nE '^orvik\.' "$work/types/wrong.ts" | cut -d: -f1 | sort -un | xargs)
[[ $reported == "$calls" ]] || { echo "wrong.ts: errors on lines '$reported', calls on lines '$calls'" >&2; echo "$out" >&2; exit 1; }
echo "wrong calls: each rejected (lines $reported)"

# What would be published: the module, its types, the README and the licence.
files=$(cd bindings/js && npm publish --dry-run --json 2>/dev/null | node -e '
let s = ""; process.stdin.on("data", (d) => (s += d)).on("end", () => {
    const j = JSON.parse(s);
    console.log((j.files ?? j.orvik.files).map((f) => f.path).sort().join(" "));
});')
echo "npm publish --dry-run: $files"
want="LICENSE README.md $(cd bindings/js && ls lib/*.js lib/orvik.wasm | sort | xargs) orvik.d.ts orvik.js package.json webgpu.d.ts webgpu.js"
[[ $files == "$want" ]] ||
    { echo "unexpected files in the package: $files" >&2; exit 1; }

# A smoke run of the benchmark against wgpu-matrix and gl-matrix (pinned by
# the lockfile): it must run; its figures on a shared machine are no verdict.
node bindings/js/bench/bench.mjs --n 20000 --repeat 1
