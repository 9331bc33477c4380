#!/usr/bin/env bash
# The program as a screen reader meets it, over the accessibility bus (AT-SPI) of a session of
# its own: the client reads the text pane, hears typing, Backspace, Delete and a conversion as
# text changes that keep its copy of the text equal to the pane's, finds the mail link and
# presses it, and the desktop's opener (the tests' stand-in) gets the mail link once.
# Usage: screen_reader_road.sh path/to/zeichwandel
set -euo pipefail

# shellcheck source=road_lib.sh
source "$(dirname "$0")/road_lib.sh"
road_begin "$0" "$1"

link='mailto:zeichwandel@example.org'
use_opener_stand_in
unset SNAP BROWSER DEFAULT_BROWSER KDE_FULL_SESSION GNOME_DESKTOP_SESSION_ID
export XDG_CURRENT_DESKTOP=X-Generic QT_NO_XDG_DESKTOP_PORTAL=1
mkdir -m 700 "$work/runtime"
export XDG_RUNTIME_DIR="$work/runtime"

# A private session bus; the accessibility bus and its registry start on it when first asked.
# dbus-launch notes the bus of each display under $HOME: here, in the road's scratch folder.
eval "$(HOME=$work dbus-launch --sh-syntax)"
bus_pid=$DBUS_SESSION_BUS_PID
trap 'kill "$bus_pid" 2>/dev/null || true; road_cleanup' EXIT
export QT_LINUX_ACCESSIBILITY_ALWAYS_ON=1 NO_AT_BRIDGE=0

# A DOS text for the conversion: "Grüße" with the DOS bytes of ü and ß.
printf 'Gr\201\341e aus Bonn\r\n' >"$work/BRIEF.TXT"
start_program "$program" "$work/BRIEF.TXT"

# The client waits for the program on the accessibility bus, and for each step's changes.
/usr/bin/python3 "$(dirname "$0")/screen_reader_client.py" "$main" ||
    fail "the screen reader did not get what it needs"

wait_until opener_called || fail "pressing the link did not call the opener"
quit_program
expect_one_call "$link"
say "screen reader road passed"
