"""Reads Quib as a screen reader does, over the desktop's accessibility bus:
the main window's log, its mood and its menus, and the built-in messenger's
window, whose contact box and button it uses to write to Quib. Every wait is
bounded; a failed check ends it with a message and exit code 1."""

import functools
import os
import sys

import pyatspi

sys.path.insert(0, os.path.join(os.path.dirname(os.path.abspath(__file__)), "..", "harness"))
import screen_reader  # noqa: E402
from screen_reader import descendants, fail, find, frame  # noqa: E402

QUIB = "Quib - MSN Messenger Assistant"
MESSENGER = "Built-in messenger - Ann"
wait_for = functools.partial(screen_reader.wait_for, seconds=15)


def expect(what, got, wanted):
    if got != wanted:
        fail(f"{what}: {got!r}, not {wanted!r}")
    print(f"ok: {what}: {got!r}")


def read_menus(quib):
    bar = wait_for("menu bar", lambda: find(quib, "menu bar"))
    entries = [(entry.name, entry.getRoleName()) for entry in bar]
    expect("menu bar", [name for name, _ in entries], ["File", "Options", "Help"])
    shown = {}
    for entry in bar:
        # An entry that opens a menu holds it; the top-level Help holds nothing.
        menu = entry if entry.getRoleName() == "menu" else (entry[0] if entry.childCount else None)
        if menu is None:
            continue
        items = []
        for item in menu:
            action = item.queryAction()
            key = action.getKeyBinding(0) if action.nActions else ""
            items.append(f"{item.name} [{key}]")
        shown[entry.name] = items
    return shown


def main():
    quib = wait_for("main window", lambda: frame(QUIB))
    messenger = wait_for("messenger window", lambda: frame(MESSENGER))

    log = wait_for("reply log", lambda: find(quib, "list", "Reply log"))
    expect("lines in the log at start", log.childCount, 0)

    mood = wait_for("mood bar", lambda: find(quib, "progress bar", "Quib's mood"))
    value = mood.queryValue()
    expect("mood range", (value.minimumValue, value.maximumValue), (-200.0, 200.0))
    expect("mood at start", value.currentValue, 0.0)
    expect("mood's word", wait_for("mood's word", lambda: mood.description), "Quib's is Normal")

    # The hidden string fields are no text boxes for the reader: the main
    # window has none.
    fields = [node for node in descendants(quib) if node.getRoleName() in ("text", "entry", "password text")]
    expect("text boxes in the main window", [(f.name, f.getRoleName()) for f in fields], [])

    for name in ("Clear", "Quib"):
        if find(quib, "check box" if name == "Clear" else "label", name) is None:
            fail(f"no control named {name!r}")
    print("ok: Clear and the title are named")

    menus = read_menus(quib)
    expect("File menu", menus.get("File"), ["Minimise [F1]", "About [F2]", "Help [F3]", "Exit [F4]"])
    expect("Options menu", menus.get("Options"), ["Restore Original Nickname [F5]"])

    history = find(messenger, "text", "Conversation with Ann")
    mine = find(messenger, "text", "You (Me [Quib Loaded]) type:")
    theirs = find(messenger, "text", "Ann types:")
    send = find(messenger, "push button", "Send as Ann")
    for what, node in (("history", history), ("user's box", mine), ("contact's box", theirs), ("Send as Ann", send)):
        if node is None:
            fail(f"the messenger window has no named {what}")
    print("ok: the messenger's history and both boxes are named")

    # New lines are announced as they come.
    announced = []
    def heard(event):
        if event.source == log and event.type.startswith("object:children-changed:add"):
            announced.append(event.any_data.name if event.any_data else "")
    pyatspi.Registry.registerEventListener(heard, "object:children-changed")

    theirs.queryEditableText().setTextContents("options")
    send.queryAction().doAction(0)

    def pump():
        # Events reach the listener from the main loop only.
        pyatspi.Registry.pumpQueuedEvents()
        return log.childCount == 1

    wait_for("line in the log", pump)
    expect("the new line", log.getChildAtIndex(0).name, "Ann: Option Menu Activated")
    expect("its role", log.getChildAtIndex(0).getRoleName(), "list item")
    wait_for("announcement of the new line", lambda: (pyatspi.Registry.pumpQueuedEvents(), announced)[1])
    print(f"ok: announced: {announced}")
    expect("mood after the menu", wait_for("mood change", lambda: mood.queryValue().currentValue or None), 2.0)

    text = history.queryText()
    conversation = text.getText(0, text.characterCount)
    menu = "Me [Quib Loaded]: Please Select An Option\n\n!Food\n!Drink\n!Play"
    if menu not in conversation:
        fail(f"the menu is not shown one option a line under the user's name:\n{conversation}")
    print("ok: the option menu reads one option a line, under the user's name")

    read_a_long_log(quib, log, theirs, send)
    mute_from_a_lines_menu(quib, log, history, theirs, send)
    print("PASS: a screen reader reads the log, the mood, the menus and the messenger's window")


