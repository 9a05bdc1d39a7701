#!/usr/bin/env bash
# The export tool refuses what it cannot do, with a message and a non-zero
# exit, and leaves no partial file behind.
# Usage: cli_test.sh [emulator args...] <orvik_wgsl_export>
# (a cross build puts its emulator, e.g. qemu-aarch64 -L <sysroot>, in front).
set -uo pipefail
[[ $# -ge 1 ]] || { echo "usage: cli_test.sh [emulator args...] <orvik_wgsl_export>" >&2; exit 2; }
tool=("$@")
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
failures=0

expect_failure() {  # expect_failure <name> <stderr regex> <args...>
    local name=$1 pattern=$2
    shift 2
    local err status
    err=$("${tool[@]}" "$@" 2>&1 >/dev/null)
    status=$?
    if [[ $status -eq 0 ]]; then
        echo "FAIL $name: exit status 0"; failures=$((failures + 1))
    elif ! grep -Eq -e "$pattern" <<<"$err"; then
        echo "FAIL $name: message '$err' does not match /$pattern/"; failures=$((failures + 1))
    elif [[ $(wc -l <<<"$err") -ne 1 ]]; then
        echo "FAIL $name: more than one line on stderr: $err"; failures=$((failures + 1))
    else
        echo "ok   $name (exit $status)"
    fi
}

expect_failure "unknown option" "unknown option '--frobnicate'" --out "$work/a" --frobnicate
expect_failure "missing --out" "--out DIR is required"
expect_failure "--out without a value" "--out needs a directory" --out
expect_failure "bad seed" "--seed takes an unsigned 64-bit integer" --out "$work/a" --seed 12x
if "${tool[@]}" --help | grep -q '^usage: orvik_wgsl_export --out DIR'; then
    echo "ok   --help prints the usage (exit 0)"
else
    echo "FAIL --help did not print the usage with exit 0"; failures=$((failures + 1))
fi
# A regular file where a directory should be: refused even for root.
touch "$work/file"
expect_failure "unwritable path" "cannot create directory .*file/sub" --out "$work/file/sub"
mkdir -p "$work/ro/shaders"
# A directory in place of an output file makes the rename fail after the
# temporary file was written; the temporary file must be gone.
mkdir -p "$work/ro/shaders/hom_vec4.wgsl"
expect_failure "target is a directory" "cannot write .*hom_vec4.wgsl" --out "$work/ro"
if compgen -G "$work/ro/shaders/*.tmp-*" >/dev/null; then
    echo "FAIL temporary file left behind: $(ls "$work/ro/shaders")"; failures=$((failures + 1))
else
    echo "ok   no temporary file left behind"
fi

if "${tool[@]}" --out "$work/good" >/dev/null && [[ -s "$work/good/catalogue.json" && -s "$work/good/fixtures.json" ]] &&
   ! compgen -G "$work/good/**/*.tmp-*" >/dev/null; then
    echo "ok   a good run writes both manifests"
else
    echo "FAIL a good run did not write both manifests"; failures=$((failures + 1))
fi
# Two runs with one seed give the same bytes.
"${tool[@]}" --out "$work/again" >/dev/null
if diff -r "$work/good" "$work/again" >/dev/null; then
    echo "ok   repeatable output"
else
    echo "FAIL two runs differ"; failures=$((failures + 1))
fi
exit $((failures > 0))
