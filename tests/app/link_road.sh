#!/usr/bin/env bash
# The author's name in the credits, as a user meets it: one click on it hands the mail link to
# the desktop's opener, as exactly one argument and unchanged, and the program carries on until
# Alt+B ends it. A stand-in xdg-open, first on PATH, records what it was given.
# Usage: link_road.sh path/to/zeichwandel
set -euo pipefail

# shellcheck source=road_lib.sh
source "$(dirname "$0")/road_lib.sh"
road_begin "$0" "$1"

link='mailto:zeichwandel@example.org'
# Url1's centre in the window's client area: left 304 + 69/2, top 320 + 14/2.
name_x=338
name_y=327

# The tests' shared stand-in appends, per call, the number of its arguments and then each on a
# line of its own to "calls" next to itself.
use_opener_stand_in

# Qt takes the first xdg-open on PATH; leave it no session bus either to try instead.
own_desktop
unset DBUS_SESSION_BUS_ADDRESS

start_program "$program"

# The program takes the pointer's move before the click, in the order they happen.
say "click the author's name at ($name_x, $name_y) in the client area"
xdotool mousemove --window "$main" "$name_x" "$name_y"
xdotool click 1

wait_until opener_called || fail "the opener was not called"
kill -0 "$pid" 2>/dev/null || fail "the program ended after the click"
windows=$(count_windows '^Zeichwandel$')
[ "$windows" -eq 1 ] || fail "$windows windows named Zeichwandel (an error box?)"

# Alt+B comes after the click: once the program has ended, every call the click made has been
# started, and is noted when its opener has ended.
quit_program
expect_one_call "$link"
say "link road passed"
