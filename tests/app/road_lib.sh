# shellcheck shell=bash
# What every user road shares, sourced by each *_road.sh: its own X display at 96 dpi, a scratch
# folder removed at the end, starting the program and finding its window, keys, waiting for
# what a step brings about, and ending the program with Alt+B.
# A road starts with:
#   set -euo pipefail
#   source "$(dirname "$0")/road_lib.sh"
#   road_begin "$0" "$1"
# and then has $program (the program's full path), $work (a scratch folder) and $roads (the
# folder of the roads and their clients).

say() { printf '%s\n' "$*"; }

# To stderr, so that it shows also from inside $(...).
fail() {
    say "FAIL: $*" >&2
    exit 1
}

# Sets up $work, a display of its own and the cleanup that ends a program left running. The
# X server picks a free display number itself and says which once it takes connections: roads
# that start side by side never share one, as they may when each looks for a free number first.
# It never resets: by default it does so whenever its last client leaves, and drops a program
# still connecting while a look for its window (xdotool) ends.
road_begin() {
    # shellcheck disable=SC2034 # for the road that sources this
    program=$(realpath "$2")
    # shellcheck disable=SC2034 # for the road that sources this
    roads=$(cd "$(dirname "$1")" && pwd)
    work=$(mktemp -d)
    pid=""
    main=""
    xserver=""
    companions=()
    trap road_cleanup EXIT
    : >"$work/display"
    Xvfb -displayfd 3 -screen 0 1280x800x24 -dpi 96 -nolisten tcp -noreset \
        3>"$work/display" >"$work/xvfb.log" 2>&1 &
    xserver=$!
    wait_until display_named || fail "the X server did not start"
    DISPLAY=:$(cat "$work/display")
    export DISPLAY
    say "X server on display $DISPLAY"
    unset XAUTHORITY WAYLAND_DISPLAY
}

# Whether the X server has written its display number, a whole line.
display_named() {
    kill -0 "$xserver" 2>/dev/null || { cat "$work/xvfb.log" >&2; fail "the X server ended"; }
    [ "$(wc -l <"$work/display")" -ge 1 ]
}

# Waits until COMMAND succeeds, looking again every tenth of a second. The limit only ends a hang:
# it is far beyond what any step takes on a busy machine. Returns 1 when it is reached.
#   wait_until test -e "$work/FILE"
wait_limit=120
wait_until() {
    local deadline=$((SECONDS + wait_limit))
    until "$@"; do
        [ "$SECONDS" -lt "$deadline" ] || return 1
        sleep 0.1
    done
}

# Ends the process given with the road: after the program, before the X server, the one given
# last first (a compositor before the bus it was started on).
end_with_road() {
    companions=("$1" "${companions[@]}")
}

# The program, then the companions, then the X server: each is waited for where it is the road's
# own child, so none outlives the road.
road_cleanup() {
    if [ -n "$pid" ]; then
        kill "$pid" 2>/dev/null || true
        wait "$pid" 2>/dev/null || true
    fi
    local companion
    for companion in "${companions[@]}"; do
        kill "$companion" 2>/dev/null || true
        wait "$companion" 2>/dev/null || true
    done
    if [ -n "$xserver" ]; then
        kill "$xserver" 2>/dev/null || true
        wait "$xserver" 2>/dev/null || true
    fi
    rm -rf "$work"
}

# Whether a popup is on the screen: a window that bypasses the window manager (override
# redirect), as the file dialog's list of completions for a typed name does. While it is up it
# holds the keyboard, and a key pressed meanwhile goes to it, even once the dialog is gone.
popup_shown() {
    local id
    for id in $(xdotool search --onlyvisible --maxdepth 1 --name '' 2>/dev/null); do
        xwininfo -id "$id" 2>/dev/null | grep -q 'Override Redirect State: yes' && return 0
    done
    return 1
}
no_popup_shown() {
    ! popup_shown
}

