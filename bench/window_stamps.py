#!/usr/bin/python3
"""The built program's window measured from outside, as a user sees it: an X client that sends
a click or a key through XTEST, stamps the moment it sent it, and stamps the first damage the X
server reports in the text pane after it (DAMAGE), under a private Xvfb. Nothing in the program
is asked or timed from inside; what is measured is input in, pixels changed.

  window_stamps.py PROGRAM [MiB ...]   German DOS texts of these sizes (256 unless given);
                                       with ZW_BENCH_QUICK set, 1 MiB and one round

Each size: the program started with the text on its command line; then, in rounds, the
conversion buttons clicked in turn ("DOS => Windows", then "Windows => DOS", so that every
click changes the text) and keys in the pane (a letter typed, Backspace, Ctrl+End, Ctrl+Home).
A click is timed from its release (the button acts on it; the press only moves the focus), a
key from its press. The figures are min-median-max over the rounds of the time from the input
to the first damage in the pane and to the last damage anywhere in the window of that burst
(the window quiet for QUIET seconds after it). Ends with 1 when the window or a damage in the pane never came.
"""

import os
import re
import select
import subprocess
import sys
import tempfile
import time

from Xlib import X, XK, display
from Xlib.ext import damage

QUICK = os.environ.get("ZW_BENCH_QUICK", "") not in ("", "0")
ROUNDS = 1 if QUICK else 5
QUIET = 0.3  # seconds without damage: the input's work has been shown
BOUND = 120.0  # seconds: only ends a hang
FORM = os.path.join(os.path.dirname(os.path.abspath(__file__)), "..", "resources", "forms",
                    "DosToWin.form")
DOS_LETTERS = b"\x84\x94\x81\xe1\x8e\x99\x9a"


def form_rectangles():
    """The pane's and the buttons' rectangles in client pixels, from the window's form."""
    text = open(FORM, encoding="utf-8").read()
    found = {}
    for name in ("Memo1", "AsciiAnsiBtn", "AnsiAsciiBtn"):
        block = re.search(name + r"\s*:\s*\w+\s*\{(.*?)\}", text, re.S).group(1)
        found[name] = tuple(int(re.search(key + r"\s*=\s*(-?\d+)", block).group(1))
                            for key in ("Left", "Top", "Width", "Height"))
    return found


def german_dos_text(path, size):
    """Lines of 32 to 52 lower-case letters and spaces, about 3 % DOS umlauts, CR LF."""
    state = 0x9E3779B9

    def below(bound):
        nonlocal state
        state = (state * 1103515245 + 12345) & 0x7FFFFFFF
        return (state >> 8) % bound

    block = bytearray()
    while len(block) < (1 << 20):
        for _ in range(32 + below(21)):
            roll = below(1000)
            block += (DOS_LETTERS[below(7)] if roll < 31 else 32 if roll < 170 else
                      97 + below(26)).to_bytes(1, "little")
        block += b"\r\n"
    with open(path, "wb") as out:
        written = 0
        while written < size:
            piece = bytes(block[:min(len(block), size - written)])
            out.write(piece)
            written += len(piece)


class Xvfb:
    def __init__(self):
        read, write = os.pipe()
        self.process = subprocess.Popen(
            ["Xvfb", "-displayfd", str(write), "-screen", "0", "1280x800x24", "-dpi", "96",
             "-nolisten", "tcp"], pass_fds=(write,), stdout=subprocess.DEVNULL,
            stderr=subprocess.DEVNULL)
        os.close(write)
        number = b""
        while not number.endswith(b"\n"):
            got = os.read(read, 16)
            if not got:
                break
            number += got
        os.close(read)
        self.name = ":" + number.decode().strip()

    def close(self):
        self.process.terminate()
        self.process.wait()


class Window:
    """The program's top-level window on the display, with its damage reported."""

    def __init__(self, x, pid):
        self.x = x
        self.window = None
        until = time.monotonic() + BOUND
        pid_atom = x.intern_atom("_NET_WM_PID")
        while self.window is None and time.monotonic() < until:
            for child in x.screen().root.query_tree().children:
                prop = child.get_full_property(pid_atom, X.AnyPropertyType)
                attributes = child.get_attributes()
                if prop and prop.value[0] == pid and attributes.map_state == X.IsViewable:
                    self.window = child
            if self.window is None:
                time.sleep(0.05)
        if self.window is None:
            raise SystemExit("window_stamps: the program's window never showed")
        # The extension answers a client only once it has said which version it speaks.
        x.damage_query_version()
        self.window.damage_create(damage.DamageReportRawRectangles)
        x.sync()

    def damages(self, until):
        """(time, rectangle) of each damage reported before `until`, as they come."""
        while True:
            while self.x.pending_events():
                event = self.x.next_event()
                if event.__class__.__name__ == "DamageNotify":
                    area = event.area
                    yield time.monotonic(), (area.x, area.y, area.width, area.height)
            left = until - time.monotonic()
            if left <= 0:
                return
            select.select([self.x.fileno()], [], [], left)

    def quiet(self, seconds=QUIET):
        """Waits until no damage came for `seconds`; returns the last damage's time, if any."""
        last = None
        bound = time.monotonic() + BOUND
        while time.monotonic() < bound:
            got = None
            for got, _ in self.damages(time.monotonic() + seconds):
                last = got
                break
            if got is None:
                return last
        raise SystemExit("window_stamps: the window never came to rest")


def inside(rectangle, area):
    x, y, width, height = rectangle
    ax, ay, aw, ah = area
    return ax < x + width and x < ax + aw and ay < y + height and y < ay + ah


