#!/usr/bin/env bash
# Inline code must be safe to mix: a file built with -mavx2 or -mavx512f (as
# engines build their hot files) must not leave a weak copy of an orvik inline
# body holding AVX code, which the linker could keep for the whole program.
# Compiles a file that calls every inline operation at -O0, where nothing is
# inlined by choice, with GCC and Clang, and inspects the objects. A fixture
# with an ordinary inline function must be caught, so the check has teeth.
set -euo pipefail
if [[ $(uname -m) != x86_64 ]]; then
    echo "not x86-64: nothing to check"
    exit 0
fi
root=$(pwd)
cmake --preset gcc >/dev/null
cmake --build --preset gcc --target orvik_gpu >/dev/null
generated=$root/build/gcc/src/orvik_gpu/include
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
status=0
for cxx in g++ clang++; do
    for isa in -mavx2 -mavx512f; do
        for opt in -O0 -O1; do
            obj="$work/every_inline-$cxx$isa$opt.o"
            "$cxx" -std=c++20 $opt $isa -I"$root/src" -I"$generated" -c "$root/tests/inline_isa/every_inline.cpp" -o "$obj"
            python3 "$root/tools/ci/inline_isa_check.py" "$obj" || status=1
        done
    done
    leaky="$work/leaky-$cxx.o"
    "$cxx" -std=c++20 -O0 -mavx2 -c "$root/tests/inline_isa/leaky_inline.cpp" -o "$leaky"
    if python3 "$root/tools/ci/inline_isa_check.py" "$leaky" >/dev/null; then
        echo "$cxx: the check missed the deliberately leaky inline function"
        status=1
    else
        echo "$cxx: the deliberately leaky inline function is caught"
    fi
done
exit $status
