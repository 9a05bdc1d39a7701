#!/usr/bin/env bash
# Compares the shared libraries' ABI with the last release's (abi/). Builds
# preset abi (the libraries with debug information), shows first that the
# comparison catches a removed function and a changed struct
# (tools/abi/selftest.sh), then fails on a change that the soname and VERSION
# do not announce (tools/abi/check.sh, rules in the guide's "Versions and the
# ABI"), and on symbols files that do not list what the libraries export.
set -euo pipefail
tools/ci/deps.sh abigail-tools
tools/release/preflight.sh versions
cmake --preset abi >/dev/null
cmake --build --preset abi
tools/abi/selftest.sh build/abi
libs=(build/abi/src/orvik_kernel/liborvik_kernel.so build/abi/src/orvik_gpu/liborvik_gpu.so)
status=0
tools/abi/check.sh "${libs[@]}" || status=1

# The symbols files as tools/abi/update.sh would write them now must be the
# committed ones; the packaging build's dpkg-gensymbols -c4 holds the packaged
# libraries to them as well, but takes minutes to get there.
scratch=$(mktemp -d)
trap 'rm -rf "$scratch"' EXIT
version=$(<VERSION)
cp debian/*.symbols "$scratch"/
for lib in "${libs[@]}"; do
    python3 tools/abi/symbols.py "$lib" "$version" "$scratch" >/dev/null
done
for committed in debian/*.symbols; do
    if ! diff -u "$committed" "$scratch/$(basename "$committed")"; then
        echo "abi: $committed does not list what the library exports; tools/abi/update.sh rewrites it" >&2
        status=1
    else
        echo "abi: $committed lists the $(grep -c '^ ' "$committed") symbols the library exports"
    fi
done
exit $status
