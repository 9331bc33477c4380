"""Waits until the program's main thread is back in an event loop, as a window manager's ping
finds out: sends _NET_WM_PING to the window, waits for the answer on the root window, and does
so twice in turn. The program answers a ping only from its event loop, after the input that came
before it, so the second answer comes once the command that input started has returned or shows
a window of its own (an error box, a dialog). Ends with 1 when no answer comes within the time
limit.

The input to wait for may be given too, a click at a place in the window or a key with its
modifiers; it is sent on the same connection as the pings, so the X server hands it to the
program before them.

Usage: window_ping.py WINDOW_ID [click X Y | key ctrl+z]
"""

import select
import sys
import time

from Xlib import X, XK, display
from Xlib.ext import xtest
from Xlib.protocol import event

# Bounds the wait on a program that never answers again; a live one answers in milliseconds.
TIME_LIMIT_SECONDS = 60


def ping(connection, window, root, serial):
    protocols = connection.intern_atom("WM_PROTOCOLS")
    ping_atom = connection.intern_atom("_NET_WM_PING")
    message = event.ClientMessage(
        window=window,
        client_type=protocols,
        data=(32, [ping_atom, serial, window.id, 0, 0]),
    )
    window.send_event(message, event_mask=0)
    connection.flush()
    deadline = time.monotonic() + TIME_LIMIT_SECONDS
    while True:
        while connection.pending_events():
            answer = connection.next_event()
            if (
                answer.type == X.ClientMessage
                and answer.window == root
                and answer.data[1][0] == ping_atom
                and answer.data[1][1] == serial
            ):
                return True
        left = deadline - time.monotonic()
        if left <= 0:
            return False
        select.select([connection.fileno()], [], [], left)


MODIFIERS = {"ctrl": "Control_L", "alt": "Alt_L", "shift": "Shift_L"}


def click(connection, window, root, x, y):
    # From the window's corner to the screen's.
    place = root.translate_coords(window, x, y)
    xtest.fake_input(connection, X.MotionNotify, x=place.x, y=place.y)
    xtest.fake_input(connection, X.ButtonPress, 1)
    xtest.fake_input(connection, X.ButtonRelease, 1)


def key(connection, combination):
    names = combination.split("+")
    codes = []
    for name in names:
        code = connection.keysym_to_keycode(XK.string_to_keysym(MODIFIERS.get(name, name)))
        if code == 0:
            raise SystemExit(f"no key {name}")
        codes.append(code)
    for code in codes:
        xtest.fake_input(connection, X.KeyPress, code)
    for code in reversed(codes):
        xtest.fake_input(connection, X.KeyRelease, code)


def main():
    window_id = int(sys.argv[1], 0)
    count = 2
    connection = display.Display()
    root = connection.screen().root
    # Qt sends its answer to the root window for those who watch its structure.
    root.change_attributes(event_mask=X.StructureNotifyMask)
    window = connection.create_resource_object("window", window_id)
    if len(sys.argv) > 2 and sys.argv[2] == "click":
        click(connection, window, root, int(sys.argv[3]), int(sys.argv[4]))
    elif len(sys.argv) > 2 and sys.argv[2] == "key":
        key(connection, sys.argv[3])
    for serial in range(1, count + 1):
        if not ping(connection, window, root, serial):
            print(f"no answer to ping {serial} within {TIME_LIMIT_SECONDS} s", file=sys.stderr)
            return 1
    return 0


if __name__ == "__main__":
    sys.exit(main())
