#!/usr/bin/env bash
# The command lines a user types: orvik_demo, examples/webgpu/demo.mjs (when
# Node is there), ./run-demo and ./run-tests. --help prints the usage and
# exits 0; every mistake ends with a non-zero status and one line on stderr
# that names it (./run-tests adds the list of its steps); an output directory
# is created when missing. ./run-tests is only asked what it would run.
# Usage: cli_test.sh <orvik_demo> <source dir>
set -uo pipefail
demo=$1
src=$2
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
failures=0
ok() { echo "ok   $1"; }
bad() { echo "FAIL $1"; failures=$((failures + 1)); }

# check <name> <status> <stderr regex> <one line: 1|0> <command...>
# The regex is matched against stderr, or stdout when the status is 0.
check() {
    local name=$1 want=$2 pattern=$3 one=$4
    shift 4
    "$@" >"$work/out" 2>"$work/err"
    local got=$?
    local text=$work/err
    [[ $want -ne 0 ]] || text=$work/out
    if [[ $got -ne $want ]]; then
        bad "$name: exit status $got, not $want"$'\n'"$(head -5 "$work/err")"
    elif ! grep -Eq -e "$pattern" "$text"; then
        bad "$name: '$(head -3 "$text")' does not match /$pattern/"
    elif [[ $one -eq 1 && $(wc -l <"$work/err") -ne 1 ]]; then
        bad "$name: $(wc -l <"$work/err") lines on stderr, not one:"$'\n'"$(cat "$work/err")"
    else
        ok "$name (exit $got)"
    fi
}

touch "$work/file"
check "orvik_demo --help" 0 '^usage: orvik_demo --out DIR' 0 "$demo" --help
check "orvik_demo without arguments" 2 '^orvik_demo: --out DIR is required' 1 "$demo"
check "orvik_demo --out without a value" 2 '^orvik_demo: --out needs a directory' 1 "$demo" --out
check "orvik_demo unknown option" 2 "^orvik_demo: unknown argument '--frobnicate'" 1 "$demo" --out "$work/a" --frobnicate
check "orvik_demo --out under a file" 1 "^orvik_demo: cannot create the directory .*/file/sub: " 1 "$demo" --out "$work/file/sub"
check "orvik_demo --out a file" 1 "^orvik_demo: cannot create the directory .*/file: " 1 "$demo" --out "$work/file"
# A directory where the first output file goes: one message, not one per file.
mkdir -p "$work/blocked/compute_module.wgsl"
check "orvik_demo cannot write" 1 "^orvik_demo: cannot write .*/compute_module.wgsl: " 1 "$demo" --out "$work/blocked"
check "orvik_demo creates --out" 0 'written to .*/new/deeper' 0 "$demo" --out "$work/new/deeper"
[[ -s $work/new/deeper/demo.json ]] && ok "the new directory holds demo.json" || bad "no demo.json in the new directory"

if command -v node >/dev/null; then
    mjs=$src/examples/webgpu/demo.mjs
    check "demo.mjs --help" 0 '^usage: node demo.mjs DIR PNG' 0 node "$mjs" --help
    check "demo.mjs missing directory" 1 '^demo.mjs: cannot read /nonexistent/demo.json: no such file' 1 node "$mjs" /nonexistent x.png
    check "demo.mjs one argument" 2 '^demo.mjs: expected DIR and PNG, got 1' 1 node "$mjs" "$work/new/deeper"
    check "demo.mjs unknown option" 2 "^demo.mjs: unknown option '--frobnicate'" 1 node "$mjs" --frobnicate a b
    mkdir -p "$work/broken" && printf '{"points": ' >"$work/broken/demo.json"
    check "demo.mjs broken demo.json" 1 '^demo.mjs: .*/broken/demo.json is not the JSON orvik_demo writes' 1 node "$mjs" "$work/broken" x.png
    cp -r "$work/new/deeper" "$work/partial" && rm "$work/partial/points.bin"
    check "demo.mjs missing buffer" 1 '^demo.mjs: cannot read .*/partial/points.bin: no such file' 1 node "$mjs" "$work/partial" "$work/p.png"
else
    echo "note: no node, demo.mjs not checked here (./run-demo runs it)"
fi

check "run-demo --help" 0 '^usage: ./run-demo' 0 "$src/run-demo" --help
check "run-demo unknown argument" 2 "^run-demo: unknown argument '--frobnicate'" 1 "$src/run-demo" --frobnicate
check "run-tests --help" 0 '^usage: ./run-tests' 0 "$src/run-tests" --help
check "run-tests misspelt step" 2 "run-tests: no step is called 'gcx'" 0 "$src/run-tests" gcx
grep -q '^  10-gcc ' "$work/err" && ok "the refusal lists the steps" || bad "the refusal does not list the steps"
check "run-tests unknown option" 2 "run-tests: unknown option '--frobnicate'" 0 "$src/run-tests" --frobnicate gcc
# An unknown option is refused wherever it stands, after --list and --help too.
check "run-tests --list then an unknown option" 2 "run-tests: unknown option '--bogus'" 0 "$src/run-tests" --list --bogus
check "run-tests --help then an unknown option" 2 "run-tests: unknown option '-x'" 0 "$src/run-tests" --help -x
check "run-tests --list with --dry-run" 2 "run-tests: --list and --dry-run exclude each other" 0 "$src/run-tests" --list -n
# Written to a file, --list keeps each description whole (cut, it would end
# in "...").
check "run-tests --list to a file" 0 '^  10-gcc ' 0 "$src/run-tests" --list
! grep -q '\.\.\.$' "$work/out" && ok "--list to a file cuts no description" ||
    bad "--list to a file cut a description: $(grep '\.\.\.$' "$work/out" | head -1)"
check "run-tests --list STEP" 0 '^  10-gcc ' 0 "$src/run-tests" --list gcc
[[ $(wc -l <"$work/out") -eq 1 ]] && ok "--list gcc lists one step" || bad "--list gcc lists: $(cat "$work/out")"
check "run-tests pattern matching nothing" 2 "run-tests: no step is called 'nothing\*'" 0 "$src/run-tests" --dry-run 'nothing*'
# Exact names: gcc is 10-gcc alone, not 12-gcc-debug; a pattern picks several.
check "run-tests gcc is one step" 0 '^10-gcc$' 0 "$src/run-tests" --dry-run gcc
[[ $(cat "$work/out") == 10-gcc ]] && ok "gcc selects 10-gcc alone" || bad "gcc selects: $(cat "$work/out" | tr '\n' ' ')"
check "run-tests by full name and pattern" 0 '^41-tsan$' 0 "$src/run-tests" --dry-run 12-gcc-debug '*san*'
# The expected selection is read from the steps directory, so that adding a
# step does not break this check: the named step and every *san* step, in the
# directory's order.
expected=$(cd "$src/tools/ci/steps" && ls ./*.sh | sed 's|^\./||; s|\.sh$||' | grep -E '^12-gcc-debug$|san' | tr '\n' ' ')
[[ $expected == *40-asan*41-tsan* && $(tr '\n' ' ' <"$work/out") == "$expected" ]] &&
    ok "12-gcc-debug '*san*' selects $expected" || bad "12-gcc-debug '*san*' selects: $(tr '\n' ' ' <"$work/out"), not $expected"
exit $((failures > 0))
