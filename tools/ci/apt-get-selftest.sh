#!/usr/bin/env bash
# Shows that tools/ci/apt-get.sh waits for the package manager's lock and
# for nothing else: a stand-in apt-get that fails as apt-get does while
# another apt holds the lock is run again until it succeeds, with one message;
# one that fails otherwise is not run again; a wait past ORVIK_APT_LOCK_WAIT
# gives up with a message. The real lock is never touched.
set -euo pipefail
root=$(cd "$(dirname "$0")/../.." && pwd)
scratch=$(mktemp -d)
trap 'rm -rf "$scratch"' EXIT
status=0
fail() { echo "FAIL: $*" >&2; status=1; }

# The stand-in fails with apt-get's lock message while $scratch/held counts
# down, then succeeds; with $scratch/broken it fails another way.
cat >"$scratch/apt-get" <<STUB
#!/usr/bin/env bash
echo "\$*" >>"$scratch/calls"
if [[ -e "$scratch/broken" ]]; then echo "E: Unable to locate package nosuch" >&2; exit 100; fi
n=\$(cat "$scratch/held" 2>/dev/null || echo 0)
if (( n > 0 )); then
    echo \$((n - 1)) >"$scratch/held"
    echo "E: Could not get lock /var/lib/dpkg/lock-frontend. It is held by process 4242 (apt-get)" >&2
    exit 100
fi
echo "installed \$*"
STUB
chmod +x "$scratch/apt-get"
run() { ORVIK_APT_GET="$scratch/apt-get" "$root/tools/ci/apt-get.sh" "$@" >"$scratch/out" 2>&1; }

echo 1 >"$scratch/held"
if run install -y hello; then
    [[ $(wc -l <"$scratch/calls") -eq 2 ]] || fail "a held lock: expected 2 calls, got $(wc -l <"$scratch/calls")"
    grep -q "holds the package manager's lock" "$scratch/out" || fail "a held lock: no message"
    grep -q "installed install -y hello" "$scratch/out" || fail "a held lock: the arguments did not pass through"
else
    fail "a lock held once: gave up ($(cat "$scratch/out"))"
fi

rm -f "$scratch/calls"
echo 5 >"$scratch/held"
if ORVIK_APT_LOCK_WAIT=0 run install -y hello; then
    fail "a lock held past ORVIK_APT_LOCK_WAIT: succeeded"
else
    grep -q "still held after" "$scratch/out" || fail "a lock held too long: no message ($(cat "$scratch/out"))"
fi

rm -f "$scratch/calls" "$scratch/held"
touch "$scratch/broken"
if run install -y nosuch; then
    fail "another failure: succeeded"
else
    [[ $(wc -l <"$scratch/calls") -eq 1 ]] || fail "another failure was tried again"
    grep -q "Unable to locate package" "$scratch/out" || fail "another failure: apt-get's message lost"
fi

[[ $status -ne 0 ]] || echo "apt-get.sh: waits for a held lock, gives up after ORVIK_APT_LOCK_WAIT, passes other failures on"
exit "$status"
