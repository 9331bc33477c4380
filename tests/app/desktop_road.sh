#!/usr/bin/env bash
# Started from its installed menu entry, as a desktop starts it without a file, the program's
# window carries the WM_CLASS class the entry names in StartupWMClass, so a dock or task bar ties
# the window to the entry and its icon. Alt+B ends it.
# Usage: desktop_road.sh path/to/zeichwandel (in the build folder)
set -euo pipefail

# shellcheck source=road_lib.sh
source "$(dirname "$0")/road_lib.sh"
road_begin "$0" "$1"

cmake --install "$(dirname "$program")" --prefix "$work/usr" >"$work/install.log" 2>&1 ||
    { cat "$work/install.log"; fail "cmake --install did not succeed"; }
desktop=$work/usr/share/applications/org.example.Zeichwandel.desktop
entry() { sed -n "s/^$1=//p" "$desktop"; }
wm_class=$(entry StartupWMClass)
[ -n "$wm_class" ] || fail "the menu entry has no StartupWMClass"

# A menu start hands over no file, so the entry's %f expands to nothing; the program is found
# on PATH by the name the entry gives.
read -r -a exec_line <<<"$(entry Exec)"
command=()
for word in "${exec_line[@]}"; do [ "$word" = %f ] || command+=("$word"); done
say "menu entry starts: ${command[*]}"
PATH="$work/usr/bin:$PATH" start_program "${command[@]}"

# xprop prints: WM_CLASS(STRING) = "instance", "class"
shown=$(xprop -id "$main" WM_CLASS)
say "window: $shown"
class=$(sed -n 's/^WM_CLASS(STRING) = "[^"]*", "\([^"]*\)"$/\1/p' <<<"$shown")
[ "$class" = "$wm_class" ] || fail "the window's WM_CLASS class is '$class', the entry says '$wm_class'"

quit_program
say "the window belongs to its menu entry"
