#!/usr/bin/env bash
# The library's results are defined with every product rounded before it is
# added, so its object code must contain no fused multiply-add. Builds the two
# libraries for the portable x86-64 baseline and, with GCC and Clang, for
# x86-64-v3 (AVX2 with FMA) under a consumer's -ffp-contract=fast, and has
# tools/ci/no_fma_check.sh disassemble them; its self-test first shows that it
# catches fused code of every kind it looks for. The aarch64 objects are
# checked the same way by 80-aarch64, the wasm32 module by 82-wasm32.
set -euo pipefail
if [[ $(uname -m) != x86_64 ]]; then
    echo "not x86-64: no x86-64 objects to check here"
    exit 0
fi
tools/ci/no_fma_check.sh --self-test x86_64
status=0
for name in portable v3-gcc v3-clang; do
    dir=build/no-fma-$name
    cmake --preset "no-fma-$name" >/dev/null
    cmake --build --preset "no-fma-$name" >/dev/null
    tools/ci/no_fma_check.sh --label "$name" x86_64 \
        "$dir/src/orvik_kernel/liborvik_kernel.a" "$dir/src/orvik_gpu/liborvik_gpu.a" || status=1
done
exit $status
