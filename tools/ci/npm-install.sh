#!/usr/bin/env bash
# Installs the npm packages of one directory from its committed lockfile
# (npm ci), unless they were installed from this very lockfile by this very
# Node version already; then it says so and does nothing. The stamp, kept in
# node_modules/, holds the lockfile's hash and the Node version, as packages
# with native parts (Dawn's) are built for one Node ABI. npm ci removes
# node_modules first, so a failed install leaves no stamp behind.
# Usage: tools/ci/npm-install.sh <directory with package-lock.json>
set -euo pipefail
dir=$1
[[ -f $dir/package-lock.json ]] || { echo "npm-install: no package-lock.json in $dir" >&2; exit 2; }
command -v npm >/dev/null || { echo "npm-install: npm is missing (Node.js 20 is required)" >&2; exit 1; }
stamp=$dir/node_modules/.orvik-installed
want="$(sha256sum <"$dir/package-lock.json" | cut -d' ' -f1) node $(node --version)"
if [[ -f $stamp && $(<"$stamp") == "$want" ]]; then
    msg="npm ci skipped in $dir: package-lock.json and Node unchanged since the last install"
    echo "$msg"
    [[ -z ${ORVIK_CI_NOTES:-} ]] || echo "$msg" >>"$ORVIK_CI_NOTES"
    exit 0
fi
echo "npm ci in $dir"
(cd "$dir" && npm ci --no-audit --no-fund --loglevel=error)
echo "$want" >"$stamp"
