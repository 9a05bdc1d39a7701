#!/usr/bin/env bash
# Disassembles compiled code and fails if it holds a fused multiply-add: an
# instruction that rounds a*b + c once instead of twice, or a call to fma().
# The library's results are defined with every product rounded on its own, so
# its object code must contain none of these, whatever flags it was built with.
#
# Usage: no_fma_check.sh [--label NAME] <arch> <file>...
#          arch: x86_64 | aarch64 | wasm32; files: objects, static libraries,
#          executables, or (wasm32) .wasm modules.
#        no_fma_check.sh --self-test <arch>
#          compiles small fixtures for <arch> and shows that the check catches
#          each kind of fused code and passes the same code built unfused.
# Exit status: 0 clean, 1 fused code found, 2 usage error or missing tool.
set -euo pipefail

# What counts as fused, per architecture (extended regular expressions over
# the disassembler's mnemonics).
#  x86-64: FMA3 and FMA4, scalar, packed, and the add/sub-alternating forms.
#  aarch64: scalar fmadd/fmsub/fnmadd/fnmsub, NEON and SVE fmla/fmls, the
#    widening half-precision fmlal/fmlsl, and SVE's fmad/fmsb/fnmla/fnmls/
#    fnmad/fnmsb (same operation, the addend register overwritten).
#  wasm32: the relaxed-SIMD multiply-add, which an engine may fuse, under the
#    names the tools have given it over time (fma/fms in LLVM 14, relaxed_fma
#    in binaryen 108, relaxed_madd/relaxed_nmadd today).
fused_pattern() {
    case $1 in
        x86_64) printf '%s\n' '\bv(fmadd|fmsub|fnmadd|fnmsub)[0-9a-z]*\b' ;;
        aarch64) printf '%s\n' '\b(fn?madd|fn?msub|fn?mla|fn?mls|fn?mad|fn?msb|fmlal2?|fmlsl2?|bfmla[lb]?[bt]?)\b' ;;
        wasm32) printf '%s\n' '\b(f32x4|f64x2)\.(relaxed_)?(n?madd|fma|fms|qfma|qfms)\b' ;;
    esac
}
# A call to the C library's fma: a relocation naming it in an object, a call
# through the PLT in a linked program, an import or a named call in a module.
# shellcheck disable=SC2016  # the $ is WebAssembly text, not a shell expansion
call_pattern='(R_[A-Z0-9_]+[[:space:]]+fmaf?l?([-+@].*)?$)|(<fmaf?l?(@plt)?>)|(\(import "[^"]*" "fmaf?l?"\))|(\(call \$fmaf?l?[)[:space:]])'

# The first of the candidate commands that exists.
first_tool() {
    local t
    for t in "$@"; do
        if command -v "$t" >/dev/null; then
            echo "$t"
            return 0
        fi
    done
    return 1
}

disassembler() {  # disassembler <arch>: the objdump that reads that code
    case $1 in
        x86_64 | aarch64)
            if [[ $(uname -m) == "$1" ]]; then
                first_tool objdump llvm-objdump
            else
                first_tool "$1-linux-gnu-objdump" llvm-objdump
            fi ;;
        wasm32) first_tool llvm-objdump llvm-objdump-14 ;;
    esac
}

usage() {
    sed -n '/^# Usage:/,/^# Exit status/p' "$0" | sed 's/^# \{0,1\}//' >&2
    exit 2
}