def read_a_long_log(quib, log, theirs, send):
    """A log longer than its view: the lines out of view are off screen, the
    line the keyboard moves to is told as focused and selected, and Clear
    tells of every line going."""
    events = []

    def heard(event):
        if event.source == log or (event.source is not None and event.source.parent == log):
            events.append((event.type, event.source.name if event.source != log else "", event.detail1))

    types = ["object:children-changed", "object:state-changed:selected", "object:state-changed:focused", "focus:"]
    for kind in types:
        pyatspi.Registry.registerEventListener(heard, kind)
    # The button's press is a click played out a moment later: one at a time.
    for count in range(2, 42):
        theirs.queryEditableText().setTextContents("brb")
        send.queryAction().doAction(0)
        wait_for(f"{count} lines in the log", lambda c=count: (pyatspi.Registry.pumpQueuedEvents(), log.childCount == c)[1])

    def shows(row):
        return log.getChildAtIndex(row).getState().contains(pyatspi.STATE_SHOWING)

    # The view follows the newest line: the first ones went out of view.
    expect("the first line on screen", shows(0), False)
    expect("the newest line on screen", shows(40), True)

    # The keyboard's Home, as a reader's user presses it in the log.
    log.queryComponent().grabFocus()
    wait_for("the log focused", lambda: log.getState().contains(pyatspi.STATE_FOCUSED))
    events.clear()
    home = 0xFF50
    pyatspi.Registry.generateKeyboardEvent(home, None, pyatspi.KEY_SYM)
    wait_for("the first line selected",
             lambda: (pyatspi.Registry.pumpQueuedEvents(), log.getChildAtIndex(0).getState().contains(
                 pyatspi.STATE_SELECTED))[1])
    wait_for("focus on the first line told",
             lambda: (pyatspi.Registry.pumpQueuedEvents(),
                      any(t.startswith(("focus", "object:state-changed:focused")) and name == "Ann: Option Menu Activated"
                          for t, name, _ in events))[1])
    print(f"ok: Home told: {sorted(set(t for t, _, _ in events))}")
    expect("the first line on screen after Home", shows(0), True)
    expect("the newest line on screen after Home", shows(40), False)

    # Clear: every line the reader knew of is told to be gone.
    events.clear()
    clear = find(quib, "check box", "Clear")
    clear.queryAction().doAction(0)
    wait_for("the log emptied", lambda: (pyatspi.Registry.pumpQueuedEvents(), log.childCount == 0)[1])
    wait_for("removal of the lines told",
             lambda: (pyatspi.Registry.pumpQueuedEvents(),
                      any(t.startswith("object:children-changed:remove") for t, _, _ in events))[1])
    print(f"ok: Clear told: {sorted(set(t for t, _, _ in events))}")
    for kind in types:
        pyatspi.Registry.deregisterEventListener(heard, kind)


def line_names(log):
    return [log.getChildAtIndex(row).name for row in range(log.childCount)]


def selected_rows(log):
    return [row for row in range(log.childCount) if log.getChildAtIndex(row).getState().contains(pyatspi.STATE_SELECTED)]


