#!/usr/bin/env bash
# A file another program writes while the window has it loaded. The program loads a DOS file
# named on its command line and Alt+D converts it; then another program appends a line to the
# file. Alt+S, Return in the save dialog: the question that comes instead of the usual one has
# "Nein" as its default, so Return leaves the other program's file as it is and the converted
# text stays in the window. Alt+S again, answered with Alt+J ("Ja"), saves. Then the file is only
# touched (touch -d) and the next save is refused with Return the same way, the file untouched.
# Usage: changed_file_road.sh path/to/zeichwandel
set -euo pipefail

# shellcheck source=road_lib.sh
source "$(dirname "$0")/road_lib.sh"
road_begin "$0" "$1"

cp1252='text/plain;charset=windows-1252'
file="$work/BRIEF.TXT"
printf 'Gr\201\341e aus M\201nchen\r\n' >"$file"
cp "$file" "$work/dos"
printf 'Gr\374\337e aus M\374nchen\r\n' >"$work/windows"

# The pane holds exactly the bytes of the file given, copied with Alt+Z into a clipboard emptied
# first; as the keys are handled in turn, a command before the copy has also ended.
expect_pane() {
    printf '' | xclip -selection clipboard
    focus "$main"
    press alt+z
    expect_clipboard "$cp1252" "$1"
}

expect_file() {
    cmp -s "$file" "$1" || fail "the file holds $(od -An -c "$file"), not $(od -An -c "$1")"
    say "the file holds $(basename "$1") byte for byte"
}

say "== another program appends to the loaded file"
start_program "$program" "$file"
expect_pane "$work/dos"
press alt+d
printf 'von anderswo\r\n' >>"$file"
cp "$file" "$work/theirs"
save_answering Return
expect_pane "$work/windows"
expect_file "$work/theirs"

say "== saved after all with Ja"
save_answering alt+j
expect_pane "$work/windows"
expect_file "$work/windows"

say "== another program only touches it"
touch -d '2001-02-03 04:05:06' "$file"
before=$(stat -c %y "$file")
save_answering Return
expect_pane "$work/windows"
expect_file "$work/windows"
[ "$(stat -c %y "$file")" = "$before" ] || fail "the file was written: $(stat -c %y "$file")"
say "the file is untouched"
quit_program
say "changed file road passed"