class Stamps:
    def __init__(self, window, pane):
        self.window = window
        self.pane = pane
        self.x = window.x

    def key(self, name, modifiers=()):
        return self.x.keysym_to_keycode(XK.string_to_keysym(name)), [
            self.x.keysym_to_keycode(XK.string_to_keysym(m)) for m in modifiers]

    def timed(self, send, then=None):
        """Sends the input, stamps it, and returns the seconds to the first damage in the pane
        and to the last one of its burst."""
        self.window.quiet()
        start = time.monotonic()
        send()
        self.x.sync()
        first = None
        last = None
        for stamp, rectangle in self.window.damages(start + BOUND):
            if inside(self.pane, rectangle):
                first = stamp
                break
        if then:
            then()
            self.x.sync()
        if first is None:
            raise SystemExit("window_stamps: no damage in the pane after the input")
        last = self.window.quiet() or first
        return first - start, max(last, first) - start

    def press_key(self, name, modifiers=()):
        code, held = self.key(name, modifiers)
        for m in held:
            self.x.xtest_fake_input(X.KeyPress, m)
        self.x.xtest_fake_input(X.KeyPress, code)

    def release_key(self, name, modifiers=()):
        code, held = self.key(name, modifiers)
        self.x.xtest_fake_input(X.KeyRelease, code)
        for m in reversed(held):
            self.x.xtest_fake_input(X.KeyRelease, m)

    def click(self, rectangle, timed=True):
        """A click in the middle of `rectangle`: pressed and shown, then timed from its
        release."""
        left, top, width, height = rectangle
        origin = self.window.window.translate_coords(self.x.screen().root, 0, 0)
        self.x.xtest_fake_input(X.MotionNotify, x=-origin.x + left + width // 2,
                                y=-origin.y + top + height // 2)
        self.x.xtest_fake_input(X.ButtonPress, 1)
        self.x.sync()
        if not timed:
            self.x.xtest_fake_input(X.ButtonRelease, 1)
            self.x.sync()
            self.window.quiet()
            return None
        return self.timed(lambda: self.x.xtest_fake_input(X.ButtonRelease, 1))

    def typed(self, name, modifiers=()):
        return self.timed(lambda: self.press_key(name, modifiers),
                          lambda: self.release_key(name, modifiers))


def spread(values):
    values = sorted(values)
    return "%.1f–%.1f–%.1f ms" % (values[0] * 1e3, values[len(values) // 2] * 1e3,
                                  values[-1] * 1e3)


def measure(program, mib, screen):
    rectangles = form_rectangles()
    pane = rectangles["Memo1"]
    with tempfile.TemporaryDirectory() as folder:
        path = os.path.join(folder, "text.txt")
        german_dos_text(path, mib << 20)
        environment = dict(os.environ, DISPLAY=screen, QT_QPA_PLATFORM="xcb",
                           XDG_RUNTIME_DIR=folder)
        started = time.monotonic()
        child = subprocess.Popen([program, path], env=environment, stdout=subprocess.DEVNULL,
                                 stderr=subprocess.DEVNULL)
        try:
            x = display.Display(screen)
            window = Window(x, child.pid)
            window.quiet()
            shown = time.monotonic() - started
            stamps = Stamps(window, pane)
            # The pane gets the keyboard from a click into it.
            stamps.click((pane[0] + 40, pane[1] + 40, 1, 1), timed=False)
            rows = {}
            order = [("\"DOS => Windows\" click", lambda: stamps.click(
                          rectangles["AsciiAnsiBtn"])),
                     ("\"Windows => DOS\" click", lambda: stamps.click(
                          rectangles["AnsiAsciiBtn"])),
                     ("click into the pane (untimed), then a letter typed", lambda: (
                         stamps.click((pane[0] + 60, pane[1] + 60, 1, 1), timed=False),
                         stamps.typed("y"))[1]),
                     ("letter typed", lambda: stamps.typed("x")),
                     ("Backspace", lambda: stamps.typed("BackSpace")),
                     ("Ctrl+End", lambda: stamps.typed("End", ("Control_L",))),
                     ("Ctrl+Home", lambda: stamps.typed("Home", ("Control_L",)))]
            for _ in range(ROUNDS):
                for name, action in order:
                    rows.setdefault(name, []).append(action())
            x.close()
        finally:
            child.terminate()
            child.wait()
    print("%d MiB of German DOS text (3 %% umlauts) loaded from the command line: the window at "
          "rest %.2f s after the start; %d rounds, min–median–max\n" % (mib, shown, ROUNDS))
    print("| input | to the first damage in the pane | to the last damage of its burst |")
    print("|---|---:|---:|")
    for name, _ in order:
        firsts = [first for first, _ in rows[name]]
        lasts = [last for _, last in rows[name]]
        print("| %s | %s | %s |" % (name, spread(firsts), spread(lasts)))
    print()
    sys.stdout.flush()


def main():
    if len(sys.argv) < 2:
        raise SystemExit(__doc__)
    program = sys.argv[1]
    sizes = [int(a) for a in sys.argv[2:]] or [1 if QUICK else 256]
    server = Xvfb()
    try:
        print("The window from outside: input sent through XTEST, the damage seen through "
              "DAMAGE, on a private Xvfb (%s). A burst ends where the pane was quiet for "
              "%.0f ms.\n" % (server.name, QUIET * 1e3))
        for mib in sizes:
            measure(program, mib, server.name)
    finally:
        server.close()


if __name__ == "__main__":
    main()
