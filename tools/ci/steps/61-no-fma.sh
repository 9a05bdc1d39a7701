#!/usr/bin/env bash
# The library's results are defined with every product rounded before it is
# added, so its object code must contain no fused multiply-add. Builds the two
# libraries for the portable baseline and, with GCC and Clang, for x86-64-v3
# (AVX2 with FMA) under a consumer's -ffp-contract=fast, then disassembles
# them and fails on any vfmadd/vfmsub/vfnmadd/vfnmsub.
set -euo pipefail
if [[ $(uname -m) != x86_64 ]]; then
    echo "not x86-64: nothing to check"
    exit 0
fi
status=0
check() {  # check <name>: builds the preset no-fma-<name>, the libraries only
    local name=$1
    local dir=build/no-fma-$name
    cmake --preset "no-fma-$name" >/dev/null
    cmake --build --preset "no-fma-$name" >/dev/null
    local libs=("$dir/src/orvik_kernel/liborvik_kernel.a" "$dir/src/orvik_gpu/liborvik_gpu.a")
    local fused
    fused=$(objdump -d --no-show-raw-insn "${libs[@]}" | grep -E '\bv(fmadd|fmsub|fnmadd|fnmsub)[0-9a-z]*\b' || true)
    local total
    total=$(objdump -d "${libs[@]}" | grep -cE '^\s+[0-9a-f]+:' || true)
    if [[ -n $fused ]]; then
        echo "$name: fused multiply-add in the library:"
        echo "$fused" | head -20
        status=1
    else
        echo "$name: no FMA in $total instructions"
    fi
}
check portable
check v3-gcc
check v3-clang
exit $status
