#!/usr/bin/env bash
# The desktop entry and the AppStream description pass their validators, and an install into a
# scratch prefix holds the program, its menu entry, its description and its icons where desktops
# look for them, all naming each other consistently. The entry opens a file handed over by a
# file manager and ties the program's window to itself.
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
icon_sizes=(32 48 64 128)
icon_of() { echo "$prefix/share/icons/hicolor/$1x$1/apps/zeichwandel.png"; }

[ -x "$prefix/bin/zeichwandel" ] || fail "program not installed at bin/zeichwandel"
for file in "$desktop" "$metainfo" $(for size in "${icon_sizes[@]}"; do icon_of "$size"; done); do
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
# %f: a file manager's "Open with" hands over one file, a menu start none.
[ "$(entry Exec)" = "zeichwandel %f" ] || fail "Exec is '$(entry Exec)'"
[ "$(entry Icon)" = zeichwandel ] || fail "Icon is '$(entry Icon)'"
[ "$(entry Name)" = Zeichwandel ] || fail "Name is '$(entry Name)'"
[ "$(entry Categories)" = "Utility;TextTools;" ] || fail "Categories are '$(entry Categories)'"
# Plain text, and the text types a file manager gives DOS-era README and NFO files.
[ "$(entry MimeType)" = "text/plain;text/x-readme;text/x-nfo;" ] || fail "MimeType is '$(entry MimeType)'"
# The dock ties the window to the entry by its WM_CLASS class, the program's name; the road
# desktop_road.sh reads it from the real window.
[ "$(entry StartupWMClass)" = Zeichwandel ] || fail "StartupWMClass is '$(entry StartupWMClass)'"
[ "$(entry X-Zeichwandel-FileVersion)" = "$version" ] || fail "entry does not record version $version"
grep -q "<launchable type=\"desktop-id\">$app_id.desktop</launchable>" "$metainfo" ||
    fail "metainfo does not launch $app_id.desktop"
grep -q "<release version=\"$version\"" "$metainfo" || fail "metainfo has no release $version"
grep -q "1\.0\.0\.0" "$metainfo" || fail "metainfo does not name product version 1.0.0.0"

# Each icon is a PNG (signature, then the IHDR chunk with width and height as 32-bit big-endian
# numbers) of the size its folder names.
for size in "${icon_sizes[@]}"; do
    read -r -a header <<<"$(od -An -tu1 -v -w24 -N24 "$(icon_of "$size")")"
    if [ "${header[*]:0:8}" != "137 80 78 71 13 10 26 10" ]; then
        fail "${size}x$size icon is not a PNG"
        continue
    fi
    width=$(((header[16] << 24) | (header[17] << 16) | (header[18] << 8) | header[19]))
    height=$(((header[20] << 24) | (header[21] << 16) | (header[22] << 8) | header[23]))
    if [ "$width" -ne "$size" ] || [ "$height" -ne "$size" ]; then
        fail "${size}x$size icon is ${width}x$height"
    fi
done

[ "$failures" -eq 0 ] && echo "desktop integration installs and validates"
exit $((failures > 0))
