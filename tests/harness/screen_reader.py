"""Quib read as a screen reader reads it, over the desktop's accessibility
bus: a top-level window by its title, a control by its role and name, and
waits for what the bus shows. An object on the bus may go away while it is
read; a read that fails so counts as nothing found yet."""

import sys
import time

import pyatspi


def descendants(node):
    for child in node:
        if child is None:
            continue
        yield child
        yield from descendants(child)


def find(node, role, name=None):
    for found in descendants(node):
        if found.getRoleName() == role and (name is None or found.name == name):
            return found
    return None


def frame(title):
    """The top-level window of that title, of whichever program on the desktop has it."""
    for app in pyatspi.Registry.getDesktop(0):
        if app is None:
            continue
        for window in app:
            if window is not None and window.name == title:
                return window
    return None


def poll(probe, seconds):
    """The first true answer of probe, asked every tenth of a second; None once seconds have passed."""
    end = time.monotonic() + seconds
    while True:
        try:
            answer = probe()
        except Exception:  # an object that went away while it was read
            answer = None
        if answer:
            return answer
        if time.monotonic() > end:
            return None
        time.sleep(0.1)


def fail(message):
    """Ends a reader with the message and exit code 1."""
    print(f"FAIL: {message}", file=sys.stderr)
    sys.exit(1)


def wait_for(what, probe, seconds):
    """The first true answer of probe; the reader fails when none came within seconds."""
    answer = poll(probe, seconds)
    if not answer:
        fail(f"no {what} in {seconds} s")
    return answer
