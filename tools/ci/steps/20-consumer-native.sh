#!/usr/bin/env bash
# The tests compiled as a consumer would compile them: -O3 -march=native
# -ffp-contract=fast on the test code, with both compilers. The reference
# vectors must still match bit for bit, and the contraction guard test checks
# that this build really does fuse plain a*b+c (so the check has teeth).
set -euo pipefail
if ! grep -qw fma /proc/cpuinfo; then
    echo "note: this CPU has no FMA; the contraction guard cannot bite here" >&2
fi
for preset in consumer-native consumer-native-clang; do
    cmake --preset "$preset" >/dev/null
    cmake --build --preset "$preset"
    ctest --preset "$preset" -j2
done