# No window manager runs here: the road gives the keyboard to the window a user would be
# looking at, once no popup holds it. Once the X server has given the window the focus, the
# program hears of that before it hears of any key pressed afterwards.
focus() {
    wait_until no_popup_shown || fail "a popup stays on the screen"
    xdotool windowfocus --sync "$1"
    # The window manager's ping comes back once the program has handled all that came before
    # it, the focus among it: a key pressed earlier may reach a dialog that has not yet given
    # its line edit the keyboard, on a slow run (a sanitizer build on a busy machine).
    /usr/bin/python3 "$roads/window_ping.py" "$1" || fail "the program does not answer"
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
main_window_up() {
    main=$(find_main_window)
    [ -n "$main" ] && return 0
    kill -0 "$pid" 2>/dev/null || fail "the program ended before its window appeared"
    return 1
}
start_program() {
    "$@" &
    pid=$!
    main=""
    wait_until main_window_up || fail "the main window did not appear"
    say "program started (pid $pid, window $main)"
    xdotool mousemove 400 200
    focus "$main"
}

# start_program for a program started in another folder, as a file manager starts one in the
# folder of the file it opens.
#   start_program_in "$work/FOLDER" "$program" BRIEF.TXT
start_program_in() {
    local folder=$1
    shift
    # shellcheck disable=SC2016 # "$1" and "$@" are the inner shell's
    start_program bash -c 'cd "$1" && shift && exec "$@"' bash "$folder" "$@"
}

# The visible windows whose name matches `pattern`, one id a line, and how many they are.
visible_windows() {
    xdotool search --onlyvisible --name "$1" 2>/dev/null || true
}
count_windows() {
    visible_windows "$1" | grep -c . || true
}

# Waits until exactly `count` visible windows have a name matching `pattern`; prints their ids.
windows_are() {
    if [ -n "$pid" ] && ! kill -0 "$pid" 2>/dev/null; then
        fail "the program ended while waiting for $2 window(s) named '$1'"
    fi
    [ "$(count_windows "$1")" -eq "$2" ]
}
wait_windows() {
    local pattern=$1 count=$2
    wait_until windows_are "$pattern" "$count" ||
        fail "expected $count window(s) named '$pattern', found: $(count_windows "$pattern")"
    visible_windows "$pattern"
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

program_ended() {
    ! kill -0 "$pid" 2>/dev/null
}

# Alt+B in the main window must end the program, with exit code 0.
quit_program() {
    focus "$main"
    press alt+b
    expect_clean_end
}

# The program must end by itself after Alt+B, with exit code 0. What it wrote to
# $work/program.err, where a road keeps that, shows with a failure.
expect_clean_end() {
    wait_until program_ended || fail "the program is still running after Alt+B"
    local code=0
    wait "$pid" || code=$?
    pid=""
    if [ "$code" -ne 0 ]; then
        if [ -f "$work/program.err" ]; then cat "$work/program.err" >&2; fi
        fail "the program ended with exit code $code"
    fi
    say "program ended with exit code 0"
}

# Alt+S in the main window, Return in the save dialog (it takes the name the dialog proposes),
# then the key given on the question that comes (Return: the question's default button).
save_answering() {
    local dialog box
    focus "$main"
    press alt+s
    dialog=$(wait_windows '^Speichern' 1)
    say "save dialog is up"
    focus "$dialog"
    press Return
    box=$(wait_windows '^Warnung$' 1)
    say "the question is up"
    focus "$box"
    press "$1"
    wait_windows '^Warnung$' 0 >/dev/null
    say "the question is answered with $1"
}

# A desktop of the road's own, so that Qt takes the first xdg-open on PATH for a link: no
# Snap, browser or desktop session to try instead, the desktop portal off (Qt would ask it only
# inside Flatpak or Snap), and a runtime folder in $work.
own_desktop() {
    unset SNAP BROWSER DEFAULT_BROWSER KDE_FULL_SESSION GNOME_DESKTOP_SESSION_ID
    export XDG_CURRENT_DESKTOP=X-Generic QT_NO_XDG_DESKTOP_PORTAL=1
    mkdir -m 700 "$work/runtime"
    export XDG_RUNTIME_DIR="$work/runtime"
}

# A private session bus, ended with the road, with the program's accessibility on: the
# accessibility bus and its registry start on the bus when first asked. dbus-launch notes the bus
# of each display under $HOME: here, in the road's scratch folder.
accessibility_bus() {
    eval "$(HOME=$work dbus-launch --sh-syntax)"
    end_with_road "$DBUS_SESSION_BUS_PID"
    export QT_LINUX_ACCESSIBILITY_ALWAYS_ON=1 NO_AT_BRIDGE=0
}

# The stand-in opener of the tests, as xdg-open first on PATH: it notes each call in
# $opened. Sets $opened.
use_opener_stand_in() {
    mkdir "$work/bin"
    cp "$(dirname "${BASH_SOURCE[0]}")/../support/xdg-open-stand-in.sh" "$work/bin/xdg-open"
    chmod +x "$work/bin/xdg-open"
    opened="$work/bin/calls"
    export PATH="$work/bin:$PATH"
}

# Whether a stand-in opener started by the program still runs. The program starts each one
# before it goes on, so once the program has ended, no call it made can come after they have.
opener_running() {
    local cmdline arguments
    for cmdline in /proc/[0-9]*/cmdline; do
        mapfile -d '' arguments <"$cmdline" 2>/dev/null || continue
        [[ " ${arguments[*]} " == *" $work/bin/xdg-open "* ]] && return 0
    done
    return 1
}
openers_ended() {
    ! opener_running
}

# Waits until the program has called the opener at least once, and once it has ended (after
# the road's last step), until every opener it started has ended; then $opened must hold
# exactly the one call with $link.
expect_one_call() {
    local link=$1
    printf '1\n%s\n' "$link" >"$work/expected"
    wait_until openers_ended || fail "the opener still runs"
    if ! cmp -s "$opened" "$work/expected"; then
        say "expected:"; cat "$work/expected"
        say "got:"; cat "$opened" 2>/dev/null || true
        fail "the opener did not get exactly the one mail link"
    fi
    say "the opener got one argument: $link"
}

opener_called() {
    [ -f "$opened" ] && [ "$(wc -l <"$opened")" -ge 2 ]
}

# Waits until the clipboard, read as `target`, holds exactly the bytes of the file `expected`.
clipboard_holds() {
    xclip -selection clipboard -o -t "$1" >"$work/got" 2>/dev/null && cmp -s "$work/got" "$2"
}
expect_clipboard() {
    local target=$1 expected=$2
    if wait_until clipboard_holds "$target" "$expected"; then
        say "clipboard as $target holds $(basename "$expected") byte for byte"
        return 0
    fi
    say "expected:"; od -An -tx1 "$expected"
    say "got:"; od -An -tx1 "$work/got"
    fail "clipboard as $target differs from $(basename "$expected")"
}
