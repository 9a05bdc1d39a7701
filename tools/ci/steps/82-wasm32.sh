#!/usr/bin/env bash
# wasm32: the libraries, the tests and the tools built with Debian's
# Emscripten (SIMD128, threads), the whole suite run under Node; then the
# kernel and GPU-bridge tests again with a consumer's flags (-O3
# -ffp-contract=fast). The reference vectors must match bit for bit in both.
set -euo pipefail
tools/ci/deps.sh emscripten googletest llvm-14

tools/ci/wasm32-gtest.sh

cmake --preset wasm32 >/dev/null
cmake --build --preset wasm32
ctest --preset wasm32 -j2

# The vector versions are SIMD128 code in this build, not compiled out: the
# library says so, and its objects hold the vector arithmetic.
node=(node --no-experimental-fetch)
path=$("${node[@]}" build/wasm32/tests/kernel_tests.js --gtest_filter='KernelVectorPath.*' | grep '^vector path:')
echo "$path"
[[ $path == "vector path: wasm SIMD128"* ]] || { echo "wasm32: expected the SIMD128 vector path" >&2; exit 1; }
simd_ops=$(llvm-objdump-14 -d build/wasm32/src/orvik_kernel/liborvik_kernel.a | grep -cE '\bf64x2\.(mul|add)\b' || true)
echo "wasm32: $simd_ops f64x2 products and sums in the kernel library"
[[ $simd_ops -gt 0 ]] || { echo "wasm32: no SIMD128 arithmetic in the kernel library" >&2; exit 1; }

# A consumer's flags on the test code. WebAssembly has no fused multiply-add
# outside relaxed SIMD, so plain code cannot fuse here: the contraction guard
# test checks that it does not and prints why, instead of insisting on fusion.
cmake --preset wasm32-consumer >/dev/null
cmake --build --preset wasm32-consumer
ctest --preset wasm32-consumer -j2
"${node[@]}" build/wasm32-consumer/tests/kernel_tests.js --gtest_filter='ContractionGuard.ThisBuildContractsPlainCode' |
    grep '^note:'

# No fused or relaxed multiply-add in the library, in either build: the
# archives (where a call to fma would still be named) and a linked module.
tools/ci/no_fma_check.sh --self-test wasm32
for preset in wasm32 wasm32-consumer; do
    tools/ci/no_fma_check.sh --label "$preset" wasm32 \
        "build/$preset/src/orvik_kernel/liborvik_kernel.a" "build/$preset/src/orvik_gpu/liborvik_gpu.a" \
        "build/$preset/tests/kernel_tests.wasm"
done
