#!/usr/bin/env bash
# Kills saves of listings of 4,000 and 32,000 nodes at random moments and checks that no listing is lost
# and that the next save leaves no temporary file behind.
#
#   scripts/reliability-kill.sh [KILLS (210)]
set -euo pipefail
here=$(cd "$(dirname "${BASH_SOURCE[0]}")" && pwd)
kills=${1:-210}

source "$here/setup.sh" >/dev/null
cmake --build "$BUILD_DIR" --target reliability_kill_saves >/dev/null
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
QT_QPA_PLATFORM=offscreen "$BUILD_DIR/tests/reliability_kill_saves" "$kills" "$work"
