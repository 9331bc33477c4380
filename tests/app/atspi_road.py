"""What the roads' accessibility clients share: a failure said on one line, waits for a condition,
the program on the accessibility bus and an object in its tree.

Each wait ends as soon as its condition holds; its bound only ends a hang, far beyond what a step
takes on a busy machine.
"""

import sys
import time

import pyatspi

WAIT_LIMIT = 120  # seconds


def fail(message):
    print("FAIL: " + message, flush=True)
    sys.exit(1)


def wait_until(what, condition):
    """The first true result of condition, looked for again every 50 ms."""
    deadline = time.monotonic() + WAIT_LIMIT
    while time.monotonic() < deadline:
        try:
            result = condition()
        except Exception:  # an object gone while it is asked
            result = None
        if result:
            return result
        time.sleep(0.05)
    fail("waited in vain for " + what)


def application():
    """The program on the accessibility bus, or None while it is not there."""
    for app in pyatspi.Registry.getDesktop(0):
        if app is not None and app.name.lower() == "zeichwandel":
            return app
    return None


def find(root, predicate, depth=0):
    """The first object below root, root itself included, for which predicate holds."""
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


def text_of(accessible):
    text = accessible.queryText()
    return text.getText(0, text.characterCount)
