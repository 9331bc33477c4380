#!/usr/bin/env bash
# Memory running out, on the running program: for each command (convert, paste 32 MiB, load,
# open dialog, save dialog, undo, redo) and each margin of address space left (0, 1, 4, 16, 64
# and 256 MiB above what the program holds, set with prlimit --as), the command either takes
# effect or the error box comes up (saying that memory ran out), and the text is as it was. The
# program never ends. Every wait is for a condition: a window, the clipboard, or the program's
# answer to a window manager's ping (window_ping.py), which it gives only from its event loop.
# Usage: memory_road.sh path/to/zeichwandel
set -euo pipefail

# shellcheck source=road_lib.sh
source "$(dirname "$0")/road_lib.sh"
road_begin "$0" "$1"

# AddressSanitizer maps its own memory its own way and ends the program where a mapping fails,
# by design: a limit on the address space says nothing about such a build.
if grep -q __asan_init "$program"; then
    say "memory road skipped: the program is built with AddressSanitizer"
    exit 0
fi

margins_mib=(0 1 4 16 64 256)
commands=(convert paste load open_dialog save_dialog undo redo)
cp1252='text/plain;charset=windows-1252'

# The texts, large enough that converting, loading and pasting need memory of their own: the
# DOS text the program starts with, the same converted, the file a load brings, the paste.
dos_line=$'Gr\x81\xe1e aus M\x81nchen \x84\x94\x81\xe1\x8e\x99\x9a\r'
# yes ends on the broken pipe, which is no failure here.
lines() { (yes "$1" || true) | head -n "$2"; }
lines "$dos_line" 300000 >"$work/dos.txt"
LC_ALL=C tr '\201\341\204\224\216\231\232' '\374\337\344\366\304\326\334' \
    <"$work/dos.txt" >"$work/windows.txt"
lines $'Geladene Zeile\r' 600000 >"$work/loaded.txt"
# 32 MiB.
lines $'Zeile aus der Zwischenablage\r' 1118481 | head -c $((32 << 20)) >"$work/pasted.txt"
cp "$work/dos.txt" "$work/brief.txt"

# The program is back in an event loop: done with what came before, or showing a window.
settled() {
    /usr/bin/python3 "$roads/window_ping.py" "$main" || fail "the program does not answer"
}

# A click on a button (its middle in the window, from the form: 96 dpi, no scaling), then
# settled. The click goes on the pings' own connection, so it reaches the program before them.
click_button() {
    local x y
    case $1 in
    convert) x=134 y=321 ;;
    paste) x=188 y=364 ;;
    copy) x=424 y=364 ;;
    esac
    /usr/bin/python3 "$roads/window_ping.py" "$main" click "$x" "$y" ||
        fail "the program does not answer"
}

# A key, then settled.
key_settled() {
    /usr/bin/python3 "$roads/window_ping.py" "$main" key "$1" || fail "the program does not answer"
}

alive() {
    local state
    state=$(awk '{print $3}' "/proc/$pid/stat" 2>/dev/null || echo gone)
    [ "$state" != Z ] && [ "$state" != gone ]
}

give_keyboard() {
    xdotool windowfocus --sync "$1"
    settled
}

key() {
    xdotool key --clearmodifiers "$1"
}

# The ids of the visible windows named like `pattern`, the main window left out.
windows_named() {
    xdotool search --onlyvisible --name "$1" 2>/dev/null | grep -vx "$main" || true
}

error_box() {
    windows_named '^Zeichwandel$'
}

# Waits until a window named like `pattern` or an error box is up; prints "box" or "window".
window_or_box_up() {
    alive || fail "the program ended"
    if [ -n "$(error_box)" ]; then
        echo box
        return 0
    fi
    if [ -n "$(windows_named "$1")" ]; then
        echo window
        return 0
    fi
    return 1
}
await_window_or_box() {
    wait_until window_or_box_up "$1" || fail "neither a window '$1' nor an error box came up"
}

await_gone() {
    wait_until no_window_named "$1" || fail "the window '$1' stays up"
}
no_window_named() {
    [ -z "$(windows_named "$1")" ]
}

limit_margin() {
    local kib
    kib=$(awk '/^VmSize:/ {print $2}' "/proc/$pid/status")
    prlimit --pid "$pid" --as="$(((kib + $1 * 1024) * 1024)):"
}

lift_limit() {
    prlimit --pid "$pid" --as=unlimited:
}

# Enter closes the error box. What it says is the unit tests' part (DosToWinOutOfMemory_test),
# which read it from the box itself.
close_box() {
    give_keyboard "$(error_box | head -n 1)"
    key Return
    await_gone '^Zeichwandel$'
    give_keyboard "$main"
}

# The pane holds exactly the bytes of the file given: copied with the copy button, then read.
# Every text the road expects has bytes, so an empty read is the clipboard not handed over yet
# (the pane's ownership and the reader's request cross in the X server now and then): the copy
# and the read are made again until they bring something, which is then compared.
expect_text() {
    wait_until copied_something || true
    cmp -s "$work/got" "$1" || fail "the text is not $(basename "$1") ($(wc -c <"$work/got") bytes)"
}
copied_something() {
    click_button copy
    xclip -selection clipboard -o -t "$cp1252" >"$work/got" 2>/dev/null || true
    [ -s "$work/got" ]
}

