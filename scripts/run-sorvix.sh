#!/usr/bin/env bash
# Sets up Sorvix on Debian 12, builds the program alone (with its Jet reader and its print library),
# then starts it.
set -euo pipefail
source "$(dirname "${BASH_SOURCE[0]}")/setup.sh"
cmake --build "$BUILD_DIR" --target sorvix
exec "$BUILD_DIR/src/sorvix" "$@"
