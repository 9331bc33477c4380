#!/usr/bin/env bash
# The command line as a user, a script or a file manager uses it. Without a window: --help and
# --version (also with no display at all), a refused call (an unknown option, two file names),
# and the one German line when there is no display or the display named does not answer. With
# the window: a file given by name is loaded as "Text laden" loads it (line breaks made CR LF,
# the save dialog proposes it), a name that names nothing leaves the pane empty without a word,
# a FIFO is refused in the error box while the window stays open, and a name that is no UTF-8
# (bytes 0x8E and 0xFF, a line break) loads that very file and makes no other.
# Usage: command_line_road.sh path/to/zeichwandel
set -euo pipefail

# shellcheck source=road_lib.sh
source "$(dirname "$0")/road_lib.sh"
road_begin "$0" "$1"

no_display_line='zeichwandel: keine grafische Anzeige erreichbar; das Programm braucht eine Desktop-Sitzung (DISPLAY oder WAYLAND_DISPLAY).'

# Runs the program with the arguments after `--` in the environment before it (env's own
# arguments), with a time limit: a call that opened a window would not end by itself. Leaves the
# exit code in $code and the output in $work/out and $work/err.
call() {
    local settings=()
    while [ "$1" != -- ]; do
        settings+=("$1")
        shift
    done
    shift
    code=0
    timeout 20 env "${settings[@]}" "$program" "$@" >"$work/out" 2>"$work/err" || code=$?
    say "zeichwandel $* -> exit code $code"
}

expect_code() {
    [ "$code" -eq "$1" ] || fail "expected exit code $1, got $code (stderr: $(cat "$work/err"))"
}

# The file $work/$1 must hold exactly the text given.
expect_output() {
    printf '%s' "$2" >"$work/expected-output"
    cmp -s "$work/$1" "$work/expected-output" ||
        fail "$1 is '$(cat "$work/$1")', expected '$2'"
}

without_display=(-u DISPLAY -u WAYLAND_DISPLAY -u XDG_SESSION_TYPE -u QT_QPA_PLATFORM)

say "== --help and --version, without a display"
call "${without_display[@]}" -- --help
expect_code 0
head -n 1 "$work/out" | grep -qx 'Aufruf: zeichwandel \[OPTION\] \[--\] \[DATEI\]' ||
    fail "--help does not start with the usage line: $(head -n 1 "$work/out")"
grep -q -- '--version' "$work/out" || fail "--help does not name --version"
expect_output err ''
cp "$work/out" "$work/usage"

call "${without_display[@]}" -- --version
expect_code 0
# The name and version the build defined, generated beside the program.
# shellcheck source=/dev/null
source "$(dirname "$program")/generated/ProgramIdentity.sh"
expect_output out "$ZW_DISPLAY_NAME $ZW_FILE_VERSION"$'\n'
expect_output err ''

say "== refused calls: one German line and the usage on standard error, no window"
# With the display there: the program must end by itself, without opening its window.
refused() {
    local line=$1
    shift
    call -- "$@"
    expect_code 2
    expect_output out ''
    head -n 1 "$work/err" | grep -qxF "$line" ||
        fail "the first line on stderr is '$(head -n 1 "$work/err")', expected '$line'"
    tail -n +2 "$work/err" | cmp -s - "$work/usage" || fail "the usage does not follow the message"
}
refused 'zeichwandel: unbekannte Option "--bogus".' --bogus
refused 'zeichwandel: mehr als ein Dateiname angegeben; es wird nur eine Datei geöffnet.' \
    "$work/a.txt" "$work/b.txt"

say "== no display: one German line, exit code 1"
call "${without_display[@]}" -- "$work/a.txt"
expect_code 1
expect_output out ''
expect_output err "$no_display_line"$'\n'
# A display that is named but does not answer is found out by Qt; Qt's own messages stay back.
call -u WAYLAND_DISPLAY -u XDG_SESSION_TYPE -u QT_QPA_PLATFORM DISPLAY=:4711 -- "$work/a.txt"
expect_code 1
expect_output err "$no_display_line"$'\n'

say "== a file given by name, beside a Qt option, named like an option itself"
# LF breaks and Windows letters; the pane makes the breaks CR LF.
printf 'Gr\374\337e aus M\374nchen\n\344\366\374\337\304\326\334\nEnde' >"$work/-BRIEF.TXT"
printf 'Gr\374\337e aus M\374nchen\r\n\344\366\374\337\304\326\334\r\nEnde' >"$work/expected-pane"
cp "$work/-BRIEF.TXT" "$work/original"
cd "$work"
start_program "$program" -platform xcb -- -BRIEF.TXT
press alt+z # In Zwischenablage kopieren
expect_clipboard 'text/plain;charset=windows-1252' "$work/expected-pane"
# The save dialog proposes the file: taking its name brings the overwrite question.
save_answering Escape # Nein
say "the overwrite question named the given file"
# Once the program has ended, any save it began is done.
quit_program
cmp -s "$work/-BRIEF.TXT" "$work/original" || fail "the file was changed although Nein was chosen"

say "== a name that names nothing: the window opens empty, without an error box"
start_program "$program" "$work/FEHLT.TXT"
# The save dialog proposes that name; the empty pane makes an empty file, without a question.
press alt+s
dialog=$(wait_windows '^Speichern' 1)
focus "$dialog"
press Return
wait_windows '^Speichern' 0 >/dev/null
wait_until test -e "$work/FEHLT.TXT" || fail "saving did not write the proposed file FEHLT.TXT"
# The name was tried at start, before the window took any key: an error box for it would be up
# by now, and would have kept the save dialog away.
windows=$(count_windows '^Zeichwandel$')
[ "$windows" -eq 1 ] || fail "$windows windows named Zeichwandel (an error box?)"
[ -f "$work/FEHLT.TXT" ] || fail "saving did not write the proposed file FEHLT.TXT"
[ ! -s "$work/FEHLT.TXT" ] || fail "the pane was not empty: FEHLT.TXT holds $(wc -c <"$work/FEHLT.TXT") bytes"
say "FEHLT.TXT was proposed and written empty"
quit_program

say "== a FIFO: refused in the error box, the window stays open"
mkfifo "$work/ROHR.TXT"
start_program "$program" "$work/ROHR.TXT"
close_error_box
say "error box closed, the window is still there"
quit_program
say "== a name that is no UTF-8: that file is loaded, no other is read or made"
name=$'BRIEF\x8E\xFF\nZWEI.TXT'
printf 'richtig\n' >"$work/$name"
printf 'richtig\r\n' >"$work/expected-pane"
# What lossy readings of the name would open instead.
printf 'falsch\n' >"$work/BRIEF"
printf 'falsch\n' >"$work/"$'BRIEF\xEF\xBF\xBD\nZWEI.TXT'
listing() { find "$work" -mindepth 1 -maxdepth 1 -print0 | sort -z; }
listing >"$work/listing-before"
start_program "$program" -- "$work/$name"
press alt+z # In Zwischenablage kopieren
expect_clipboard 'text/plain;charset=windows-1252' "$work/expected-pane"
quit_program
listing | cmp -s - "$work/listing-before" || fail "the folder's listing changed"
cmp -s "$work/BRIEF" <(printf 'falsch\n') || fail "another file was changed"
say "the file of that name was loaded, the folder holds what it held"
say "command line road passed"
