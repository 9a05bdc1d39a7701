#!/usr/bin/env bash
# Builds the Debian packages of the committed tree into OUTDIR:
#   tools/release/build-debs.sh OUTDIR
# after tools/release/preflight.sh tree. The commit is exported with git
# archive into a scratch directory and dpkg-buildpackage runs there, since it
# writes into the source tree (debian/, the build directory) and into its
# parent; the working tree stays as it was. OUTDIR receives the .deb, .ddeb,
# .changes and .buildinfo files, and nothing else of the build is kept.
# DEB_BUILD_OPTIONS passes through (nocheck skips the unit tests).
set -euo pipefail
[[ $# -eq 1 ]] || { echo "usage: $0 OUTDIR" >&2; exit 2; }
root=$(cd "$(dirname "$0")/../.." && pwd)
mkdir -p "$1"
out=$(cd "$1" && pwd)

"$root/tools/release/preflight.sh" tree
version=$(<"$root/VERSION")

scratch=$(mktemp -d)
trap 'rm -rf "$scratch"' EXIT
git -C "$root" archive --prefix="orvik-$version/" HEAD | tar -x -C "$scratch"
(cd "$scratch/orvik-$version" && dpkg-buildpackage -us -uc -b)
rm -f "$out"/*.deb "$out"/*.ddeb "$out"/*.changes "$out"/*.buildinfo
mv "$scratch"/*.deb "$scratch"/*.changes "$scratch"/*.buildinfo "$out"/
if compgen -G "$scratch/*.ddeb" >/dev/null; then mv "$scratch"/*.ddeb "$out"/; fi
built=("$out"/*.deb)
echo "build-debs: ${built[*]##*/} in ${1%/}"
