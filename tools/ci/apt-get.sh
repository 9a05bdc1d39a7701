#!/usr/bin/env bash
# Runs apt-get with the given arguments (as root, through sudo when needed,
# non-interactive), waiting while another apt or dpkg holds the package
# manager's lock, as one does on a freshly booted Debian machine doing its
# own upgrades: apt-get fails at once then, so it is run again every 5 s, with
# one message saying so, for at most ORVIK_APT_LOCK_WAIT seconds (600 unless
# set). Every script of the project that installs packages goes through here
# (tools/ci/deps.sh, the Debian step, tools/release/build-debs.sh).
#   tools/ci/apt-get.sh install -y --no-install-recommends PACKAGE...
# ORVIK_APT_GET names the apt-get to run (a stand-in, for the test of this
# wait in tools/ci/apt-get-selftest.sh).
set -euo pipefail
wait_max=${ORVIK_APT_LOCK_WAIT:-600}
[[ $wait_max =~ ^[0-9]+$ ]] || { echo "apt-get.sh: ORVIK_APT_LOCK_WAIT must be a number of seconds" >&2; exit 2; }
apt_get=${ORVIK_APT_GET:-apt-get}

sudo_cmd=()
if [[ $(id -u) -ne 0 && -z ${ORVIK_APT_GET:-} ]]; then
    command -v sudo >/dev/null || { echo "apt-get.sh: need root (or sudo) to run apt-get $*" >&2; exit 1; }
    sudo_cmd=(sudo)
fi

log=$(mktemp)
trap 'rm -f "$log"' EXIT
start=$SECONDS
said=0
while true; do
    # apt-get's output goes to the terminal as it comes and to the log, whose
    # text tells a lock held by another process from any other failure.
    if "${sudo_cmd[@]}" env DEBIAN_FRONTEND=noninteractive "$apt_get" "$@" 2>&1 | tee "$log"; then
        exit 0
    fi
    grep -Eq 'Could not get lock|Unable to acquire the dpkg frontend lock|Unable to lock (the )?(administration )?directory' "$log" ||
        exit 1
    waited=$((SECONDS - start))
    if ((waited >= wait_max)); then
        echo "apt-get.sh: the package manager's lock is still held after ${waited} s (ORVIK_APT_LOCK_WAIT=$wait_max); giving up" >&2
        exit 1
    fi
    if ((said == 0)); then
        echo "apt-get.sh: another apt or dpkg holds the package manager's lock; trying again every 5 s for up to ${wait_max} s" >&2
        said=1
    fi
    sleep 5
done
