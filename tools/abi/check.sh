#!/usr/bin/env bash
# Compares shared libraries with the ABI of the last release, abi/<version>/
# (the highest version there), and fails where the change breaks the rules
# of "Versions and the ABI" in docs/guide/platforms-and-packaging.md:
#
#   tools/abi/check.sh [--version V] LIB.so...
#
# V is the version being built (default: VERSION). For each library, the
# release's description is abi/<release>/<name>.abi, <name> being the file
# name up to ".so". abidiff compares them, leaving out what
# abi/suppressions.abignore names. Then:
#   - a removed or changed function or variable is an incompatible change:
#     the soname must differ from the release's and V must raise the minor
#     (or major) version over the release;
#   - a new soname without an incompatible change is refused too, since it
#     would make every dependent package rebuild for nothing;
#   - added functions and variables need a V above the release's minor
#     version (the release's own version cannot grow after the fact).
# Prints one verdict line per library and abidiff's report where it matters.
set -euo pipefail
root=$(cd "$(dirname "$0")/../.." && pwd)
version=$(<"$root/VERSION")
if [[ ${1:-} == --version ]]; then
    version=$2
    shift 2
fi
[[ $# -gt 0 ]] || { echo "usage: $0 [--version V] LIB.so..." >&2; exit 2; }
command -v abidiff >/dev/null || { echo "abi: missing tool: abidiff (Debian package abigail-tools)" >&2; exit 1; }

release=$(find "$root/abi" -mindepth 1 -maxdepth 1 -type d -name '[0-9]*.[0-9]*.[0-9]*' -printf '%f\n' |
          sort -V | tail -n1)
[[ -n $release ]] || { echo "abi: no release under abi/ to compare with" >&2; exit 1; }

# major.minor of a version as one comparable number.
minor_key() { local IFS=.; read -r major minor _ <<<"$1"; echo $((major * 100000 + minor)); }
raises_minor=0
(( $(minor_key "$version") > $(minor_key "$release") )) && raises_minor=1

# The sum of one kind of count over abidiff's summary lines ("Functions changes
# summary: 3 Removed, 0 Changed, 1 Added functions" and the like).
count() {  # count <report> <Removed|Changed|Added>
    { grep -E '^(Functions|Variables|Function symbols|Variable symbols) changes summary:' <<<"$1" || true; } |
        { grep -oE "[0-9]+ $2" || true; } | awk '{ n += $1 } END { print n + 0 }'
}

status=0
for lib in "$@"; do
    name=$(basename "$lib")
    name=${name%%.so*}
    reference=$root/abi/$release/$name.abi
    if [[ ! -f $reference ]]; then
        echo "abi: $name: no abi/$release/$name.abi to compare with" >&2; status=1; continue
    fi
    old_soname=$(sed -n "1s/.* soname='\([^']*\)'.*/\1/p" "$reference")
    new_soname=$(readelf -d "$lib" | sed -n 's/.*(SONAME).*\[\(.*\)\]/\1/p')
    rc=0
    report=$(abidiff --suppressions "$root/abi/suppressions.abignore" "$reference" "$lib") || rc=$?
    if (( rc & 3 )); then
        echo "$report"; echo "abi: $name: abidiff could not compare it with release $release (status $rc)" >&2
        status=1; continue
    fi
    removed=$(count "$report" Removed)
    changed=$(count "$report" Changed)
    added=$(count "$report" Added)
    verdict=""
    # abidiff counts a new soname as incompatible by itself; only the
    # functions and variables say whether the ABI broke then.
    incompatible=$(( removed + changed > 0 ))
    [[ $new_soname != "$old_soname" ]] || (( ! (rc & 8) )) || incompatible=1
    if (( incompatible )); then
        if [[ $new_soname == "$old_soname" ]]; then
            verdict="incompatible change since release $release ($removed removed, $changed changed) under the same soname $new_soname: raise ORVIK_SOVERSION and the minor version"
        elif (( ! raises_minor )); then
            verdict="incompatible change since release $release with the new soname $new_soname, but version $version does not raise the minor version"
        else
            echo "abi: $name: incompatible change since release $release, announced by soname $new_soname and version $version"
        fi
    elif [[ $new_soname != "$old_soname" ]]; then
        verdict="soname $new_soname differs from release $release's $old_soname, but the ABI is compatible: keep ORVIK_SOVERSION"
    elif (( added > 0 && ! raises_minor )); then
        verdict="$added added since release $release, but version $version does not raise the minor version (while $release is not yet released, tools/abi/update.sh records them in it)"
    elif (( added > 0 )); then
        echo "abi: $name: compatible with release $release, $added added (version $version)"
    else
        echo "abi: $name: the same ABI as release $release"
    fi
    if [[ -n $verdict ]]; then
        echo "$report"
        echo "abi: $name: $verdict" >&2
        status=1
    fi
done
exit $status
