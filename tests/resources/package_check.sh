#!/usr/bin/env bash
# The Debian package built from the build folder: named by package, version and this machine's
# architecture, depending on the libraries the program links and on the files it opens at run
# time (the window font, Qt's German texts), and holding the program, its menu entry, its
# description and its icons under /usr, nothing elsewhere.
set -euo pipefail
: "${ZW_SOURCE_DIR:?set by ctest}" "${ZW_BUILD_DIR:?set by ctest}"

version=$(sed -n 's/^project(Zeichwandel VERSION \([0-9.]*\).*/\1/p' "$ZW_SOURCE_DIR/CMakeLists.txt")
arch=$(dpkg --print-architecture)
failures=0
fail() { echo "FAIL: $*"; failures=$((failures + 1)); }

out=$(mktemp -d)
trap 'rm -rf "$out"' EXIT
if ! cpack --config "$ZW_BUILD_DIR/CPackConfig.cmake" -B "$out" >"$out/cpack.log" 2>&1; then
    cat "$out/cpack.log"
    echo "FAIL: cpack did not build the package"
    exit 1
fi
deb=$out/zeichwandel_${version}_$arch.deb
if [ ! -f "$deb" ]; then
    ls "$out"
    echo "FAIL: no package named ${deb##*/}"
    exit 1
fi

field() { dpkg-deb --field "$deb" "$1"; }
[ "$(field Package)" = zeichwandel ] || fail "Package is '$(field Package)'"
[ "$(field Version)" = "$version" ] || fail "Version is '$(field Version)'"
[ "$(field Architecture)" = "$arch" ] || fail "Architecture is '$(field Architecture)'"
for key in Maintainer Section Description; do
    [ -n "$(field "$key")" ] || fail "no $key"
done
# Depends: "name (>= version), name, ..." as a list of bare package names.
depends=" $(field Depends | sed 's/([^)]*)//g; s/[ ,]\+/ /g') "
echo "Depends: $(field Depends)"
# libqt6gui6 also carries the X11 platform plugin the window needs.
for package in libc6 libqt6core6 libqt6gui6 libqt6widgets6 fonts-liberation qt6-translations-l10n; do
    [[ $depends == *" $package "* ]] || fail "Depends lacks $package"
done
[[ $depends != *gtest* ]] || fail "Depends names a test library"

listing=$(dpkg-deb --contents "$deb")
contents=$(awk '{print $NF}' <<<"$listing")
for path in usr/bin/zeichwandel \
    usr/share/applications/org.example.Zeichwandel.desktop \
    usr/share/metainfo/org.example.Zeichwandel.metainfo.xml \
    usr/share/icons/hicolor/{32x32,48x48,64x64,128x128}/apps/zeichwandel.png; do
    grep -qx "\./$path" <<<"$contents" || fail "package lacks /$path"
done
outside=$(grep -v '^\./usr/' <<<"$contents" | grep -vx '\./' || true)
[ -z "$outside" ] || fail "package installs outside /usr: $outside"
grep -q '^-rwxr-xr-x root/root .* \./usr/bin/zeichwandel$' <<<"$listing" ||
    fail "the program is not an executable owned by root"

[ "$failures" -eq 0 ] && echo "package ${deb##*/} holds the program and depends on what it needs"
exit $((failures > 0))
