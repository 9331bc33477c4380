"""A screen reader's view of the running program, through AT-SPI as Orca gets it: finds the
text pane and reads it, listens to its text changes while keys are typed and a conversion runs,
keeps its own copy of the text from those changes alone, and finally presses the mail link.

Usage: screen_reader_client.py WINDOW_ID
Prints what it hears; ends with 1 and a line starting with FAIL on the first thing that is wrong.
"""

import subprocess
import sys
import time

import pyatspi
from gi.repository import GLib

window = sys.argv[1]


def fail(message):
    print("FAIL: " + message, flush=True)
    sys.exit(1)


def find(root, predicate, depth=0):
    if root is None or depth > 12:
        return None
    try:
        if predicate(root):
            return root
        for child in root:
            found = find(child, predicate, depth + 1)
            if found is not None:
                return found
    except Exception:  # an object gone while the tree is walked
        return None
    return None


def application():
    desktop = pyatspi.Registry.getDesktop(0)
    for app in desktop:
        if app is not None and app.name.lower() == "zeichwandel":
            return app
    return None


app = None
for _ in range(100):
    app = application()
    if app is not None:
        break
    time.sleep(0.1)
if app is None:
    fail("the program is not on the accessibility bus")

pane = find(app, lambda o: o.getRole() == pyatspi.ROLE_TEXT and o.name == "Text")
if pane is None:
    fail("no text pane named 'Text'")
link = find(app, lambda o: o.getRole() == pyatspi.ROLE_LINK)
if link is None:
    fail("no link")


def pane_text():
    text = pane.queryText()
    return text.getText(0, text.characterCount)


copy = pane_text()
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


def keys(*names):
    for name in names:
        subprocess.run(["xdotool", "key", "--clearmodifiers", name], check=True)
        time.sleep(0.2)


def settle_then(next_step):
    GLib.timeout_add(1500, next_step)


def step_type():
    # The caret goes to the end of the text (Ctrl+End) and two letters are typed.
    pane.queryComponent().grabFocus()
    time.sleep(0.3)
    keys("ctrl+End", "x", "y")
    settle_then(step_delete)
    return False


def step_delete():
    check("typing", "xy", "insert")
    keys("BackSpace", "ctrl+Home", "Delete")
    settle_then(step_convert)
    return False


def step_convert():
    removed = [data for kind, _, _, data in heard if kind == "delete"]
    if removed != ["y", "G"]:
        fail("the deletions heard are %r, not 'y' (Backspace) and 'G' (Delete)" % removed)
    check("deleting", None, "delete")
    keys("alt+d")
    settle_then(step_done)
    return False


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
    return False


GLib.timeout_add(500, step_type)
pyatspi.Registry.start()
print("screen reader road steps done", flush=True)
