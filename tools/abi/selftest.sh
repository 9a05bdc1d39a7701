#!/usr/bin/env bash
# Shows that tools/abi/check.sh catches what it must and lets through what it
# may: builds variants of the kernel library from the objects of a build of
# preset abi (a removed function, a changed struct, an added function, a new
# soname) and checks each verdict.
#
#   tools/abi/selftest.sh BUILD_DIR      (BUILD_DIR: build/abi, already built)
set -euo pipefail
root=$(cd "$(dirname "$0")/../.." && pwd)
build=$(cd "$1" && pwd)
objects=$build/src/orvik_kernel/CMakeFiles/orvik_kernel.dir
scratch=$(mktemp -d)
trap 'rm -rf "$scratch"' EXIT

# Each variant is liborvik_kernel.so in a directory of its own, since the
# check finds the release's description by the file name.
link() {  # link <variant> <soname> <objects...>
    mkdir -p "$scratch/$1"
    g++ -shared -Wl,-soname,"$2" -o "$scratch/$1/liborvik_kernel.so" "${@:3}"
}
all=("$objects"/*.o)
without_operators=()
for object in "${all[@]}"; do
    [[ $object == */operators.cpp.o ]] || without_operators+=("$object")
done

link same liborvik_kernel.so.0 "${all[@]}"
link bumped liborvik_kernel.so.1 "${all[@]}"
# The three operators of operators.cpp disappear.
link removed liborvik_kernel.so.0 "${without_operators[@]}"
link removed-bumped liborvik_kernel.so.1 "${without_operators[@]}"
# One function more.
printf 'namespace orvik_kernel { double addedForAbiCheck(double x) { return x + 1.0; } }\n' >"$scratch/added.cpp"
g++ -std=c++20 -O2 -g -fPIC -c "$scratch/added.cpp" -o "$scratch/added.o"
link added liborvik_kernel.so.0 "${all[@]}" "$scratch/added.o"
# PGL4 with a member more: every function that takes or returns one changes.
# The kernel's sources are compiled again against the altered header, with
# the build's own commands.
cp -r "$root/src" "$scratch/src"
sed -i 's/^\(    std::array<double, 16> data;\)$/\1\n    double addedForAbiCheck = 0.0;/' "$scratch/src/orvik_kernel/pgl4.hpp"
grep -q addedForAbiCheck "$scratch/src/orvik_kernel/pgl4.hpp" || { echo "selftest: PGL4's data member not found" >&2; exit 1; }
mkdir -p "$scratch/struct-objects"
python3 - "$build/compile_commands.json" "$root/src" "$scratch" >"$scratch/compile.sh" <<'PY'
import json, shlex, sys
commands, src, scratch = sys.argv[1:]
for entry in json.load(open(commands)):
    if "/src/orvik_kernel/" not in entry["file"]:
        continue
    # The altered struct may trip a warning the real one does not.
    args = [a for a in shlex.split(entry["command"].replace(src, scratch + "/src")) if a != "-Werror"]
    name = entry["file"].rsplit("/", 1)[1]
    args[args.index("-o") + 1] = f"{scratch}/struct-objects/{name}.o"
    print(f"cd {shlex.quote(entry['directory'])} && {shlex.join(args)} -w")
PY
# Two at a time; xargs fails when any compile does.
tr '\n' '\0' <"$scratch/compile.sh" | xargs -0 -P 2 -n 1 bash -c
compiled=("$scratch"/struct-objects/*.o)
[[ ${#compiled[@]} -eq ${#all[@]} ]] ||
    { echo "selftest: the altered kernel did not compile to ${#all[@]} objects" >&2; exit 1; }
link struct liborvik_kernel.so.0 "${compiled[@]}"

version=$(<"$root/VERSION")
next=$(awk -F. '{ print $1 "." $2 + 1 ".0" }' <<<"$version")
failures=0
# variant  version  expected status  a fragment of the verdict
while read -r variant at expected fragment; do
    [[ -n $variant ]] || continue
    [[ $at == current ]] && at=$version || at=$next
    output=$("$root/tools/abi/check.sh" --version "$at" "$scratch/$variant/liborvik_kernel.so" 2>&1) && status=0 || status=1
    if [[ $status -ne $expected ]] || ! grep -qF -- "$fragment" <<<"$output"; then
        echo "$output"
        echo "selftest: FAIL: $variant at $at: status $status, expected $expected with '$fragment'" >&2
        failures=$((failures + 1))
    else
        echo "selftest: $variant at $at: $(tail -n1 <<<"$output" | sed 's/^abi: liborvik_kernel: //')"
    fi
done <<EOF_CASES
same           current 0 the same ABI
removed        current 1 3 removed, 0 changed) under the same soname
struct         current 1 changed) under the same soname
removed-bumped current 1 does not raise the minor version
removed-bumped next    0 announced by soname liborvik_kernel.so.1
bumped         next    1 but the ABI is compatible
added          current 1 does not raise the minor version
added          next    0 1 added
EOF_CASES
[[ $failures -eq 0 ]] || exit 1
