"""Reads Quib under a Wayland compositor as a screen reader does, over the
desktop's accessibility bus: both of its windows shown, and the mood bar and
its word drawn from the first show, whether or not the compositor activated
a window. Every wait is bounded; a failed check ends it with exit code 1."""

import functools
import os
import sys

import pyatspi

sys.path.insert(0, os.path.join(os.path.dirname(os.path.abspath(__file__)), "..", "harness"))
import screen_reader  # noqa: E402
from screen_reader import fail, find, frame  # noqa: E402

QUIB = "Quib - MSN Messenger Assistant"
MESSENGER = "Built-in messenger - Ann"
wait_for = functools.partial(screen_reader.wait_for, seconds=20)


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
