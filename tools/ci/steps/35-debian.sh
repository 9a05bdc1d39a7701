#!/usr/bin/env bash
# Builds the Debian packages from the committed tree and checks them: lintian
# without errors or warnings, dependencies that pull in no test or benchmark
# package, the symbols files enforced, then installs them, runs the
# autopkgtests (debian/tests/) against the installed files and purges them, so
# that the machine's package set ends as it began. First it shows that the
# packaging build refuses a dirty tree, a shallow clone, a missing tool and
# versions that disagree (tools/release/selftest.sh), and that the scripts
# that install packages wait for a package manager's lock that another apt
# holds (tools/ci/apt-get-selftest.sh).
#
# The packages are built without their unit tests (DEB_BUILD_OPTIONS=nocheck;
# the other steps run them) and without debug-symbol packages, by tools/release/build-debs.sh in a copy of the
# commit, and kept in build/debian with the tree they came from: a second run
# on the same commit reuses them.
set -euo pipefail
root=$(pwd)
out=$root/build/debian
# The build dependencies are debian/control's, which build-debs.sh installs;
# cmake, g++ and pkgconf are what the autopkgtests run.
tools/ci/deps.sh dpkg-dev lintian git cmake g++ pkgconf
scratch=$(mktemp -d)
status=0
fail() { echo "FAIL: $*" >&2; status=1; }
note() { [[ -z ${ORVIK_CI_NOTES:-} ]] || echo "$*" >>"$ORVIK_CI_NOTES"; }

# Waits, with a message, while another apt holds the package manager's lock.
apt_get() { tools/ci/apt-get.sh -y -q "$@"; }

# A CI checkout may be shallow; the packaging build refuses that (the
# changelog names releases its history must reach), so the step completes the
# clone first instead of failing on how it was checked out.
if [[ $(git rev-parse --is-shallow-repository) == true ]]; then
    git fetch -q --unshallow || { echo "debian: the clone is shallow and git fetch --unshallow failed" >&2; exit 1; }
    note "the checkout was shallow: completed with git fetch --unshallow"
fi

echo "--- refusals of the packaging build"
tools/release/selftest.sh
tools/ci/apt-get-selftest.sh

tree=$(git rev-parse 'HEAD^{tree}')
if [[ -f $out/tree && $(<"$out/tree") == "$tree" ]] && compgen -G "$out/*.changes" >/dev/null; then
    echo "packages of this commit's tree already in build/debian, not rebuilt"
    note "not redone, nothing changed: the packaging build"
else
    rm -f "$out/tree"
    start=$SECONDS
    # Both cores, and no debug-symbol packages, which nothing here installs.
    DEB_BUILD_OPTIONS="nocheck noddebs parallel=$(nproc) ${DEB_BUILD_OPTIONS:-}" tools/release/build-debs.sh "$out" >"$scratch/build.log" 2>&1 ||
        { tail -n 40 "$scratch/build.log"; echo "debian: the packaging build failed (last lines above)" >&2; exit 1; }
    tail -n 1 "$scratch/build.log"
    echo "packaging build: $((SECONDS - start)) s"
    echo "$tree" >"$out/tree"
fi
debs=()
for deb in "$out"/*.deb; do
    [[ $deb == *-dbgsym_* ]] || debs+=("$deb")
done
packages=()
for deb in "${debs[@]}"; do packages+=("$(dpkg-deb -f "$deb" Package)"); done

echo "--- lintian"
# Overridden tags are not shown: with --show-overrides lintian counts them as
# failures. Each override states its reason in debian/*.lintian-overrides.
start=$SECONDS
if lintian --fail-on error,warning "$out"/*.changes >"$scratch/lintian.log" 2>&1; then
    overrides=$(cat debian/*.lintian-overrides | grep -cv '^#')
    echo "lintian: no error, no warning ($overrides overrides in debian/*.lintian-overrides; $((SECONDS - start)) s)"
else
    cat "$scratch/lintian.log"; fail "lintian reports errors or warnings"
fi

echo "--- dependencies"
# What installing the libraries and the development files pulls in: orvik's
# own packages and the C and C++ runtimes, nothing a test or benchmark needs;
# the Python module also Debian's python3 and NumPy.
for deb in "${debs[@]}"; do
    package=$(dpkg-deb -f "$deb" Package)
    for dep in $( (dpkg-deb -f "$deb" Depends; dpkg-deb -f "$deb" Pre-Depends) | sed 's/[,|]/\n/g' |
                  sed -nE 's/^ *([^ (:]+).*/\1/p' | sort -u); do
        case $dep in
            liborvik-* | libc6 | libstdc++6 | libgcc-s1) ;;
            python3 | python3-numpy) [[ $package == python3-orvik ]] || fail "$package depends on $dep" ;;
            *) fail "$package depends on $dep" ;;
        esac
    done
