#!/usr/bin/env bash
# Installs the Debian packages that the builds, tests, GPU runs and benchmarks
# need, or, given package names, just those (a step that needs a cross
# toolchain asks for it itself). Idempotent: does nothing when everything is
# present.
set -euo pipefail

packages=(
  cmake g++ clang lld libclang-rt-14-dev binutils python3 pkgconf
  libgtest-dev libgmock-dev libbenchmark-dev
  libeigen3-dev libglm-dev gnuplot-nox doxygen
  libegl1 libegl-mesa0 libegl-dev libgl1-mesa-dri
  libvulkan1 mesa-vulkan-drivers
)
[[ $# -eq 0 ]] || packages=("$@")

# One query for all of them; a package dpkg does not know is missing too.
declare -A installed=()
while read -r name state; do
    [[ $state == "install ok installed" ]] && installed[${name%%:*}]=1
done < <(dpkg-query -W -f='${Package} ${Status}\n' "${packages[@]}" 2>/dev/null || true)
missing=()
for p in "${packages[@]}"; do
    [[ -z ${installed[$p]:-} ]] || continue
    # A name with an architecture (libc6:arm64) is asked for on its own.
    if [[ $p != *:* ]] || ! dpkg-query -W -f='${Status}' "$p" 2>/dev/null | grep -q "install ok installed"; then
        missing+=("$p")
    fi
done

if [[ ${#missing[@]} -gt 0 ]]; then
    echo "installing: ${missing[*]}"
    # apt-get.sh waits while another apt holds the lock, and brings sudo.
    apt=$(dirname "$0")/apt-get.sh
    "$apt" update -qq
    "$apt" install -y -qq --no-install-recommends "${missing[@]}"
elif [[ $# -eq 0 ]]; then
    echo "deps: all ${#packages[@]} packages present, nothing to install"
fi

[[ $# -gt 0 ]] || command -v node >/dev/null || { echo "deps: Node.js 20 is required for the GPU tests" >&2; exit 1; }
