#!/usr/bin/env bash
# Opens listings made to cost a reader more than their trees (511 MiB sparse, zero-padded and junk-padded files
# of a few nodes, a schema of 40,000 tables, 430 MB of over-long texts, and the longest listing the program
# writes), each in a fresh process, and prints how far the peak resident size grew against the bound: what the
# rows read need plus 64 MiB. Needs about 600 MB free in the temporary folder.
#
#   scripts/reliability-memory.sh
set -euo pipefail
here=$(cd "$(dirname "${BASH_SOURCE[0]}")" && pwd)

source "$here/setup.sh" >/dev/null
cmake --build "$BUILD_DIR" --target reliability_open_peaks >/dev/null
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
"$BUILD_DIR/tests/reliability_open_peaks" "$work"