done
echo "$(dpkg-deb -f "$out"/liborvik-dev_*.deb Package): Depends: $(dpkg-deb -f "$out"/liborvik-dev_*.deb Depends)"

echo "--- symbols files enforced"
# dpkg-gensymbols -c4, as debian/rules runs it, on the built kernel library:
# the committed file passes, a file that misses an exported symbol or lists
# one that is not exported fails.
dpkg-deb -x "$out"/liborvik-kernel0_*.deb "$scratch/kernel0"
symbols=debian/liborvik-kernel0.symbols
cp "$symbols" "$scratch/committed.symbols"
sed '3d' "$symbols" >"$scratch/unlisted.symbols"
{ cat "$symbols"; echo ' (c++)"orvik_kernel::notExported(double)@Base" 0.2.0'; } >"$scratch/stale.symbols"
while read -r variant expected; do
    if dpkg-gensymbols -c4 -pliborvik-kernel0 -P"$scratch/kernel0" -I"$scratch/$variant.symbols" \
            -O"$scratch/generated.symbols" >"$scratch/gensymbols.log" 2>&1; then got=pass; else got=fail; fi
    if [[ $got == "$expected" ]]; then
        echo "  $variant symbols file: dpkg-gensymbols -c4 says $got"
    else
        cat "$scratch/gensymbols.log"; fail "$variant symbols file: dpkg-gensymbols -c4 says $got, expected $expected"
    fi
done <<'CASES'
committed pass
unlisted  fail
stale     fail
CASES

echo "--- install, autopkgtests, purge"
for package in "${packages[@]}"; do
    if dpkg-query -W -f='${Status}' "$package" 2>/dev/null | grep -q 'ok installed'; then
        echo "debian: $package is installed already; this step installs and purges its own packages, so it stops" >&2
        exit 1
    fi
done
before=$(dpkg-query -W -f='${Package}:${Architecture}\n' | sort)
cleanup() {
    local after extra
    apt_get purge "${packages[@]}" >"$scratch/purge.log" 2>&1 || { cat "$scratch/purge.log"; fail "purging the packages failed"; }
    after=$(dpkg-query -W -f='${Package}:${Architecture}\n' | sort)
    # Anything the install pulled in besides the packages goes too.
    extra=$(comm -13 <(echo "$before") <(echo "$after"))
    if [[ -n $extra ]]; then
        # shellcheck disable=SC2086  # one package a word
        apt_get purge $extra >>"$scratch/purge.log" 2>&1 || fail "purging what the install pulled in failed: $extra"
        after=$(dpkg-query -W -f='${Package}:${Architecture}\n' | sort)
    fi
    if [[ $after == "$before" ]]; then
        echo "purged: the installed package set is the one before the step ($((SECONDS - start)) s since the install)"
    else
        fail "the installed package set differs from the one before the step:"$'\n'"$(diff <(echo "$before") <(echo "$after"))"
    fi
    rm -rf "$scratch"
    exit $status
}
trap cleanup EXIT
start=$SECONDS
# First the install line of the packaging guide, as a user types it (the
# README shows the same line), with OUTDIR this step's directory: it must
# install liborvik-dev on its own. sudo and apt-get are shell functions here
# only so that the line runs as root without a prompt and waits for the
# package manager's lock.
line=$(awk '/<!-- debian-install -->/ { found = 1; next } found && /^sudo apt-get install/ { print; exit }' \
    docs/guide/platforms-and-packaging.md)
if [[ -z $line ]]; then
    fail "docs/guide/platforms-and-packaging.md has no install line under <!-- debian-install -->"
elif ! grep -qxF "$line" README.md; then
    fail "the README's Debian install line differs from the packaging guide's: $line"
else
    sudo() { "$@"; }
    apt-get() { "$root/tools/ci/apt-get.sh" -y -q "$@"; }
    if (cd "$out/.." && eval "${line//OUTDIR/$(basename "$out")}") >"$scratch/install.log" 2>&1 &&
        dpkg-query -W -f='${Status}' liborvik-dev 2>/dev/null | grep -q 'ok installed'; then
        echo "the packaging guide's install line installed liborvik-dev: $line"
    else
        cat "$scratch/install.log"; fail "the packaging guide's install line failed: $line"
    fi
    unset -f sudo apt-get
fi
apt_get install --no-install-recommends "${debs[@]}" >"$scratch/install.log" 2>&1 ||
    { cat "$scratch/install.log"; fail "apt-get install of the packages failed"; exit 1; }
echo "installed: ${packages[*]} ($((SECONDS - start)) s)"
sed -n 's/^Tests: *//p' debian/tests/control | tr ' ' '\n' >"$scratch/tests"
while read -r test; do
    mkdir -p "$scratch/autopkgtest-$test"
    if AUTOPKGTEST_TMP=$scratch/autopkgtest-$test "debian/tests/$test" </dev/null; then
        echo "autopkgtest $test: passed"
    else
        fail "autopkgtest $test failed"
    fi
done <"$scratch/tests"
