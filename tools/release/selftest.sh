#!/usr/bin/env bash
# Shows that tools/release/preflight.sh refuses what it must, each time with
# one line: runs it in clones of the current commit that are altered one way
# each (a dirty tree, a shallow clone, a missing tool, versions that
# disagree), and once in an unaltered clone, which must pass.
set -euo pipefail
root=$(cd "$(dirname "$0")/../.." && pwd)
scratch=$(mktemp -d)
trap 'rm -rf "$scratch"' EXIT
version=$(<"$root/VERSION")
other=$(awk -F. '{ print $1 "." $2 "." $3 + 1 }' <<<"$version")

clone() {  # clone <name> [git clone options...]: a clone of HEAD, with a committer
    local source=$root
    # Only the file:// transport makes a shallow clone; a plain path clones
    # faster, by hard links.
    [[ $# -eq 1 ]] || source=file://$root
    git clone -q "${@:2}" "$source" "$scratch/$1"
    git -C "$scratch/$1" checkout -q "$(git -C "$root" rev-parse HEAD)"
    git -C "$scratch/$1" config user.email selftest@orvik.invalid
    git -C "$scratch/$1" config user.name selftest
}
commit() { git -C "$scratch/$1" commit -qam "$2"; }

# Every tool of the system but doxygen.
mkdir "$scratch/no-doxygen-bin"
ln -s -t "$scratch/no-doxygen-bin" /usr/bin/*
rm "$scratch/no-doxygen-bin/doxygen"

clone clean
clone dirty && echo '// local edit' >>"$scratch/dirty/src/orvik_kernel/metric.cpp"
clone untracked && touch "$scratch/untracked/notes.txt"
# A shallow clone needs a history of more than one commit to be shallow.
clone shallow --depth 1 --no-single-branch
clone tool
clone version && echo "$other" >"$scratch/version/VERSION" && commit version "VERSION alone"
clone debian && echo "$other" >"$scratch/debian/VERSION" &&
    sed -i "0,/^## $version/s//## $other/" "$scratch/debian/CHANGELOG.md" && commit debian "VERSION and CHANGELOG.md"

failures=0
# clone  PATH  expected line on stderr ("" when it must pass)
while IFS='|' read -r name path expected; do
    [[ -n $name ]] || continue
    [[ $path == system ]] && path=$PATH || path=$scratch/no-doxygen-bin
    if PATH=$path "$scratch/$name/tools/release/preflight.sh" tree 2>"$scratch/$name.err" >/dev/null; then status=0; else status=1; fi
    lines=$(wc -l <"$scratch/$name.err")
    if [[ -z $expected ]]; then
        ok=$(( status == 0 && lines == 0 ))
    else
        ok=$(( status == 1 && lines == 1 ))
        grep -qF -- "$expected" "$scratch/$name.err" || ok=0
    fi
    if (( ok )); then
        if [[ -n $expected ]]; then echo "selftest: $name: refused: $(cat "$scratch/$name.err")"; else echo "selftest: $name: passes"; fi
    else
        cat "$scratch/$name.err"
        echo "selftest: FAIL: $name: status $status with $lines lines on stderr, expected ${expected:-a pass}" >&2
        failures=$((failures + 1))
    fi
done <<CASES
clean|system|
dirty|system|the working tree has uncommitted changes, first src/orvik_kernel/metric.cpp (1 in all)
untracked|system|the working tree has uncommitted changes, first notes.txt (1 in all)
shallow|system|the clone is shallow
tool|no-doxygen|missing tools: doxygen (doxygen)
version|system|VERSION says $other but the newest section of CHANGELOG.md is '$version'
debian|system|VERSION says $other but debian/changelog's newest entry is $version-1
CASES
[[ $failures -eq 0 ]]
