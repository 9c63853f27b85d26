#!/usr/bin/env bash
# Kills the program at random moments while it edits and starts it again each time, checking that the work
# of at most 2 s before each kill comes back and that a normal end leaves no recovery copy; then reads
# damaged recovery copies and journals under AddressSanitizer and UndefinedBehaviorSanitizer, restoring what passes.
#
#   scripts/reliability-recovery.sh [KILLS (100)] [DAMAGED COPIES (200000)]
#
# The damaged copies are read by a driver built into build-sanitize/ (SANITIZE_BUILD_DIR) with SORVIX_SANITIZE=ON.
set -euo pipefail
here=$(cd "$(dirname "${BASH_SOURCE[0]}")" && pwd)
root=$(dirname "$here")
kills=${1:-100}
copies=${2:-200000}
build=${SANITIZE_BUILD_DIR:-$root/build-sanitize}

source "$here/setup.sh" >/dev/null
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
"$BUILD_DIR/tests/reliability_kill_recovery" "$kills" "$work"

cmake -S "$root" -B "$build" -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo -DSORVIX_SANITIZE=ON >"$work/build.log"
cmake --build "$build" --target reliability_recovery_mutants >>"$work/build.log" || { tail -30 "$work/build.log"; exit 1; }
ASAN_OPTIONS=detect_leaks=1:halt_on_error=1 UBSAN_OPTIONS=halt_on_error=1:print_stacktrace=1 \
    "$build/tests/reliability_recovery_mutants" "$copies"
