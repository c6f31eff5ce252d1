"""Reads Quib under a Wayland compositor as a screen reader does, over the
desktop's accessibility bus: both of its windows shown, and the mood bar and
its word drawn from the first show, whether or not the compositor activated
a window. Every wait is bounded; a failed check ends it with exit code 1."""

import sys
import time

import pyatspi

QUIB = "Quib - MSN Messenger Assistant"
MESSENGER = "Built-in messenger - Ann"


def fail(message):
    print(f"FAIL: {message}", file=sys.stderr)
    sys.exit(1)


def wait_for(what, probe, seconds=20):
    end = time.monotonic() + seconds
    while True:
        try:
            answer = probe()
        except Exception:  # an object that went away while it was read
            answer = None
        if answer:
            return answer
        if time.monotonic() > end:
            fail(f"no {what} in {seconds} s")
        time.sleep(0.1)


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
    for app in pyatspi.Registry.getDesktop(0):
        if app is None:
            continue
        for window in app:
            if window is not None and window.name == title:
                return window
    return None


def showing(node):
    states = node.getState()
    return states.contains(pyatspi.STATE_SHOWING) and states.contains(pyatspi.STATE_VISIBLE)


def main():
    for title in (QUIB, MESSENGER):
        window = wait_for(f"window {title!r}", lambda t=title: frame(t))
        wait_for(f"{title!r} shown", lambda w=window: showing(w))
        print(f"ok: {title!r} is shown, as a {window.getRoleName()}")
    quib = frame(QUIB)
    mood = wait_for("mood bar", lambda: find(quib, "progress bar", "Quib's mood"))
    word = wait_for("word for the mood", lambda: mood.description)
    if word != "Quib's is Normal":
        fail(f"the mood's word is {word!r}")
    caption = wait_for("StatLevel", lambda: find(quib, "label", "Quib's is Normal"))
    print(f"ok: the bar is drawn and its word reads {caption.name!r}")
    print("PASS: both windows shown, the bar and its word drawn")


if __name__ == "__main__":
    main()
