#!/usr/bin/env bash
# The main road through the real X clipboard, as a user walks it: DOS text arrives on the
# clipboard, Alt+A pastes it, Alt+D converts it, Alt+Z copies it back, Alt+B ends the program.
# Walked twice: once with the text as other Linux programs offer it (UTF-8, the DOS bytes shown
# in the Windows code page), once with the exact Windows-1252 bytes.
# Usage: clipboard_road.sh path/to/zeichwandel
set -euo pipefail

program=$(realpath "$1")
if [ -z "${ZW_ROAD_DISPLAY_READY:-}" ]; then
    exec xvfb-run -a -s '-screen 0 1280x800x24 -dpi 96' \
        env ZW_ROAD_DISPLAY_READY=1 bash "$0" "$program"
fi

work=$(mktemp -d)
pid=""
cleanup() {
    [ -n "$pid" ] && kill "$pid" 2>/dev/null || true
    rm -rf "$work"
}
trap cleanup EXIT

say() { printf '%s\n' "$*"; }

# "Grüße aus München", the seven letters, "Ende": DOS bytes, what the Windows code page shows
# of them (as UTF-8), and the converted text as Windows bytes and as UTF-8.
printf 'Gr\x81\xe1e aus M\x81nchen\r\n\x84\x94\x81\xe1\x8e\x99\x9a\r\nEnde' >"$work/dos.bin"
printf 'Gr\xc2\x81\xc3\xa1e aus M\xc2\x81nchen\r\n\xe2\x80\x9e\xe2\x80\x9d\xc2\x81\xc3\xa1\xc5\xbd\xe2\x84\xa2\xc5\xa1\r\nEnde' >"$work/dos-shown.utf8"
printf 'Gr\xfc\xdfe aus M\xfcnchen\r\n\xe4\xf6\xfc\xdf\xc4\xd6\xdc\r\nEnde' >"$work/windows.bin"
printf 'Gr\xc3\xbc\xc3\x9fe aus M\xc3\xbcnchen\r\n\xc3\xa4\xc3\xb6\xc3\xbc\xc3\x9f\xc3\x84\xc3\x96\xc3\x9c\r\nEnde' >"$work/windows.utf8"

cp1252='text/plain;charset=windows-1252'

start_program() {
    "$program" &
    pid=$!
    window=$(timeout 20 xdotool search --sync --onlyvisible --name '^Zeichwandel$' | head -n 1)
    say "program started (pid $pid, window $window)"
    # No window manager runs here: put the pointer on the window and give it the keyboard.
    xdotool mousemove 400 200
    xdotool windowfocus --sync "$window"
    sleep 0.5
}

press() {
    say "press $1"
    xdotool key --clearmodifiers "$1"
    sleep 0.5
}

# Waits until the clipboard, read as `target`, holds exactly the bytes of `expected`.
expect_clipboard() {
    local target=$1 expected=$2
    for _ in $(seq 50); do
        if xclip -selection clipboard -o -t "$target" >"$work/got" 2>/dev/null &&
            cmp -s "$work/got" "$expected"; then
            say "clipboard as $target holds $(basename "$expected") byte for byte"
            return 0
        fi
        sleep 0.2
    done
    say "FAIL: clipboard as $target differs from $(basename "$expected")"
    say "expected:"; od -An -tx1 "$expected"
    say "got:"; od -An -tx1 "$work/got"
    exit 1
}

quit_program() {
    press alt+b
    for _ in $(seq 50); do
        kill -0 "$pid" 2>/dev/null || break
        sleep 0.2
    done
    if kill -0 "$pid" 2>/dev/null; then
        say "FAIL: the program is still running after Alt+B"
        exit 1
    fi
    local code=0
    wait "$pid" || code=$?
    pid=""
    if [ "$code" -ne 0 ]; then
        say "FAIL: the program ended with exit code $code"
        exit 1
    fi
    say "program ended with exit code 0"
}

walk() {
    local target=$1 offered=$2
    say "== DOS text offered on the clipboard as $target"
    xclip -selection clipboard -t "$target" -i "$offered"
    start_program
    press alt+a # Aus Zwischenablage einfügen
    press alt+d # DOS => Windows
    press alt+z # In Zwischenablage kopieren
    expect_clipboard UTF8_STRING "$work/windows.utf8"
    expect_clipboard "$cp1252" "$work/windows.bin"
    quit_program
}

walk UTF8_STRING "$work/dos-shown.utf8"
walk "$cp1252" "$work/dos.bin"
say "clipboard road passed"
