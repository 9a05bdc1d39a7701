#!/usr/bin/env bash
# The tests compiled as a consumer would compile them: -O3 -march=native
# -ffp-contract=fast on the test code, with both compilers. The reference
# vectors must still match bit for bit, and the contraction guard test checks
# that this build really does fuse plain a*b+c (so the check has teeth).
set -euo pipefail
# Whether -march=native gives the compiler a fused multiply-add to use: on
# x86-64 only with the fma flag; on aarch64 always (fmadd is in the base
# instruction set, and /proc/cpuinfo lists no such flag there).
case $(uname -m) in
    x86_64)
        grep -qw fma /proc/cpuinfo ||
            echo "note: this CPU has no FMA; the contraction guard cannot bite here" >&2 ;;
    aarch64) ;;
    *) echo "note: $(uname -m): not known whether this CPU has FMA; the contraction guard may not bite" >&2 ;;
esac
for preset in consumer-native consumer-native-clang; do
    cmake --preset "$preset" >/dev/null
    cmake --build --preset "$preset"
    ctest --preset "$preset" -j2
done
