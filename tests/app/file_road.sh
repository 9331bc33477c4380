#!/usr/bin/env bash
# The program's main road through a file, as a user walks it from the keyboard: a DOS text file
# holding every byte value, Alt+L loads it (full path typed into the open dialog), Alt+D converts
# it, Alt+S saves it over itself (the save dialog proposes it, the overwrite question is answered
# with Enter = "&Ja"), Alt+B ends the program. The file must then hold the Windows letters and
# every other byte as before.
# Walked a second time under a file size limit smaller than the text: the save fails with the
# error box, the old file stays as it was and the program keeps running.
# Usage: file_road.sh path/to/zeichwandel
set -euo pipefail

program=$(realpath "$1")
if [ -z "${ZW_ROAD_DISPLAY_READY:-}" ]; then
    exec xvfb-run -a -s '-screen 0 1280x800x24 -dpi 96' \
        env ZW_ROAD_DISPLAY_READY=1 bash "$0" "$program"
fi

work=$(mktemp -d)
pid=""
cleanup() {
    if [ -n "$pid" ]; then kill "$pid" 2>/dev/null || true; fi
    rm -rf "$work"
}
trap cleanup EXIT

say() { printf '%s\n' "$*"; }
# To stderr, so that it shows also from inside $(...).
fail() {
    say "FAIL: $*" >&2
    exit 1
}

# Every byte value except CR and LF, 32 to a line with CR LF breaks, then a line of words with
# DOS umlauts, repeated `copies` times.
make_dos_file() {
    local out=$1 copies=$2 block="$work/block" i n=0
    : >"$block"
    for i in $(seq 0 255); do
        if [ "$i" -eq 10 ] || [ "$i" -eq 13 ]; then continue; fi
        # shellcheck disable=SC2059 # the format is the byte's own octal escape
        printf "\\$(printf '%03o' "$i")" >>"$block"
        n=$((n + 1))
        if [ $((n % 32)) -eq 0 ]; then printf '\r\n' >>"$block"; fi
    done
    printf '\r\nGr\201\341e aus M\201nchen: \204\224\201\341\216\231\232\r\n' >>"$block"
    : >"$out"
    for _ in $(seq "$copies"); do cat "$block" >>"$out"; done
}

# The seven DOS letters replaced by their Windows partners, every other byte kept.
dos_to_windows() {
    LC_ALL=C tr '\204\224\201\341\216\231\232' '\344\366\374\337\304\326\334' <"$1" >"$2"
}

# Waits until exactly `count` visible windows have a name matching `pattern`; prints their ids.
wait_windows() {
    local pattern=$1 count=$2 ids
    for _ in $(seq 100); do
        if [ -n "$pid" ] && ! kill -0 "$pid" 2>/dev/null; then
            fail "the program ended while waiting for $count window(s) named '$pattern'"
        fi
        ids=$(xdotool search --onlyvisible --name "$pattern" 2>/dev/null || true)
        if [ "$(printf '%s' "$ids" | grep -c .)" -eq "$count" ]; then
            printf '%s' "$ids"
            return 0
        fi
        sleep 0.1
    done
    fail "expected $count window(s) named '$pattern', found: $(printf '%s' "$ids" | grep -c .)"
}

# No window manager runs here: the script gives the keyboard to the window a user would be
# looking at.
focus() {
    xdotool windowfocus --sync "$1"
    sleep 0.3
}

press() {
    say "press $1"
    xdotool key --clearmodifiers "$1"
}

start_program() {
    "$@" &
    pid=$!
    main=$(timeout 20 xdotool search --sync --onlyvisible --name '^Zeichwandel$' | head -n 1)
    [ -n "$main" ] || fail "the main window did not appear"
    say "program started (pid $pid, window $main)"
    xdotool mousemove 400 200
    focus "$main"
}

load_file() {
    local path=$1 dialog
    press alt+l
    dialog=$(wait_windows '^Öffnen' 1)
    say "open dialog is up; type $path"
    focus "$dialog"
    xdotool type --delay 10 "$path"
    sleep 0.3
    press Return
    wait_windows '^Öffnen' 0 >/dev/null
    say "open dialog closed"
    focus "$main"
}

# Alt+S, take the proposed name with Enter, answer the overwrite question with Enter.
save_over() {
    local dialog box
    press alt+s
    dialog=$(wait_windows '^Speichern' 1)
    say "save dialog is up"
    focus "$dialog"
    press Return
    box=$(wait_windows '^Warnung' 1)
    say "overwrite question is up"
    focus "$box"
    press Return
    wait_windows '^Warnung' 0 >/dev/null
    say "overwrite question answered"
}

quit_program() {
    focus "$main"
    press alt+b
    for _ in $(seq 50); do
        kill -0 "$pid" 2>/dev/null || break
        sleep 0.2
    done
    kill -0 "$pid" 2>/dev/null && fail "the program is still running after Alt+B"
    local code=0
    wait "$pid" || code=$?
    pid=""
    [ "$code" -eq 0 ] || fail "the program ended with exit code $code"
    say "program ended with exit code 0"
}

expect_file() {
    if cmp -s "$1" "$2"; then
        say "$(basename "$1") holds $(basename "$2") byte for byte"
        return 0
    fi
    say "expected:" >&2
    od -An -tx1 "$2" | head -n 20 >&2
    say "got:" >&2
    od -An -tx1 "$1" | head -n 20 >&2
    fail "$(basename "$1") differs from $(basename "$2")"
}

say "== a DOS file loaded, converted and saved over itself"
make_dos_file "$work/DOSTEXT.TXT" 1
cp "$work/DOSTEXT.TXT" "$work/original"
dos_to_windows "$work/original" "$work/expected"
cmp -s "$work/original" "$work/expected" && fail "the sample holds no DOS letters"
start_program "$program"
load_file "$work/DOSTEXT.TXT"
press alt+d # DOS => Windows
sleep 0.5
save_over
expect_file "$work/DOSTEXT.TXT" "$work/expected"
quit_program

say "== a save beyond the file size limit"
make_dos_file "$work/GROSS.TXT" 400 # about 140 KiB
cp "$work/GROSS.TXT" "$work/original-large"
# 64 blocks of 1 KiB: loading reads, saving writes more than that.
# shellcheck disable=SC2016 # "$0" is the inner shell's: the program
start_program bash -c 'ulimit -f 64 && exec "$0"' "$program"
load_file "$work/GROSS.TXT"
press alt+d
sleep 0.5
save_over
box=$(wait_windows '^Zeichwandel$' 2 | grep -vx "$main")
say "error box is up (window $box)"
focus "$box"
press Return
wait_windows '^Zeichwandel$' 1 >/dev/null
say "error box closed"
expect_file "$work/GROSS.TXT" "$work/original-large"
leftovers=$(find "$work" -name '.*.tmp' | wc -l)
[ "$leftovers" -eq 0 ] || fail "a temporary file was left behind"
quit_program
say "file road passed"
