#!/usr/bin/env bash
# The desktop entry and the AppStream description pass their validators, and an install into a
# scratch prefix holds the program, its menu entry, its description and its icon where desktops
# look for them, all naming each other consistently.
set -euo pipefail
: "${ZW_SOURCE_DIR:?set by ctest}" "${ZW_BUILD_DIR:?set by ctest}"

app_id=org.example.Zeichwandel
version=$(sed -n 's/^project(Zeichwandel VERSION \([0-9.]*\).*/\1/p' "$ZW_SOURCE_DIR/CMakeLists.txt")
failures=0
fail() { echo "FAIL: $*"; failures=$((failures + 1)); }

prefix=$(mktemp -d)
trap 'rm -rf "$prefix"' EXIT
if ! cmake --install "$ZW_BUILD_DIR" --prefix "$prefix" >"$prefix/install.log" 2>&1; then
    cat "$prefix/install.log"
    echo "FAIL: cmake --install did not succeed; build the whole project first"
    exit 1
fi

desktop=$prefix/share/applications/$app_id.desktop
metainfo=$prefix/share/metainfo/$app_id.metainfo.xml
icon=$prefix/share/icons/hicolor/32x32/apps/zeichwandel.png

[ -x "$prefix/bin/zeichwandel" ] || fail "program not installed at bin/zeichwandel"
for file in "$desktop" "$metainfo" "$icon"; do
    [ -s "$file" ] || fail "missing ${file#"$prefix"/}"
done
[ "$failures" -eq 0 ] || exit 1

if command -v desktop-file-validate >/dev/null; then
    report=$(desktop-file-validate "$desktop" 2>&1) || fail "desktop-file-validate rejected the entry"
    [ -z "$report" ] || fail "desktop-file-validate: $report"
else
    echo "desktop-file-validate not installed (package desktop-file-utils): entry not validated"
fi
if command -v appstreamcli >/dev/null; then
    appstreamcli validate --no-net "$metainfo" || fail "appstreamcli rejected the metainfo"
else
    echo "appstreamcli not installed (package appstream): metainfo not validated"
fi

# The entry starts the installed program by name and finds the installed icon by name.
entry() { sed -n "s/^$1=//p" "$desktop"; }
[ "$(entry Exec)" = zeichwandel ] || fail "Exec is '$(entry Exec)'"
[ "$(entry Icon)" = zeichwandel ] || fail "Icon is '$(entry Icon)'"
[ "$(entry Name)" = Zeichwandel ] || fail "Name is '$(entry Name)'"
[ "$(entry Categories)" = "Utility;TextTools;" ] || fail "Categories are '$(entry Categories)'"
[ "$(entry X-Zeichwandel-FileVersion)" = "$version" ] || fail "entry does not record version $version"
grep -q "<launchable type=\"desktop-id\">$app_id.desktop</launchable>" "$metainfo" ||
    fail "metainfo does not launch $app_id.desktop"
grep -q "<release version=\"$version\"" "$metainfo" || fail "metainfo has no release $version"
grep -q "1\.0\.0\.0" "$metainfo" || fail "metainfo does not name product version 1.0.0.0"

# A PNG: signature, then the IHDR chunk with width and height as 32-bit big-endian numbers.
read -r -a header <<<"$(od -An -tu1 -v -w24 -N24 "$icon")"
[ "${header[*]:0:8}" = "137 80 78 71 13 10 26 10" ] || fail "icon is not a PNG"
width=$(((header[16] << 24) | (header[17] << 16) | (header[18] << 8) | header[19]))
height=$(((header[20] << 24) | (header[21] << 16) | (header[22] << 8) | header[23]))
[ "$width" -eq 32 ] && [ "$height" -eq 32 ] || fail "icon is ${width}x$height, not 32x32"

[ "$failures" -eq 0 ] && echo "desktop integration installs and validates"
exit $((failures > 0))