# check <label> <arch> <file>...: prints a verdict, returns 1 on fused code.
check() {
    local label=$1 arch=$2
    shift 2
    local pattern tool
    pattern=$(fused_pattern "$arch")
    [[ -n $pattern ]] || { echo "no_fma_check: unknown architecture '$arch'" >&2; return 2; }
    tool=$(disassembler "$arch") || { echo "no_fma_check: no disassembler for $arch installed" >&2; return 2; }
    local f
    for f in "$@"; do
        [[ -f $f ]] || { echo "no_fma_check: $f does not exist" >&2; return 2; }
    done

    local listing
    listing=$("$tool" -d -r --no-show-raw-insn "$@" 2>&1) ||
        { echo "$listing" | tail -5 >&2; echo "no_fma_check: $tool cannot read $*" >&2; return 2; }
    local text=$listing
    local notes=()
    if [[ $arch == wasm32 ]]; then
        # binaryen's text form shows imports and, where the module keeps its
        # name section, the callee of every call by name. Linking compiles the
        # C library's fma into the module and may inline it, so a call to it
        # is certain to be seen only in the objects.
        local module
        for module in "$@"; do
            [[ $module == *.wasm ]] || continue
            local wat
            wat=$(wasm-dis "$module" 2>/dev/null) ||
                { echo "no_fma_check: wasm-dis (binaryen) cannot read $module" >&2; return 2; }
            text+=$'\n'$wat
            grep -q '^ (func \$[0-9]' <<<"$wat" &&
                notes+=("$(basename "$module") keeps no function names: calls to fma are seen only in its objects")
        done
    fi

    local total undecoded fused calls
    total=$(grep -cE '^[[:space:]]+[0-9a-f]+:' <<<"$listing" || true)
    undecoded=$(grep -E '^[[:space:]]+[0-9a-f]+:.*(<unknown>|\(bad\)|\.inst\b)' <<<"$listing" || true)
    # The mnemonic is the first word after the address (an x86 encoding hint
    # such as {vex} may come first), so symbol names in operands never match.
    fused=$(grep -E "^[[:space:]]+[0-9a-f]+:[[:space:]]+(\{[a-z0-9]+\}[[:space:]]*)?($pattern)|^ *\(($pattern)" <<<"$text" || true)
    calls=$(grep -E "$call_pattern" <<<"$text" || true)

    if [[ $total -eq 0 ]]; then
        echo "$label: $tool found no $arch instructions in $*"
        return 2
    fi
    local n
    for n in "${notes[@]}"; do echo "$label: note: $n"; done
    if [[ -n $fused || -n $calls || -n $undecoded ]]; then
        [[ -z $fused ]] || { echo "$label: fused multiply-add:"; head -20 <<<"$fused"; }
        [[ -z $calls ]] || { echo "$label: calls to fma:"; head -20 <<<"$calls"; }
        # An instruction the disassembler cannot name could be anything.
        [[ -z $undecoded ]] || { echo "$label: instructions $tool cannot decode:"; head -20 <<<"$undecoded"; }
        return 1
    fi
    echo "$label: no FMA in $total $arch instructions"
}

# --- self-test ----------------------------------------------------------------
# Each fixture is one way fused code reaches an object; the check must catch
# it. The same source compiled with -ffp-contract=off (and without the fused
# builtin) must pass, so that the check is shown not to fire on plain code.
fixture_source() {
    cat <<'EOF'
#include <cmath>
extern "C" double scalarMulAdd(double a, double b, double c) { return a * b + c; }
extern "C" void loopMulAdd(float* __restrict out, const float* __restrict a, const float* __restrict b, int n) {
    for (int i = 0; i < n; ++i) out[i] = a[i] * b[i] + out[i];
}
#if defined(WITH_FMA_CALL)
extern "C" double callsFma(double a, double b, double c) { return std::fma(a, b, c); }
#endif
#if defined(WITH_RELAXED_MADD)
typedef float f32x4 __attribute__((vector_size(16)));
typedef double f64x2 __attribute__((vector_size(16)));
#if __has_builtin(__builtin_wasm_relaxed_madd_f32x4)
extern "C" f32x4 relaxedMadd(f32x4 a, f32x4 b, f32x4 c) { return __builtin_wasm_relaxed_madd_f32x4(a, b, c); }
extern "C" f64x2 relaxedNmadd(f64x2 a, f64x2 b, f64x2 c) { return __builtin_wasm_relaxed_nmadd_f64x2(a, b, c); }
#else
extern "C" f32x4 relaxedMadd(f32x4 a, f32x4 b, f32x4 c) { return __builtin_wasm_fma_f32x4(a, b, c); }
extern "C" f64x2 relaxedNmadd(f64x2 a, f64x2 b, f64x2 c) { return __builtin_wasm_fms_f64x2(a, b, c); }
#endif
#endif
EOF
}

