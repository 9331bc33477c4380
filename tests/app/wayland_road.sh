#!/usr/bin/env bash
# The main road on Wayland, as a user walks it from the keyboard: the program started with a DOS
# file under the Wayland compositor weston (Qt's Wayland platform, no X display for the program),
# Alt+D converts it, Alt+S saves it over itself, Alt+Z copies it to the Wayland clipboard, which
# wl-paste reads back as Windows-1252 and as UTF-8, and Alt+B ends the program with exit code 0.
# weston runs on its X11 backend inside the road's own X display: that backend gives it a seat
# with a keyboard, which its headless backend lacks, and without a seat Wayland has no clipboard.
# The keys go to weston's window on that display and reach the program through weston's seat;
# the client follows the program's windows over the accessibility bus.
# Usage: wayland_road.sh path/to/zeichwandel
set -euo pipefail

# shellcheck source=road_lib.sh
source "$(dirname "$0")/road_lib.sh"
road_begin "$0" "$1"

own_desktop
export WAYLAND_DISPLAY=zeichwandel-road
accessibility_bus

# The option spellings both Debian 12's weston 10 and Debian 13's weston 14 take.
weston --backend=x11-backend.so --use-pixman --width=1280 --height=800 --socket="$WAYLAND_DISPLAY" \
    --no-config --idle-time=0 --log="$work/weston.log" &
weston_pid=$!
end_with_road "$weston_pid"
compositor=""
weston_up() {
    kill -0 "$weston_pid" 2>/dev/null || { cat "$work/weston.log"; fail "weston ended at start"; }
    [ -S "$XDG_RUNTIME_DIR/$WAYLAND_DISPLAY" ] || return 1
    compositor=$(xdotool search --class '^Weston Compositor$' 2>/dev/null | head -n 1 || true)
    [ -n "$compositor" ]
}
wait_until weston_up || fail "weston's window did not appear"
xdotool windowfocus --sync "$compositor"
say "weston is up (pid $weston_pid, its window $compositor has the keyboard)"

# "Grüße aus Bonn" with the DOS bytes of ü and ß, and the same text with the Windows ones.
printf 'Gr\201\341e aus Bonn\r\n' >"$work/BRIEF.TXT"
printf 'Gr\374\337e aus Bonn\r\n' >"$work/expected"
printf 'Gr\303\274\303\237e aus Bonn\r\n' >"$work/expected.utf8"

env -u DISPLAY QT_QPA_PLATFORM=wayland "$program" "$work/BRIEF.TXT" 2>"$work/program.err" &
pid=$!
say "program started on Wayland (pid $pid)"

/usr/bin/python3 "$roads/wayland_client.py" "$work/BRIEF.TXT" "$work/expected" \
    "$work/expected.utf8" || { cat "$work/program.err"; fail "the road on Wayland broke off"; }

# The client pressed Alt+B: the program must end by itself, with exit code 0.
expect_clean_end
say "wayland road passed"
