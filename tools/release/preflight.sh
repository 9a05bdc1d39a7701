#!/usr/bin/env bash
# Checks that a release or a package may be built from this tree; each refusal
# is one line on stderr, and the exit status is 1.
#
#   preflight.sh versions   VERSION, the newest section of CHANGELOG.md and the
#                           newest entry of debian/changelog name one version
#                           (debian/rules runs this before configuring)
#   preflight.sh tree       the tools of a packaging build are installed, and
#                           the checkout is a complete clone with everything
#                           committed; then the versions as above
#
# The versions are compared because each file is read by someone else: CMake
# and the CMake package read VERSION, users read CHANGELOG.md, dpkg reads
# debian/changelog; a release where they disagree says three things at once.
set -euo pipefail
cd "$(dirname "$0")/../.."

refuse() { echo "preflight: $*" >&2; exit 1; }

check_versions() {
    local version changelog debian upstream
    [[ -f VERSION ]] || refuse "VERSION is missing"
    version=$(<VERSION)
    [[ $version =~ ^[0-9]+\.[0-9]+\.[0-9]+$ ]] || refuse "VERSION holds '$version', not MAJOR.MINOR.PATCH"
    # The first section heading: "## 0.2.0 - 2026-12-16". An "## Unreleased"
    # section above it gathers changes for the next version and names none.
    changelog=$(sed -n 's/^## \([^ ]*\).*/\1/p' CHANGELOG.md 2>/dev/null | grep -vx Unreleased | head -n1)
    [[ $changelog == "$version" ]] ||
        refuse "VERSION says $version but the newest section of CHANGELOG.md is '${changelog:-none}'"
    command -v dpkg-parsechangelog >/dev/null || refuse "missing tool: dpkg-parsechangelog (Debian package dpkg-dev)"
    debian=$(dpkg-parsechangelog -l debian/changelog -S Version 2>/dev/null) ||
        refuse "debian/changelog cannot be parsed (dpkg-parsechangelog -l debian/changelog says why)"
    # The upstream part: no epoch, no Debian revision.
    upstream=${debian#*:}
    upstream=${upstream%-*}
    [[ $upstream == "$version" ]] ||
        refuse "VERSION says $version but debian/changelog's newest entry is $debian"
}

check_tree() {
    local tool package missing=()
    # Each tool with the Debian package that brings it.
    for tool in git:git dpkg-buildpackage:dpkg-dev dpkg-gensymbols:dpkg-dev dh:debhelper \
                cmake:cmake g++:g++ doxygen:doxygen; do
        package=${tool#*:}
        tool=${tool%%:*}
        command -v "$tool" >/dev/null || missing+=("$tool ($package)")
    done
    [[ ${#missing[@]} -eq 0 ]] || refuse "missing tools: ${missing[*]}; tools/ci/deps.sh can install them"
    git rev-parse --is-inside-work-tree >/dev/null 2>&1 || refuse "not a git checkout: packages are built from a commit"
    [[ $(git rev-parse --is-shallow-repository) == false ]] ||
        refuse "the clone is shallow: its history does not reach the releases the changelog names; run git fetch --unshallow"
    local dirty first
    dirty=$(git status --porcelain)
    first=$(head -n1 <<<"$dirty")
    [[ -z $dirty ]] ||
        refuse "the working tree has uncommitted changes, first ${first:3} ($(wc -l <<<"$dirty") in all); commit or stash them, packages are built from a commit"
    check_versions
}

case ${1:-} in
    versions) check_versions ;;
    tree) check_tree ;;
    *) echo "usage: $0 versions|tree" >&2; exit 2 ;;
esac
