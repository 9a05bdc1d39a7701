#!/usr/bin/env bash
# aarch64 Linux: GCC 12 cross compiler, the tests run under qemu-user (called
# by ctest as the emulator; the machine's binfmt settings stay untouched).
# Two builds: portable -O2, and as a consumer builds it (-O3 -ffp-contract=fast
# -mcpu=neoverse-v1, SVE). Every reference vector must match bit for bit in
# both, and the contraction guard test insists that plain test code fuses in
# both (GCC fuses by default here). Then the libraries of both builds go
# through the no-FMA check with the aarch64 mnemonics, NEON's and SVE's.
set -euo pipefail
tools/ci/deps.sh g++-aarch64-linux-gnu qemu-user
toolchain=cmake/toolchains/aarch64-linux-gnu.cmake
tools/ci/cross-gtest.sh "$toolchain" build/gtest-aarch64

tools/ci/no_fma_check.sh --self-test aarch64
log=$(mktemp)
trap 'rm -f "$log"' EXIT
# Build and test output is shown in full only when something fails.
quiet() {
    "$@" >"$log" 2>&1 || { cat "$log"; return 1; }
}
status=0
for preset in aarch64 aarch64-consumer; do
    echo "--- $preset"
    start=$SECONDS
    cmake --preset "$preset" >/dev/null
    quiet cmake --build --preset "$preset" || { status=1; continue; }
    quiet ctest --preset "$preset" -j2 || status=1
    grep -E 'tests passed|Total Test time' "$log" || true
    echo "    ($((SECONDS - start)) s)"
    tools/ci/no_fma_check.sh --label "$preset" aarch64 \
        "build/$preset/src/orvik_kernel/liborvik_kernel.a" "build/$preset/src/orvik_gpu/liborvik_gpu.a" || status=1
done
exit $status
