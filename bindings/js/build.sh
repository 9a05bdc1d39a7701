#!/usr/bin/env bash
# Builds the npm package from a clone: the WebAssembly module with Debian's
# Emscripten (CMake build kept in build/js-wasm, so a rerun only relinks), then
# the types from src/orvik.d.ts, then `npm pack` into build/js. Prints the
# tarball's path last.
# Usage: bindings/js/build.sh   (from anywhere in the repository)
set -euo pipefail
here=$(cd "$(dirname "$0")" && pwd)
root=$(cd "$here/../.." && pwd)
build=$root/build/js-wasm
out=$root/build/js

# The package's version is the library's.
version=$(<"$root/VERSION")
pkg_version=$(node -p "require('$here/package.json').version")
[[ $version == "$pkg_version" ]] || {
    echo "bindings/js/package.json says version $pkg_version, the library is $version" >&2
    exit 1
}

cmake -S "$here" -B "$build" -DCMAKE_TOOLCHAIN_FILE="$here/wasm32-package.cmake" \
    -DCMAKE_BUILD_TYPE=Release -DORVIK_WARNINGS_AS_ERRORS=ON >/dev/null
cmake --build "$build" -j2 --target orvik_wasm
cp "$build/orvik.wasm" "$here/lib/orvik.wasm"
# The types, with the names of the texts and pipelines of the module just built.
node "$here/src/types.mjs"
cp "$root/LICENSE" "$here/LICENSE"
mkdir -p "$out"
tarball=$(cd "$here" && npm pack --silent --pack-destination "$out")
echo "$out/$tarball"
