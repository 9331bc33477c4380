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
mkdir "$work/bin"
cp "$(dirname "$0")/../support/xdg-open-stand-in.sh" "$work/bin/xdg-open"
chmod +x "$work/bin/xdg-open"
opened="$work/bin/calls"
printf '1\n%s\n' "$link" >"$work/expected"

# Qt asks the desktop portal only inside Flatpak or Snap, and otherwise takes the first
# xdg-open on PATH; leave it no session bus and no desktop of its own to try instead.
export PATH="$work/bin:$PATH"
unset DBUS_SESSION_BUS_ADDRESS SNAP BROWSER DEFAULT_BROWSER KDE_FULL_SESSION GNOME_DESKTOP_SESSION_ID
export XDG_CURRENT_DESKTOP=X-Generic QT_NO_XDG_DESKTOP_PORTAL=1
mkdir -m 700 "$work/runtime"
export XDG_RUNTIME_DIR="$work/runtime"

start_program "$program"
sleep 0.5

say "click the author's name at ($name_x, $name_y) in the client area"
xdotool mousemove --window "$main" "$name_x" "$name_y"
sleep 0.3
xdotool click 1

for _ in $(seq 50); do
    [ -f "$opened" ] && [ "$(wc -l <"$opened")" -ge 2 ] && break
    sleep 0.2
done
[ -s "$opened" ] || fail "the opener was not called"
# Time for a second, unwanted call to show up.
sleep 1
if ! cmp -s "$opened" "$work/expected"; then
    say "expected:"; cat "$work/expected"
    say "got:"; cat "$opened"
    fail "the opener did not get exactly the one mail link"
fi
say "the opener got one argument: $link"

kill -0 "$pid" 2>/dev/null || fail "the program ended after the click"
windows=$(xdotool search --onlyvisible --name '^Zeichwandel$' | wc -l)
[ "$windows" -eq 1 ] || fail "$windows windows named Zeichwandel (an error box?)"

quit_program
say "link road passed"
