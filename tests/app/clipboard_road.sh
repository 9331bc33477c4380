#!/usr/bin/env bash
# The main road through the real X clipboard, as a user walks it: DOS text arrives on the
# clipboard, Alt+A pastes it, Alt+D converts it, Alt+Z copies it back, Alt+B ends the program.
# Walked twice: once with the text as other Linux programs offer it (UTF-8, the DOS bytes shown
# in the Windows code page), once with the exact Windows-1252 bytes.
# Usage: clipboard_road.sh path/to/zeichwandel
set -euo pipefail

# shellcheck source=road_lib.sh
source "$(dirname "$0")/road_lib.sh"
road_begin "$0" "$1"

# "Grüße aus München", the seven letters, "Ende": DOS bytes, what the Windows code page shows
# of them (as UTF-8), and the converted text as Windows bytes and as UTF-8.
printf 'Gr\x81\xe1e aus M\x81nchen\r\n\x84\x94\x81\xe1\x8e\x99\x9a\r\nEnde' >"$work/dos.bin"
printf 'Gr\xc2\x81\xc3\xa1e aus M\xc2\x81nchen\r\n\xe2\x80\x9e\xe2\x80\x9d\xc2\x81\xc3\xa1\xc5\xbd\xe2\x84\xa2\xc5\xa1\r\nEnde' >"$work/dos-shown.utf8"
printf 'Gr\xfc\xdfe aus M\xfcnchen\r\n\xe4\xf6\xfc\xdf\xc4\xd6\xdc\r\nEnde' >"$work/windows.bin"
printf 'Gr\xc3\xbc\xc3\x9fe aus M\xc3\xbcnchen\r\n\xc3\xa4\xc3\xb6\xc3\xbc\xc3\x9f\xc3\x84\xc3\x96\xc3\x9c\r\nEnde' >"$work/windows.utf8"

cp1252='text/plain;charset=windows-1252'

# The program takes the keys in the order they are pressed, each once it is done with the one
# before; only the clipboard it fills at the end is waited for.
step() {
    press "$1"
}

walk() {
    local target=$1 offered=$2
    say "== DOS text offered on the clipboard as $target"
    xclip -selection clipboard -t "$target" -i "$offered"
    # xclip serves the clipboard from the background: the program pastes only once it does.
    wait_until clipboard_holds "$target" "$offered" || fail "xclip does not offer the text"
    start_program "$program"
    step alt+a # Aus Zwischenablage einfügen
    step alt+d # DOS => Windows
    step alt+z # In Zwischenablage kopieren
    expect_clipboard UTF8_STRING "$work/windows.utf8"
    expect_clipboard "$cp1252" "$work/windows.bin"
    quit_program
}

walk UTF8_STRING "$work/dos-shown.utf8"
walk "$cp1252" "$work/dos.bin"
say "clipboard road passed"
