#!/usr/bin/env bash
# GoogleTest from Debian's sources, built with the wasm32 toolchain into
# build/wasm32-googletest, where the wasm32 presets look for it; built again
# only when the toolchain file or either package changes.
set -euo pipefail
cd "$(dirname "$0")/../.."
toolchain=$PWD/cmake/toolchains/wasm32-emscripten.cmake
prefix=$PWD/build/wasm32-googletest
stamp="$(sha256sum "$toolchain" | cut -c1-16) $(dpkg-query -W -f='${Version} ' googletest emscripten)"
if [[ ! -f $prefix/stamp || $(<"$prefix/stamp") != "$stamp" ]]; then
    rm -rf build/wasm32-googletest-build "$prefix"
    cmake -S /usr/src/googletest -B build/wasm32-googletest-build -DCMAKE_TOOLCHAIN_FILE="$toolchain" \
        -DCMAKE_BUILD_TYPE=Release -DBUILD_GMOCK=OFF -DCMAKE_INSTALL_PREFIX="$prefix" >/dev/null
    cmake --build build/wasm32-googletest-build -j2 >/dev/null
    cmake --install build/wasm32-googletest-build >/dev/null
    echo "$stamp" >"$prefix/stamp"
fi
