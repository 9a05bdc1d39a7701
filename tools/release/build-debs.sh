#!/usr/bin/env bash
# Builds the Debian packages of the committed tree into OUTDIR; see usage
# below. The commit is exported with git archive into a scratch directory and
# dpkg-buildpackage runs there, since it writes into the source tree
# (debian/, the build directory) and into its parent; the working tree stays
# as it was. OUTDIR receives the .deb, .ddeb, .changes and .buildinfo files,
# and nothing else of the build is kept.
set -euo pipefail

usage() {
    cat <<'USAGE'
usage: tools/release/build-debs.sh [--nocheck] OUTDIR

Builds the Debian packages of the committed tree (dpkg-buildpackage -us -uc -b
on a copy of HEAD) into OUTDIR, after installing the build dependencies that
debian/control names and the machine lacks (apt-get build-dep, as root or
through sudo; a package manager busy with another apt is waited for) and
checking the tree (tools/release/preflight.sh tree: a complete clone with
everything committed, versions that agree).

  --nocheck   skip the unit tests of the packaging build (the same as
              DEB_BUILD_OPTIONS=nocheck, which passes through as well; both
              also leave GoogleTest out of the build dependencies)
  -h, --help  print this text

The build compiles the libraries, the exporter, the Python module and the API
reference; without --nocheck it also compiles and runs every unit test. With
--nocheck it took 647 s on a 2-core machine that other builds shared (the
Debian CI step, which builds with --nocheck, prints its time).

Then install with (apt-get resolves the packages' dependencies among the files
named, so all three are named):
  sudo apt-get install ./OUTDIR/liborvik-kernel0_*.deb ./OUTDIR/liborvik-gpu0_*.deb ./OUTDIR/liborvik-dev_*.deb
USAGE
}

nocheck=0
outdir=''
for arg in "$@"; do
    case $arg in
        -h | --help) usage; exit 0 ;;
        --nocheck) nocheck=1 ;;
        -*) echo "build-debs: unknown option '$arg'" >&2; usage >&2; exit 2 ;;
        *) [[ -z $outdir ]] || { usage >&2; exit 2; }; outdir=$arg ;;
    esac
done
[[ -n $outdir ]] || { usage >&2; exit 2; }
root=$(cd "$(dirname "$0")/../.." && pwd)
mkdir -p "$outdir"
out=$(cd "$outdir" && pwd)

if [[ $nocheck -eq 1 ]]; then
    export DEB_BUILD_OPTIONS="nocheck ${DEB_BUILD_OPTIONS:-}"
fi
# The nocheck option and the nocheck profile go together: the profile drops
# the test-only build dependencies (<!nocheck> in debian/control), which
# dpkg-buildpackage would otherwise require.
if [[ " ${DEB_BUILD_OPTIONS:-} " == *" nocheck "* && " ${DEB_BUILD_PROFILES:-} " != *" nocheck "* ]]; then
    export DEB_BUILD_PROFILES="nocheck ${DEB_BUILD_PROFILES:-}"
fi
profiles=$(echo ${DEB_BUILD_PROFILES:-} | tr ' ' ',')

# The build dependencies come from debian/control, the one list of them:
# dpkg-checkbuilddeps (dpkg-dev) says whether any is missing, and apt-get
# build-dep installs them from it.
"$root/tools/ci/deps.sh" dpkg-dev git
if ! (cd "$root" && dpkg-checkbuilddeps ${profiles:+-P "$profiles"} debian/control) 2>/dev/null; then
    echo "build-debs: installing the build dependencies of debian/control${profiles:+ (profiles: $profiles)}"
    "$root/tools/ci/apt-get.sh" update -qq
    "$root/tools/ci/apt-get.sh" build-dep -y -qq --no-install-recommends ${profiles:+-P "$profiles"} "$root"
fi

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
echo "build-debs: ${built[*]##*/} in ${outdir%/}"
