"""A stand-in for Pidgin/Finch's D-Bus service, for the backend's D-Bus tests.

Owns the client's bus name and answers a few of its calls with fixed values.
A control interface lets a test make it hang on the next client call until
the test writes a line to its standard input (as a client that has stopped
answering does, for exactly as long as the test wants), raise ReceivedImMsg with the real signature or a wrong one,
raise it from a connection that does not own the name, count the client calls
it answered, and quit. Prints "ready" once it owns the name.
"""

import sys

import dbus
import dbus.service
from dbus.mainloop.glib import DBusGMainLoop
from gi.repository import GLib

SERVICE = "im.pidgin.purple.PurpleService"
PATH = "/im/pidgin/purple/PurpleObject"
PURPLE = "im.pidgin.purple.PurpleInterface"
CONTROL = "test.quib.FakePurpleControl"


class Purple(dbus.service.Object):
    def __init__(self, bus, loop):
        super().__init__(bus, PATH)
        self.loop = loop
        self.answered = 0
        self.hang_next = False

    def answer(self):
        # The hang starts inside the very call it is meant for, so no call
        # can slip past it; it ends when the test says so.
        if self.hang_next:
            self.hang_next = False
            sys.stdin.readline()
        self.answered += 1

    @dbus.service.method(PURPLE, in_signature="", out_signature="ai")
    def PurpleAccountsGetAllActive(self):
        self.answer()
        return dbus.Array([3, 4], signature="i")

    @dbus.service.method(PURPLE, in_signature="i", out_signature="s")
    def PurpleAccountGetNameForDisplay(self, account):
        self.answer()
        return "Me \u263a" if account == 3 else ""

    @dbus.service.method(PURPLE, in_signature="i", out_signature="i")
    def PurpleAccountIsConnected(self, account):
        self.answer()
        return 1 if account == 3 else 0

    @dbus.service.method(PURPLE, in_signature="i", out_signature="i")
    def PurpleBuddyGetAlias(self, buddy):
        # Answers in the wrong type, as no real client does.
        self.answer()
        return dbus.Int32(buddy)

    @dbus.service.method(PURPLE, in_signature="is", out_signature="")
    def PurpleAccountSetAlias(self, account, alias):
        self.answer()
        if account != 3:
            raise dbus.exceptions.DBusException("PurpleAccount object with ID = %d not found" % account,
                                                name="im.pidgin.purple.InvalidHandle")

    @dbus.service.signal(PURPLE, signature="issiu")
    def ReceivedImMsg(self, account, sender, message, conversation, flags):
        pass

    @dbus.service.method(CONTROL, in_signature="", out_signature="")
    def HangOnNextCall(self):
        self.hang_next = True

    @dbus.service.method(CONTROL, in_signature="", out_signature="i")
    def Answered(self):
        return self.answered

    @dbus.service.method(CONTROL, in_signature="s", out_signature="")
    def Emit(self, kind):
        if kind == "real":
            self.ReceivedImMsg(3, "ann@localhost/script", "a &lt; b", 0, dbus.UInt32(2))
        elif kind == "as-introspected":
            self.emit_as_introspected()
        elif kind == "stranger":
            Stranger.instance.ReceivedImMsg(3, "mallory@localhost/x", "hi", 9, dbus.UInt32(2))

    def emit_as_introspected(self):
        # The introspection data's signature under the real signal's name.
        message = dbus.lowlevel.SignalMessage(PATH, PURPLE, "ReceivedImMsg")
        message.append(3, 1, 2, 0, dbus.UInt32(2), signature="iiiiu")
        self.connection.send_message(message)

    @dbus.service.method(CONTROL, in_signature="", out_signature="")
    def Quit(self):
        GLib.idle_add(self.loop.quit)


class Stranger(dbus.service.Object):
    """The same object on a connection that does not own the client's name."""
    instance = None

    @dbus.service.signal(PURPLE, signature="issiu")
    def ReceivedImMsg(self, account, sender, message, conversation, flags):
        pass


def main():
    DBusGMainLoop(set_as_default=True)
    loop = GLib.MainLoop()
    bus = dbus.SessionBus()
    purple = Purple(bus, loop)
    Stranger.instance = Stranger(dbus.SessionBus(private=True), PATH)
    name = dbus.service.BusName(SERVICE, bus, do_not_queue=True)
    print("ready", flush=True)
    # Never outlives a test that forgot it.
    GLib.timeout_add_seconds(60, loop.quit)
    loop.run()
    del name, purple


if __name__ == "__main__":
    sys.exit(main())
