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
own_desktop
accessibility_bus

# A DOS text for the conversion: "Grüße" with the DOS bytes of ü and ß.
printf 'Gr\201\341e aus Bonn\r\n' >"$work/BRIEF.TXT"
start_program "$program" "$work/BRIEF.TXT"

# The client waits for the program on the accessibility bus, and for each step's changes.
/usr/bin/python3 "$roads/screen_reader_client.py" "$main" ||
    fail "the screen reader did not get what it needs"

wait_until opener_called || fail "pressing the link did not call the opener"
quit_program
expect_one_call "$link"
say "screen reader road passed"
