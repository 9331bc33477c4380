"""A user's road through the program on Wayland, from the keyboard: the keys reach the program
through the compositor's seat, and what the program shows (which window is active, what the pane
holds) is read from the accessibility bus, since on Wayland no other program can look at its
windows. The loaded DOS text is converted with Alt+D, saved over its file with Alt+S (Enter takes
the proposed name, Enter answers the overwrite question with "Ja"), copied with Alt+Z and read
back from the Wayland clipboard with wl-paste; Alt+B ends the program.

Usage: wayland_client.py FILE EXPECTED_FILE EXPECTED_UTF8
  FILE           the file the program was started with
  EXPECTED_FILE  what FILE and the clipboard's Windows-1252 text must hold after the road
  EXPECTED_UTF8  the same text as UTF-8, as the clipboard offers it to other programs
Prints each step; ends with 1 and a line starting with FAIL on the first thing that is wrong.
"""

import subprocess
import sys

import pyatspi

# The shared module is read as it is: no compiled copy of it is left beside the sources.
sys.dont_write_bytecode = True
from atspi_road import WAIT_LIMIT, application, find, text_of, wait_until  # noqa: E402

path, expected_path, expected_utf8_path = sys.argv[1:4]
with open(expected_path, "rb") as f:
    expected = f.read()
with open(expected_utf8_path, "rb") as f:
    expected_utf8 = f.read()


def press(key):
    print("press " + key, flush=True)
    subprocess.run(["xdotool", "key", "--clearmodifiers", key], check=True)


app = wait_until("the program on the accessibility bus", application)
# Windows come and go and change state: every question goes to the program itself.
app.set_cache_mask(pyatspi.Atspi.Cache.NONE)


def windows():
    return [(w.name, w.getState().contains(pyatspi.STATE_ACTIVE)) for w in app]


def active_window(prefix):
    """True once the window whose name starts with prefix has the keyboard."""
    return any(name.startswith(prefix) and active for name, active in windows())


def main_window_active():
    return windows() == [("Zeichwandel", True)]


wait_until("the main window alone, with the keyboard", main_window_active)
pane = wait_until(
    "the text pane",
    lambda: find(app, lambda o: o.getRole() == pyatspi.ROLE_TEXT and o.name == "Text"),
)


def pane_text():
    return text_of(pane)


wait_until("the file in the pane", lambda: "aus Bonn" in pane_text())
print("the pane holds %r" % pane_text(), flush=True)

press("alt+d")  # DOS => Windows
wait_until("the converted text", lambda: pane_text().startswith("Grüße aus Bonn"))
print("the pane holds %r" % pane_text(), flush=True)

press("alt+s")  # Text speichern
wait_until("the save dialog with the keyboard", lambda: active_window("Speichern"))
press("Return")  # the proposed name
wait_until("the overwrite question with the keyboard", lambda: active_window("Warnung"))
press("Return")  # Ja
wait_until("the main window alone again", main_window_active)


def file_holds_expected():
    with open(path, "rb") as f:
        return f.read() == expected


wait_until("the converted text in the file", file_holds_expected)
print("the file holds the Windows text byte for byte", flush=True)


def clipboard(mime_type):
    # wl-paste asks the compositor for the selection, which the program then writes to it.
    result = subprocess.run(
        ["wl-paste", "--no-newline", "--type", mime_type], capture_output=True, timeout=WAIT_LIMIT
    )
    return result.stdout if result.returncode == 0 else None


press("alt+z")  # In Zwischenablage kopieren
for mime_type, wanted in (
    ("text/plain;charset=windows-1252", expected),
    ("text/plain;charset=utf-8", expected_utf8),
):
    wait_until("%s on the clipboard" % mime_type, lambda: clipboard(mime_type) == wanted)
    print("the clipboard as %s holds the text byte for byte" % mime_type, flush=True)

wait_until("the main window with the keyboard after wl-paste", main_window_active)
press("alt+b")  # Beenden
print("wayland road steps done", flush=True)
