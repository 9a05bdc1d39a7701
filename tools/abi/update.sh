#!/usr/bin/env bash
# Records the ABI of the libraries as they are now, for the version in VERSION:
#   - abi/<version>/<library>.abi, the descriptions tools/abi/check.sh compares
#     later builds with;
#   - debian/<package>.symbols, every exported symbol with the version that
#     introduced it: symbols already listed keep their version, new ones get
#     <version>, vanished ones are dropped.
# Run it when a release is made, and before that whenever functions were added
# for the release being prepared. It builds preset abi first.
set -euo pipefail
cd "$(dirname "$0")/../.."
command -v abidw >/dev/null || { echo "update: missing tool: abidw (Debian package abigail-tools)" >&2; exit 1; }
version=$(<VERSION)
cmake --preset abi >/dev/null
cmake --build --preset abi

mkdir -p "abi/$version"
for lib in build/abi/src/orvik_kernel/liborvik_kernel.so build/abi/src/orvik_gpu/liborvik_gpu.so; do
    name=$(basename "$lib" .so)
    abidw --no-corpus-path --no-comp-dir-path --no-show-locs --out-file "abi/$version/$name.abi" "$lib"
    echo "update: abi/$version/$name.abi"
    python3 tools/abi/symbols.py "$lib" "$version" debian
done
