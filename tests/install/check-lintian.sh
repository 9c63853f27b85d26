#!/usr/bin/env bash
# Builds the Debian package and checks it with lintian, Debian's own checker: no error and no warning.
# The package carries its overrides, each with its reason (resources/package/lintian-overrides); one that
# no longer matches is a warning too.
set -euo pipefail
build=$1
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT

(cd "$build" && cpack -G DEB -B "$work" >/dev/null)
lintian --fail-on error,warning --tag-display-limit 0 "$work"/sorvix_*.deb
echo "lintian finds no error and no warning in the package"
