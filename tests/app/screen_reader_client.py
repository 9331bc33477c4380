"""A screen reader's view of the running program, through AT-SPI as Orca gets it: finds the
text pane and reads it, listens to its text changes while keys are typed and a conversion runs,
keeps its own copy of the text from those changes alone, and finally presses the mail link.

Usage: screen_reader_client.py WINDOW_ID
Prints what it hears; ends with 1 and a line starting with FAIL on the first thing that is wrong.
Each step waits until what it brings about has been heard; the time limit on that only ends a
hang, far beyond what a step takes on a busy machine.
"""

import subprocess
import sys
import time

import pyatspi
from gi.repository import GLib

# The shared module is read as it is: no compiled copy of it is left beside the sources.
sys.dont_write_bytecode = True
from atspi_road import WAIT_LIMIT, application, fail, find, text_of, wait_until  # noqa: E402

window = sys.argv[1]

app = wait_until("the program on the accessibility bus", application)
pane = find(app, lambda o: o.getRole() == pyatspi.ROLE_TEXT and o.name == "Text")
if pane is None:
    fail("no text pane named 'Text'")
link = find(app, lambda o: o.getRole() == pyatspi.ROLE_LINK)
if link is None:
    fail("no link")


def pane_text():
    return text_of(pane)


# The program reads the file named at start once its window is on the screen.
copy = wait_until("the file in the pane", pane_text)
print("reads the pane: %r" % copy, flush=True)
heard = []


def on_text_changed(event):
    if event.source != pane:
        return
    global copy
    kind = event.type.minor
    position, length, data = event.detail1, event.detail2, event.any_data
    heard.append((kind, position, length, data))
    print("hears %s at %d, %d characters: %r" % (kind, position, length, data), flush=True)
    if kind == "insert":
        copy = copy[:position] + data + copy[position:]
    elif kind == "delete":
        copy = copy[:position] + copy[position + length:]


pyatspi.Registry.registerEventListener(on_text_changed, "object:text-changed")


# The program takes the keys in the order they are pressed.
def keys(*names):
    for name in names:
        subprocess.run(["xdotool", "key", "--clearmodifiers", name], check=True)


# Runs next_step once condition holds, looking again while the events come in.
def when(condition, what, next_step):
    deadline = time.monotonic() + WAIT_LIMIT

    def look():
        if condition():
            next_step()
            return False
        if time.monotonic() > deadline:
            fail("waited in vain for %s; heard %r" % (what, heard))
        return True

    GLib.timeout_add(20, look)


def heard_inserted():
    return "".join(d for k, _, _, d in heard if k == "insert")


def heard_removed():
    return [data for kind, _, _, data in heard if kind == "delete"]


# Whether the reader's copy has caught up with the pane: every change has been heard.
def in_step():
    return copy == pane_text()


def focused():
    return pane.getState().contains(pyatspi.STATE_FOCUSED)


def step_focus():
    pane.queryComponent().grabFocus()
    when(focused, "the pane to take the focus", step_type)
    return False


def step_type():
    # The caret goes to the end of the text (Ctrl+End) and two letters are typed.
    keys("ctrl+End", "x", "y")
    when(lambda: len(heard_inserted()) >= 2 and in_step(), "the typed letters", step_delete)


def step_delete():
    check("typing", "xy", "insert")
    keys("BackSpace", "ctrl+Home", "Delete")
    when(lambda: len(heard_removed()) >= 2 and in_step(), "the two deletions", step_convert)


def step_convert():
    removed = heard_removed()
    if removed != ["y", "G"]:
        fail("the deletions heard are %r, not 'y' (Backspace) and 'G' (Delete)" % removed)
    check("deleting", None, "delete")
    keys("alt+d")
    when(lambda: "\u00fc\u00dfe" in copy and in_step(), "the converted letters", step_done)


def check(what, inserted, kind):
    if not any(k == kind for k, _, _, _ in heard):
        fail("%s is not heard as %s" % (what, kind))
    if inserted is not None and "".join(d for k, _, _, d in heard if k == "insert") != inserted:
        fail("%s is heard as %r" % (what, heard))
    if copy != pane_text():
        fail("after %s the reader's copy %r is not the pane's %r" % (what, copy, pane_text()))
    print("after %s the reader's copy is the pane's text" % what, flush=True)
    heard.clear()


def step_done():
    check("the conversion", None, "insert")
    if "\u00fc\u00dfe" not in copy:
        fail("the conversion is not in the text: %r" % copy)
    action = link.queryAction()
    names = [action.getName(i) for i in range(action.nActions)]
    print("finds the link %r with actions %s" % (link.name, names), flush=True)
    if "Press" not in names and "press" not in [n.lower() for n in names]:
        fail("the link has no press action")
    action.doAction([n.lower() for n in names].index("press"))
    pyatspi.Registry.stop()


GLib.idle_add(step_focus)
pyatspi.Registry.start()
print("screen reader road steps done", flush=True)
