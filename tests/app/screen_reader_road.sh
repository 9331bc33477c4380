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
mkdir "$work/bin"
cp "$(dirname "$0")/../support/xdg-open-stand-in.sh" "$work/bin/xdg-open"
chmod +x "$work/bin/xdg-open"
opened="$work/bin/calls"
printf '1\n%s\n' "$link" >"$work/expected"
export PATH="$work/bin:$PATH"
unset SNAP BROWSER DEFAULT_BROWSER KDE_FULL_SESSION GNOME_DESKTOP_SESSION_ID
export XDG_CURRENT_DESKTOP=X-Generic QT_NO_XDG_DESKTOP_PORTAL=1
mkdir -m 700 "$work/runtime"
export XDG_RUNTIME_DIR="$work/runtime"

# A private session bus; the accessibility bus and its registry start on it when first asked.
eval "$(dbus-launch --sh-syntax)"
bus_pid=$DBUS_SESSION_BUS_PID
trap 'kill "$bus_pid" 2>/dev/null || true; road_cleanup' EXIT
export QT_LINUX_ACCESSIBILITY_ALWAYS_ON=1 NO_AT_BRIDGE=0

# A DOS text for the conversion: "Grüße" with the DOS bytes of ü and ß.
printf 'Gr\201\341e aus Bonn\r\n' >"$work/BRIEF.TXT"
start_program "$program" "$work/BRIEF.TXT"
sleep 1

/usr/bin/python3 "$(dirname "$0")/screen_reader_client.py" "$main" ||
    fail "the screen reader did not get what it needs"

for _ in $(seq 50); do
    [ -f "$opened" ] && [ "$(wc -l <"$opened")" -ge 2 ] && break
    sleep 0.2
done
[ -s "$opened" ] || fail "pressing the link did not call the opener"
sleep 1
if ! cmp -s "$opened" "$work/expected"; then
    say "expected:"; cat "$work/expected"
    say "got:"; cat "$opened"
    fail "the opener did not get exactly the one mail link"
fi
say "the opener got one argument: $link"

quit_program
say "screen reader road passed"
