#!/usr/bin/env bash
# Builds GoogleTest from Debian's sources (/usr/src/googletest, package
# googletest or libgtest-dev) with a cross toolchain file and installs it into
# a prefix, once: a prefix that already holds the libraries is left as it is.
# Usage: tools/ci/cross-gtest.sh <toolchain file> <prefix>
set -euo pipefail
toolchain=$(realpath "$1")
prefix=$(realpath -m "$2")
source=/usr/src/googletest

if [[ -f $prefix/lib/libgtest.a && -f $prefix/lib/libgtest_main.a && -d $prefix/lib/cmake/GTest ]]; then
    echo "GoogleTest for $(basename "$toolchain" .cmake): already in $prefix"
    exit 0
fi
[[ -f $source/CMakeLists.txt ]] || { echo "cross-gtest: no GoogleTest sources in $source" >&2; exit 1; }

work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
cmake -S "$source" -B "$work" -DCMAKE_TOOLCHAIN_FILE="$toolchain" -DCMAKE_BUILD_TYPE=Release \
      -DCMAKE_INSTALL_PREFIX="$prefix" -DCMAKE_INSTALL_LIBDIR=lib -DBUILD_GMOCK=ON >/dev/null
cmake --build "$work" -j2 >/dev/null
# Installed under a scratch name and moved in whole, so an interrupted run
# never leaves a prefix that the check above would take for complete.
rm -rf "$prefix.partial"
cmake --install "$work" --prefix "$prefix.partial" >/dev/null
rm -rf "$prefix"
mv "$prefix.partial" "$prefix"
echo "GoogleTest for $(basename "$toolchain" .cmake): built into $prefix"
