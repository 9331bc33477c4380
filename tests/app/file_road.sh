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

# shellcheck source=road_lib.sh
source "$(dirname "$0")/road_lib.sh"
road_begin "$0" "$1"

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

load_file() {
    local path=$1 dialog
    press alt+l
    dialog=$(wait_windows '^Öffnen' 1)
    say "open dialog is up; type $path"
    focus "$dialog"
    xdotool type --delay 10 "$path"
    press Return
    wait_windows '^Öffnen' 0 >/dev/null
    say "open dialog closed"
    focus "$main"
}

# The program saves once the last question has closed, a moment after the road saw it go: the
# file is waited for until it holds the bytes (only a hang ends the wait earlier).
expect_file() {
    if wait_until cmp -s "$1" "$2"; then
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
save_answering Return # takes the proposed name, answers the overwrite question with "&Ja"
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
save_answering Return
close_error_box
say "error box closed"
expect_file "$work/GROSS.TXT" "$work/original-large"
leftovers=$(find "$work" -name '.*.tmp' | wc -l)
[ "$leftovers" -eq 0 ] || fail "a temporary file was left behind"
quit_program
say "file road passed"