def click(line, button):
    """A click of the mouse in the middle of a line of the log, as the user's hand gives it."""
    x, y, width, height = line.queryComponent().getExtents(pyatspi.DESKTOP_COORDS)
    pyatspi.Registry.generateMouseEvent(x + width // 2, y + height // 2, f"b{button}c")


class PopupMenus:
    """The popup menus Quib shows, as the bus tells of them: a context menu is
    no child of the program's windows there."""

    def __init__(self, quib):
        self.quib = quib
        self.shown = []
        self.menu = None
        pyatspi.Registry.registerEventListener(self.heard, "object:state-changed:showing")

    def heard(self, event):
        if event.detail1 and event.source is not None and event.source.getRoleName() == "popup menu":
            self.shown.append(event.source)

    def item(self, starting):
        """The entry whose name starts so, of a menu shown since the last call; None yet."""
        # Events come in while a call on the bus waits for its answer, and are handed on by the pump.
        _ = self.quib.childCount
        pyatspi.Registry.pumpQueuedEvents()
        for menu in self.shown:
            for node in descendants(menu):
                if node.getRoleName() == "menu item" and node.name.startswith(starting):
                    self.shown.clear()
                    self.menu = menu
                    return node
        return None

    def closed(self):
        """Waits until the menu of the last entry found has closed, as it does for a click on the entry."""
        def gone():
            try:
                return not self.menu.getState().contains(pyatspi.STATE_SHOWING)
            except Exception:  # no longer on the bus at all
                return True
        wait_for("the menu closed once its entry was chosen", gone)

    def stop(self):
        pyatspi.Registry.deregisterEventListener(self.heard, "object:state-changed:showing")


def mute_from_a_lines_menu(quib, log, history, theirs, send):
    """A right-click on a line selects that line and opens its menu; muting
    and unmuting from it are each confirmed by a line of Quib's in the log,
    and a muted contact is not answered."""
    def say(text, lines):
        theirs.queryEditableText().setTextContents(text)
        send.queryAction().doAction(0)
        wait_for(f"{lines} lines in the log", lambda: (pyatspi.Registry.pumpQueuedEvents(), log.childCount == lines)[1])

    menus = PopupMenus(quib)
    say("hi", 1)
    say("ty", 2)
    click(log.getChildAtIndex(1), 1)
    wait_for("the second line selected by a click", lambda: selected_rows(log) == [1])
    click(log.getChildAtIndex(0), 3)
    stop = wait_for("the menu's Stop answering Ann", lambda: menus.item("Stop answering Ann"))
    expect("lines selected with the first line's menu open", selected_rows(log), [0])
    stop.queryAction().doAction(0)
    wait_for("the mute told in the log", lambda: log.childCount == 3)
    menus.closed()
    expect("the mute's line", log.getChildAtIndex(2).name, "Quib: stopped answering Ann")
    # Muted, Ann's message reaches the conversation and Quib, and leaves no line in the log.
    def written(text):
        conversation = history.queryText()
        return conversation.getText(0, conversation.characterCount).count(f"Ann: {text}")
    before = written("hi")
    theirs.queryEditableText().setTextContents("hi")
    send.queryAction().doAction(0)
    wait_for("Ann's muted message in the conversation", lambda: written("hi") > before)
    expect("lines after a muted contact wrote", log.childCount, 3)
    click(log.getChildAtIndex(1), 3)
    again = wait_for("the menu's Answer Ann again", lambda: menus.item("Answer Ann again"))
    expect("lines selected with the second line's menu open", selected_rows(log), [1])
    again.queryAction().doAction(0)
    wait_for("the unmute told in the log", lambda: log.childCount == 4)
    menus.closed()
    say("brb", 5)
    expect("Quib's lines after muting and unmuting", line_names(log)[2:4],
           ["Quib: stopped answering Ann", "Quib: answering Ann again"])
    if not line_names(log)[4].startswith("Ann: "):
        fail(f"Ann is not answered again: {line_names(log)}")
    menus.stop()
    print(f"ok: muted and unmuted from a line's menu: {line_names(log)}")


if __name__ == "__main__":
    main()