self_test() {
    local arch=$1
    work=$(mktemp -d)
    trap 'rm -rf "$work"' EXIT
    fixture_source >"$work/fixture.cpp"

    # Cases: name, expected verdict (caught/clean), compiler, flags, optional
    # output kind (a .wasm module instead of an object).
    local cases=()
    case $arch in
        x86_64)
            cases=("fma3-contracted|caught|g++|-O2 -march=x86-64-v3 -ffp-contract=fast"
                   "fma3-clang|caught|clang++|-O2 -march=x86-64-v3 -ffp-contract=fast"
                   "fma-call|caught|g++|-O2 -DWITH_FMA_CALL"
                   "unfused-v3|clean|g++|-O2 -march=x86-64-v3 -ffp-contract=off") ;;
        aarch64)
            cases=("fmadd-default|caught|aarch64-linux-gnu-g++|-O2"
                   "sve-neoverse-v1|caught|aarch64-linux-gnu-g++|-O3 -mcpu=neoverse-v1 -ffp-contract=fast"
                   "fma-call|caught|aarch64-linux-gnu-g++|-O2 -ffp-contract=off -fno-builtin -DWITH_FMA_CALL"
                   "unfused-sve|clean|aarch64-linux-gnu-g++|-O3 -mcpu=neoverse-v1 -ffp-contract=off") ;;
        wasm32)
            cases=("relaxed-madd|caught|em++|-O2 -msimd128 -mrelaxed-simd -DWITH_RELAXED_MADD"
                   "relaxed-madd-module|caught|em++|-O2 -msimd128 -mrelaxed-simd -DWITH_RELAXED_MADD|module"
                   "fma-call|caught|em++|-O2 -msimd128 -DWITH_FMA_CALL"
                   "unfused-simd128|clean|em++|-O2 -msimd128 -ffp-contract=fast"
                   "unfused-module|clean|em++|-O2 -msimd128 -ffp-contract=fast|module") ;;
        *) echo "no_fma_check: unknown architecture '$arch'" >&2; return 2 ;;
    esac

    local status=0 entry name expect cxx flags kind out verdict rc
    for entry in "${cases[@]}"; do
        IFS='|' read -r name expect cxx flags kind <<<"$entry"
        command -v "$cxx" >/dev/null || { echo "self-test $arch: $cxx is not installed" >&2; return 2; }
        # shellcheck disable=SC2206  # the flags are meant to split
        local argv=($flags)
        if [[ $kind == module ]]; then
            out=$work/$name.wasm
            local exports=_scalarMulAdd,_loopMulAdd
            [[ $flags != *WITH_FMA_CALL* ]] || exports+=,_callsFma
            [[ $flags != *WITH_RELAXED_MADD* ]] || exports+=,_relaxedMadd,_relaxedNmadd
            "$cxx" "${argv[@]}" "$work/fixture.cpp" -o "$out" --no-entry -sEXPORTED_FUNCTIONS="$exports" 2>"$work/$name.log" ||
                { cat "$work/$name.log" >&2; status=1; continue; }
        else
            out=$work/$name.o
            "$cxx" "${argv[@]}" -c "$work/fixture.cpp" -o "$out" 2>"$work/$name.log" ||
                { cat "$work/$name.log" >&2; status=1; continue; }
        fi
        rc=0
        check "$name" "$arch" "$out" >"$work/$name.out" || rc=$?
        case $rc in 0) verdict=clean ;; 1) verdict=caught ;; *) cat "$work/$name.out"; status=1; continue ;; esac
        if [[ $verdict == "$expect" ]]; then
            echo "self-test $arch: $name $verdict, as it must be ($(grep -cE '^[[:space:]]' "$work/$name.out" || true) lines reported)"
        else
            echo "self-test $arch: $name FAILED: $verdict, expected $expect"
            cat "$work/$name.out"
            status=1
        fi
        # The SVE case is there for SVE's own mnemonics: they must be among
        # the lines caught.
        if [[ $name == sve-* && $verdict == caught ]] && ! grep -qE '\bz[0-9]+\.[hsd]\b' "$work/$name.out"; then
            echo "self-test $arch: $name: no SVE instruction among the fused lines"
            cat "$work/$name.out"
            status=1
        fi
    done
    return $status
}

# --- command line -------------------------------------------------------------
[[ $# -ge 1 ]] || usage
if [[ $1 == --self-test ]]; then
    [[ $# -eq 2 ]] || usage
    self_test "$2"
    exit $?
fi
label=""
if [[ $1 == --label ]]; then
    [[ $# -ge 2 ]] || usage
    label=$2
    shift 2
fi
[[ $# -ge 2 ]] || usage
arch=$1
shift
[[ -n $label ]] || label=$arch
rc=0
check "$label" "$arch" "$@" || rc=$?
exit $rc
