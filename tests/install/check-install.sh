#!/usr/bin/env bash
# Installs the build into a temporary prefix and builds the Debian package, then checks that both
# hold the program with its help file beside it, the desktop entry, the icon, the metadata, the
# copyright, the changelog and the manual page.
set -euo pipefail
build=$1
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT

prefix=$work/prefix
cmake --install "$build" --prefix "$prefix" >/dev/null
test -x "$prefix/lib/sorvix/sorvix"
test -f "$prefix/lib/sorvix/sx.hlp"
test "$(readlink -f "$prefix/bin/sorvix")" = "$(readlink -f "$prefix/lib/sorvix/sorvix")"
test -f "$prefix/share/icons/hicolor/32x32/apps/org.sorvix.Sorvix.png"
test -f "$prefix/share/icons/hicolor/64x64/apps/org.sorvix.Sorvix.png"
entry=$prefix/share/applications/org.sorvix.Sorvix.desktop
desktop-file-validate "$entry"
grep -qx 'Exec=sorvix %f' "$entry"
test -x "$prefix/lib/sorvix/sorvix-jet-reader"
grep -qx 'Format: https://www.debian.org/doc/packaging-manuals/copyright-format/1.0/' "$prefix/share/doc/sorvix/copyright"
gzip -dc "$prefix/share/man/man1/sorvix.1.gz" | grep -q '^\.TH SORVIX 1 '
test -f "$prefix/lib/sorvix/libsorvix-jet-sandbox.so"
# A double-click opens a listing of either format: the entry declares the type the desktop gives each.
declared=$(sed -n 's/^MimeType=//p' "$entry")
listing=$work/list.MDB
sqlite3 "$listing" 'CREATE TABLE Category (SX_Valid_Table BOOLEAN, Key SMALLINT, Desc TEXT);'
listings=("$listing")
samples=$(dirname "$0")/../../../shared/jet
[[ -f $samples/testV1997.mdb ]] && listings+=("$samples/testV1997.mdb")
for file in "${listings[@]}"; do
    type=$(gio info -a standard::content-type "$file" | sed -n 's/^ *standard::content-type: //p')
    [[ ";$declared" == *";$type;"* ]] || { echo "$file is $type, which the desktop entry does not declare"; exit 1; }
done
appstreamcli validate --no-net --explain "$prefix/share/metainfo/org.sorvix.Sorvix.metainfo.xml" >/dev/null

(cd "$build" && cpack -G DEB -B "$work/package" >/dev/null)
deb=$(ls "$work"/package/sorvix_*.deb)
contents=$(dpkg-deb -c "$deb")
for file in ./usr/lib/sorvix/sorvix ./usr/lib/sorvix/sorvix-jet-reader ./usr/lib/sorvix/libsorvix-jet-sandbox.so \
    ./usr/lib/sorvix/sx.hlp ./usr/bin/sorvix \
    ./usr/share/applications/org.sorvix.Sorvix.desktop ./usr/share/metainfo/org.sorvix.Sorvix.metainfo.xml \
    ./usr/share/icons/hicolor/32x32/apps/org.sorvix.Sorvix.png ./usr/share/icons/hicolor/64x64/apps/org.sorvix.Sorvix.png \
    ./usr/share/doc/sorvix/copyright ./usr/share/doc/sorvix/changelog.gz ./usr/share/man/man1/sorvix.1.gz; do
    grep -q " $file" <<<"$contents" || { echo "missing from the package: $file"; exit 1; }
done
dpkg-deb -f "$deb" Depends | grep -q libqt6widgets6
dpkg-deb -f "$deb" Depends | grep -q libmdb3
dpkg-deb -f "$deb" Depends | grep -q libqrencode4
dpkg-deb -f "$deb" Depends | grep -q libqt6printsupport6
# On a Wayland desktop the window needs Qt's Wayland plug-in to be a Wayland window of its own.
dpkg-deb -f "$deb" Recommends | grep -qw qt6-wayland
# The changelog's latest entry is the version packaged.
gzip -dc "$prefix/share/doc/sorvix/changelog.gz" >"$work/changelog"
grep -q "^sorvix ($(dpkg-deb -f "$deb" Version)) " <(head -1 "$work/changelog")
echo "installed tree and package hold what a desktop needs"