# Offers the paste on the clipboard from a program of its own, until the pane takes it.
offer_paste() {
    xclip -quiet -selection clipboard -t "$cp1252" -i "$work/pasted.txt" >/dev/null 2>&1 &
    offerer=$!
    wait_until paste_offered || fail "the clipboard does not offer the paste"
}
paste_offered() {
    xclip -selection clipboard -o -t TARGETS 2>/dev/null | grep -qx "$cp1252"
}

end_offer() {
    if [ -n "${offerer:-}" ]; then
        kill "$offerer" 2>/dev/null || true
        wait "$offerer" 2>/dev/null || true
        offerer=""
    fi
}

# Loads the other text through the open dialog, with memory to spare: a step whose undo and redo
# move a whole text.
load_without_limit() {
    cp "$work/loaded.txt" "$work/brief.txt"
    key alt+l
    [ "$(await_window_or_box '^Öffnen')" = window ] || fail "no open dialog without a limit"
    give_keyboard "$(windows_named '^Öffnen')"
    key Return
    await_gone '^Öffnen'
    give_keyboard "$main"
}

# One command at one margin. Sets $outcome to "done" or "box" and leaves the program with the
# DOS text and the keyboard, with no window but its own.
run() {
    local command=$1 margin=$2 effect=$work/dos.txt seen
    case $command in
    convert) effect=$work/windows.txt ;;
    paste)
        offer_paste
        effect=$work/pasted.txt
        ;;
    load)
        cp "$work/loaded.txt" "$work/brief.txt"
        effect=$work/loaded.txt
        key alt+l
        [ "$(await_window_or_box '^Öffnen')" = window ] || fail "no open dialog without a limit"
        give_keyboard "$(windows_named '^Öffnen')"
        ;;
    undo)
        load_without_limit
        effect=$work/dos.txt
        ;;
    redo)
        load_without_limit
        key_settled ctrl+z
        effect=$work/loaded.txt
        ;;
    esac

    limit_margin "$margin"
    case $command in
    convert) click_button convert ;;
    paste) click_button paste ;;
    load) key_settled Return ;;
    open_dialog) key alt+l ;;
    save_dialog) key alt+s ;;
    undo) key_settled ctrl+z ;;
    redo) key_settled ctrl+y ;;
    esac
    case $command in
    open_dialog) seen=$(await_window_or_box '^Öffnen') ;;
    save_dialog) seen=$(await_window_or_box '^Speichern') ;;
    *)
        seen=window
        [ -n "$(error_box)" ] && seen=box
        ;;
    esac
    lift_limit
    alive || fail "$command with $margin MiB left ended the program"

    if [ "$seen" = box ]; then
        outcome=box
        close_box
    else
        outcome="done"
    fi
    # A dialog still up (the open dialog of a load that did not go through, or the dialog the
    # command opened) is cancelled.
    local dialog pattern
    for pattern in '^Öffnen' '^Speichern'; do
        dialog=$(windows_named "$pattern" | head -n 1)
        if [ -n "$dialog" ]; then
            give_keyboard "$dialog"
            key Escape
            await_gone "$pattern"
        fi
    done
    give_keyboard "$main"
    end_offer

    case $command in
    open_dialog | save_dialog) expect_text "$work/dos.txt" ;;
    undo) if [ "$outcome" = "done" ]; then expect_text "$work/dos.txt"; else expect_text "$work/loaded.txt"; fi ;;
    *) if [ "$outcome" = "done" ]; then expect_text "$effect"; else expect_text "$work/dos.txt"; fi ;;
    esac
    # Back to the DOS text for the next round.
    case $command in
    convert | paste | load | redo) if [ "$outcome" = "done" ]; then key_settled ctrl+z; fi ;;
    undo) if [ "$outcome" = "box" ]; then key_settled ctrl+z; fi ;;
    esac
}

start_program "$program" "$work/brief.txt"
# The file named on the command line is loaded once the window is on the screen.
copied_text_is() {
    click_button copy
    xclip -selection clipboard -o -t "$cp1252" >"$work/got" 2>/dev/null || true
    cmp -s "$work/got" "$1"
}
wait_until copied_text_is "$work/dos.txt" || true
expect_text "$work/dos.txt"

declare -A table
boxes=0
for command in "${commands[@]}"; do
    for margin in "${margins_mib[@]}"; do
        run "$command" "$margin"
        table[$command,$margin]=$outcome
        [ "$outcome" = box ] && boxes=$((boxes + 1))
        say "$command with $margin MiB left: $outcome"
    done
done
expect_text "$work/dos.txt"

say ""
printf '%-12s' "MiB left"
printf '%7s' "${margins_mib[@]}"
printf '\n'
for command in "${commands[@]}"; do
    printf '%-12s' "$command"
    for margin in "${margins_mib[@]}"; do
        printf '%7s' "${table[$command,$margin]}"
    done
    printf '\n'
done
say "done: the command took effect; box: the error box came up and the text is unchanged"

# The road shows the box at all: the smallest margins leave too little for some commands.
[ "$boxes" -gt 0 ] || fail "no command ran out of memory; the margins test nothing"
quit_program
say "memory road passed: no crash in ${#commands[@]} commands x ${#margins_mib[@]} margins"
