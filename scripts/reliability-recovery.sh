#!/usr/bin/env bash
# Kills the program at random moments while it edits and starts it again each time, checking that the work
# of at most 2 s before each kill comes back and that a normal end leaves no recovery copy.
#
#   scripts/reliability-recovery.sh [KILLS (100)]
set -euo pipefail
here=$(cd "$(dirname "${BASH_SOURCE[0]}")" && pwd)
kills=${1:-100}

source "$here/setup.sh" >/dev/null
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
"$BUILD_DIR/tests/reliability_kill_recovery" "$kills" "$work"
