"""Waits until the program's main thread is back in an event loop, as a window manager's ping
finds out: sends _NET_WM_PING to the window, waits for the answer on the root window, and does
so `count` times in turn. The program answers a ping only from its event loop, after the input
that came before it, so the second answer comes once the command that input started has
returned or shows a window of its own (an error box, a dialog). Ends with 1 when no answer
comes within the time limit.

Usage: window_ping.py WINDOW_ID [COUNT]
"""

import select
import sys
import time

from Xlib import X, display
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


def main():
    window_id = int(sys.argv[1], 0)
    count = int(sys.argv[2]) if len(sys.argv) > 2 else 2
    connection = display.Display()
    root = connection.screen().root
    # Qt sends its answer to the root window for those who watch its structure.
    root.change_attributes(event_mask=X.StructureNotifyMask)
    window = connection.create_resource_object("window", window_id)
    for serial in range(1, count + 1):
        if not ping(connection, window, root, serial):
            print(f"no answer to ping {serial} within {TIME_LIMIT_SECONDS} s", file=sys.stderr)
            return 1
    return 0


if __name__ == "__main__":
    sys.exit(main())
