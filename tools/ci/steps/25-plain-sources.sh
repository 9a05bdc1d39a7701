#!/usr/bin/env bash
# The source tree needs no build system: the committed WGSL header matches the
# .wgsl files, and a program built from nothing but the compiler, `-I src` and
# every .cpp of both libraries on one command line compiles without a warning
# and runs (tests/package/main.cpp, which checks its own results).
#  - tools/embed_wgsl.cmake --check must pass on the tree, and must fail on a
#    copy with one shader changed, so the check has teeth;
#  - the floating-point flags are those of cmake/OrvikStrictFp.cmake, which
#    the library's results need (no contraction, no fast-math); the guide's
#    command line (docs/guide/platforms-and-packaging.md) is this one.
# The programs are kept in build/plain-sources and rebuilt only when a C++
# source or this script changed.
set -euo pipefail
root=$(pwd)
out=build/plain-sources
mkdir -p "$out"
status=0

echo "--- the embedded WGSL header against src/orvik_gpu/shaders"
cmake -DCHECK=ON -P tools/embed_wgsl.cmake || status=1
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
cp -r src/orvik_gpu/shaders "$work/shaders"
printf '\n// one more line\n' >>"$work/shaders/pgl4.wgsl"
if cmake -DCHECK=ON -DSHADER_DIR="$work/shaders" -DHEADER="$root/src/orvik_gpu/detail/wgsl_sources.hpp" \
        -P tools/embed_wgsl.cmake >"$work/stale.log" 2>&1; then
    echo "FAIL: the check passed a header that no longer matches a changed shader"
    status=1
elif ! tr -s '\n ' '  ' <"$work/stale.log" | grep -q 'out of date with the .wgsl files: pgl4\.'; then
    cat "$work/stale.log"
    echo "FAIL: the check did not name the changed shader"
    status=1
else
    echo "a changed shader is caught and named (pgl4)"
fi

echo "--- a program from the sources alone"
# shellcheck disable=SC2206  # the flags are words
fp=(-ffp-contract=off -fno-fast-math -fno-associative-math -fno-reciprocal-math -fsigned-zeros -ftrapping-math)
# The list must stay the one the CMake build uses and the guide shows.
mapfile -t cmake_fp < <(grep -v '^ *#' cmake/OrvikStrictFp.cmake | grep -oE -- '-f[a-z0-9-]+(=[a-z]+)?' | sort -u)
if [[ $(printf '%s\n' "${fp[@]}" | sort -u) != "$(printf '%s\n' "${cmake_fp[@]}")" ]]; then
    echo "FAIL: the flags here (${fp[*]}) are not those of cmake/OrvikStrictFp.cmake (${cmake_fp[*]});"
    echo "      update this step and the guide's command line together"
    status=1
fi
for f in "${fp[@]}"; do
    grep -q -- " $f" docs/guide/platforms-and-packaging.md ||
        { echo "FAIL: the plain command line of docs/guide/platforms-and-packaging.md lacks $f"; status=1; }
done
mapfile -t sources < <(ls src/orvik_kernel/*.cpp src/orvik_gpu/*.cpp)
newest_input() {
    find src tests/package/main.cpp -type f -name '*.[ch]pp' -newer "$1" -print -quit
    find "$0" -newer "$1"
}
for cxx in g++ clang++; do
    exe=$out/consumer-$cxx
    if [[ -x $exe && -z $(newest_input "$exe") ]]; then
        echo "$cxx: build skipped, no source changed since $exe was built"
        [[ -z ${ORVIK_CI_NOTES:-} ]] || echo "$cxx: build skipped, no source changed" >>"$ORVIK_CI_NOTES"
    else
        echo "$cxx -std=c++20 -O2 ${fp[*]} -I src <${#sources[@]} library sources> tests/package/main.cpp"
        if ! "$cxx" -std=c++20 -O2 -Wall -Wextra -Wpedantic -Werror "${fp[@]}" -I src \
                "${sources[@]}" tests/package/main.cpp -o "$exe.tmp"; then
            echo "FAIL: $cxx could not build the sources on their own"
            status=1
            continue
        fi
        mv "$exe.tmp" "$exe"
    fi
    if "$exe"; then
        echo "$cxx: the program built from the plain sources runs and checks out"
    else
        echo "FAIL: the program built by $cxx from the plain sources failed"
        status=1
    fi
done
exit $status
