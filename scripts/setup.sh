#!/usr/bin/env bash
# Installs the Debian packages Sorvix needs (only those missing), then configures the build; the script
# that sources it builds what it needs. Sourced by run-sorvix.sh, run-tests.sh and the reliability
# scripts; BUILD_DIR names the build folder (default: build).
set -euo pipefail

here=$(cd "$(dirname "${BASH_SOURCE[0]}")" && pwd)
root=$(dirname "$here")
BUILD_DIR=${BUILD_DIR:-$root/build}

missing=()
while read -r pkg; do
    [[ -z "$pkg" || "$pkg" == \#* ]] && continue
    if ! dpkg-query -W -f='${Status}' "$pkg" 2>/dev/null | grep -q 'install ok installed'; then
        missing+=("$pkg")
    fi
done <"$here/packages.txt"

if ((${#missing[@]})); then
    echo "Installing: ${missing[*]}"
    if [[ $(id -u) -eq 0 ]]; then
        apt_get=(apt-get)
    else
        apt_get=(sudo apt-get)
    fi
    "${apt_get[@]}" update -qq
    DEBIAN_FRONTEND=noninteractive "${apt_get[@]}" install -y -qq --no-install-recommends "${missing[@]}"
fi

# Always the whole project: whichever script runs first, the other finds the folder configured as it needs.
cmake -S "$root" -B "$BUILD_DIR" -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo -DSORVIX_BUILD_TESTS=ON \
    -DSORVIX_BUILD_BENCHMARKS=ON >/dev/null
