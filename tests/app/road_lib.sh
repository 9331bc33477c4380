# shellcheck shell=bash
# What every user road shares, sourced by each *_road.sh: its own X display at 96 dpi, a scratch
# folder removed at the end, starting the program and finding its window, keys, waiting with
# time limits, and ending the program with Alt+B.
# A road starts with:
#   set -euo pipefail
#   source "$(dirname "$0")/road_lib.sh"
#   road_begin "$0" "$1"
# and then has $program (the program's full path) and $work (a scratch folder).

say() { printf '%s\n' "$*"; }

# To stderr, so that it shows also from inside $(...).
fail() {
    say "FAIL: $*" >&2
    exit 1
}

# Runs the road again on a display of its own unless it already has one, then sets up $work and
# the cleanup that ends a program left running.
road_begin() {
    local script=$1
    program=$(realpath "$2")
    if [ -z "${ZW_ROAD_DISPLAY_READY:-}" ]; then
        # Roads run side by side: each looks for a free display from a number of its own, since
        # two that start at the same number at once may both take it.
        exec xvfb-run -a -n $((100 + RANDOM % 5000)) -s '-screen 0 1280x800x24 -dpi 96' \
            env ZW_ROAD_DISPLAY_READY=1 bash "$script" "$program"
    fi
    work=$(mktemp -d)
    pid=""
    main=""
    trap road_cleanup EXIT
}

road_cleanup() {
    if [ -n "$pid" ]; then kill "$pid" 2>/dev/null || true; fi
    rm -rf "$work"
}

# No window manager runs here: the road gives the keyboard to the window a user would be
# looking at.
focus() {
    xdotool windowfocus --sync "$1"
    sleep 0.3
}

press() {
    say "press $1"
    xdotool key --clearmodifiers "$1"
}

# The program's main window among the visible windows titled "Zeichwandel": the one that is no
# dialog of another (an error box at start has the same title). Prints nothing while it is not up.
find_main_window() {
    local id
    for id in $(xdotool search --onlyvisible --name '^Zeichwandel$' 2>/dev/null || true); do
        if ! xprop -id "$id" WM_TRANSIENT_FOR 2>/dev/null | grep -q 'window id'; then
            printf '%s' "$id"
            return 0
        fi
    done
}

# Starts the command line given (the program with its arguments, a file to open among them, or a
# shell that ends in it), waits for the main window, puts the pointer on it and gives it the
# keyboard. Sets $pid and $main.
#   start_program "$program" "$work/BRIEF.TXT"
start_program() {
    "$@" &
    pid=$!
    main=""
    for _ in $(seq 200); do
        main=$(find_main_window)
        [ -n "$main" ] && break
        kill -0 "$pid" 2>/dev/null || fail "the program ended before its window appeared"
        sleep 0.1
    done
    [ -n "$main" ] || fail "the main window did not appear"
    say "program started (pid $pid, window $main)"
    xdotool mousemove 400 200
    focus "$main"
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

# The program's error box is up beside the main window: Enter closes it, and the main window
# must be left alone on screen.
close_error_box() {
    local box
    box=$(wait_windows '^Zeichwandel$' 2 | grep -vx "$main")
    say "error box is up (window $box)"
    focus "$box"
    press Return
    wait_windows '^Zeichwandel$' 1 >/dev/null
}

# Alt+B in the main window must end the program within ten seconds, with exit code 0.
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

# Waits until the clipboard, read as `target`, holds exactly the bytes of the file `expected`.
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
    say "expected:"; od -An -tx1 "$expected"
    say "got:"; od -An -tx1 "$work/got"
    fail "clipboard as $target differs from $(basename "$expected")"
}
