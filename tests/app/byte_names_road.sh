#!/usr/bin/env bash
# A DOS text file whose name is no UTF-8 (byte 0xFF, byte 0x8E, a Latin-1 name), given on the
# command line, beside the files a lossy reading of its name would give (each such byte read as
# U+FFFD, left out, or read as Latin-1 and written as UTF-8), which lie in the folder the program
# is started in too. Started in the file's folder with the bare name and with the full one, and
# from another folder with the full one: Alt+D converts, Alt+S opens the save
# dialog, Return takes the proposed name, Return answers the overwrite question with "&Ja". The
# loaded file must then hold the Windows letters, and every other file stay byte for byte.
# Usage: byte_names_road.sh path/to/zeichwandel
set -euo pipefail

# shellcheck source=road_lib.sh
source "$(dirname "$0")/road_lib.sh"
road_begin "$0" "$1"

printf 'Gr\201\341e aus M\201nchen\r\n' >"$work/dos"
printf 'Gr\374\337e aus M\374nchen\r\n' >"$work/windows"
printf 'falsche Datei\n' >"$work/decoy"

# Alt+D, Alt+S, Return in the save dialog, Return on the overwrite question, Alt+B.
convert_and_save() {
    press alt+d
    save_answering Return
    quit_program
}

# walk LABEL NAME DECOY...: the file NAME in a fresh folder, the decoys beside it and in the
# folder "anderswo" in it; the program is started in the file's folder with the bare name and
# with the full one, and in "anderswo" with the full one.
walk() {
    local label=$1 name=$2 folder start decoy place
    shift 2
    for start in bare full elsewhere; do
        case $start in
        bare) say "== $label, started in its folder with its bare name" ;;
        full) say "== $label, started in its folder with its full name" ;;
        elsewhere) say "== $label, started in another folder with its full name" ;;
        esac
        folder="$work/$label-$start"
        mkdir -p "$folder/anderswo"
        cp "$work/dos" "$folder/$name"
        for decoy in "$@"; do
            cp "$work/decoy" "$folder/$decoy"
            cp "$work/decoy" "$folder/anderswo/$decoy"
        done
        case $start in
        bare) start_program_in "$folder" "$program" "$name" ;;
        full) start_program_in "$folder" "$program" "$folder/$name" ;;
        elsewhere) start_program_in "$folder/anderswo" "$program" "$folder/$name" ;;
        esac
        convert_and_save
        cmp -s "$folder/$name" "$work/windows" ||
            fail "the loaded file does not hold the converted text: $(od -An -c "$folder/$name")"
        for decoy in "$@"; do
            for place in "$folder" "$folder/anderswo"; do
                cmp -s "$place/$decoy" "$work/decoy" ||
                    fail "$(printf '%q' "$place/$decoy") was written: $(od -An -c "$place/$decoy")"
            done
        done
        [ "$(find "$folder" -mindepth 1 | wc -l)" -eq $((2 * $# + 2)) ] ||
            fail "other files appeared: $(find "$folder" -mindepth 1 -printf '%P ')"
        say "the loaded file holds the converted text, every other file is as it was"
    done
}

walk ff $'brief\xff.txt' $'brief\xef\xbf\xbd.txt' 'brief.txt'
walk 8e $'BRIEF\x8e.TXT' $'BRIEF\xef\xbf\xbd.TXT' 'BRIEF.TXT'
walk latin1 $'Gr\xfc\xdfe.txt' $'Gr\xef\xbf\xbd\xef\xbf\xbde.txt' $'Gr\xc3\xbc\xc3\x9fe.txt' 'Gre.txt'
say "byte names road passed"
