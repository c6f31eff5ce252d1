"""A stand-in for Pidgin/Finch's D-Bus service, for the backend's D-Bus tests
and for runs of quib-console against a client that misbehaves on purpose.

Owns the client's bus name and answers the calls Quib makes as a small client
would: the user's XMPP account 3 ("Me \u263a", signed in) and IRC account 4
(signed out), IM conversations made as messages come in, aliases and saved
statuses that tell of their changes (before the call that made them is
answered, as the real client does). Quib takes only the real client for the
client, so the tests run this with a copy of the interpreter named finch.

A control interface lets a test make it hang on the next client call until
the test writes a line to its standard input (as a client that has stopped
answering does, for exactly as long as the test wants), answer every call
only after a delay (a slow client; it goes on receiving meanwhile), raise
ReceivedImMsg with the real signature or a wrong one, from a contact or with
any flags, or from a connection that does not own the name, change the alias
as the user would, tell what it was asked and sent, and quit. Prints "ready"
once it owns the name.

--ids-from N numbers the conversations and IMs it makes from N on, so that a
restarted stand-in hands out other ids, as a restarted client does.
--changes-at-start tells of an alias and a status change of its own before it
answers anything, as a client setting itself up does.
--queued asks for the name behind whoever holds it (an impostor of the same
user's, waiting to become the owner when the client quits).
"""

import argparse
import inspect
import re
import sys

import dbus
import dbus.service
from dbus.mainloop.glib import DBusGMainLoop
from gi.repository import GLib

SERVICE = "im.pidgin.purple.PurpleService"
PATH = "/im/pidgin/purple/PurpleObject"
PURPLE = "im.pidgin.purple.PurpleInterface"
CONTROL = "test.quib.FakePurpleControl"
XMPP, IRC = 3, 4
AWAY, AVAILABLE = 5, 2


def client_call(in_signature, out_signature):
    """A client method whose answer comes after the stand-in's delay, or after a hang."""
    def wrap(body):
        def method(self, *args, reply, error):
            self.calls.append(f"{body.__name__}({', '.join(str(a) for a in args)})")
            self.answer(lambda: body(self, *args), reply, error)
        method.__name__ = body.__name__
        # dbus-python reads the arguments' names from the signature, the answer's callbacks among them.
        parameters = list(inspect.signature(body).parameters.values())
        method.__signature__ = inspect.Signature(parameters + [
            inspect.Parameter(name, inspect.Parameter.POSITIONAL_OR_KEYWORD) for name in ("reply", "error")])
        return dbus.service.method(PURPLE, in_signature=in_signature, out_signature=out_signature,
                                   async_callbacks=("reply", "error"))(method)
    return wrap


class Purple(dbus.service.Object):
    def __init__(self, bus, loop, ids_from):
        super().__init__(bus, PATH)
        self.loop = loop
        self.answered = 0
        self.hang_next = False
        self.delay = 0
        self.calls = []
        self.sent = []
        self.alias = "Me \u263a"
        self.next_id = ids_from
        self.conversations = {}  # id -> [account, name]
        self.ims = {}  # conversation -> im
        self.statuses = {}  # saved status -> type
        self.current = self.new_id()
        self.statuses[self.current] = AVAILABLE

    def new_id(self):
        self.next_id += 1
        return self.next_id

    def answer(self, body, reply, error):
        # The hang starts inside the very call it is meant for, so no call
        # can slip past it; it ends when the test says so.
        if self.hang_next:
            self.hang_next = False
            sys.stdin.readline()

        def done():
            self.answered += 1
            try:
                result = body()
            except dbus.exceptions.DBusException as refused:
                error(refused)
                return False
            if result is None:
                reply()
            else:
                reply(result)
            return False

        if self.delay > 0:
            GLib.timeout_add(self.delay, done)
        else:
            done()

    def conversation_with(self, account, name):
        bare = name.split("/")[0].lower()
        for conversation, (owner, other) in self.conversations.items():
            if owner == account and other.split("/")[0].lower() == bare:
                return conversation
        return 0

    def check_account(self, account):
        if account not in (XMPP, IRC):
            raise dbus.exceptions.DBusException("PurpleAccount object with ID = %d not found" % account,
                                                name="im.pidgin.purple.InvalidHandle")

    # --- accounts
    @client_call("", "ai")
    def PurpleAccountsGetAllActive(self):
        return dbus.Array([XMPP, IRC], signature="i")

    @client_call("", "ai")
    def PurpleAccountsGetAll(self):
        return dbus.Array([XMPP, IRC], signature="i")

    @client_call("ss", "i")
    def PurpleAccountsFind(self, name, protocol):
        return {("me@localhost/standin", "prpl-jabber"): XMPP, ("me@127.0.0.1", "prpl-irc"): IRC}.get(
            (name, protocol), 0)

    @client_call("i", "s")
    def PurpleAccountGetUsername(self, account):
        self.check_account(account)
        return "me@localhost/standin" if account == XMPP else "me@127.0.0.1"

    @client_call("i", "s")
    def PurpleAccountGetProtocolId(self, account):
        self.check_account(account)
        return "prpl-jabber" if account == XMPP else "prpl-irc"

    @client_call("i", "s")
    def PurpleAccountGetAlias(self, account):
        self.check_account(account)
        return self.alias if account == XMPP else ""

    @client_call("i", "s")
    def PurpleAccountGetNameForDisplay(self, account):
        return (self.alias or "me@localhost/standin") if account == XMPP else ""

    @client_call("i", "i")
    def PurpleAccountIsConnected(self, account):
        return 1 if account == XMPP else 0

    @client_call("i", "i")
    def PurpleAccountGetConnection(self, account):
        return 0

    @client_call("is", "")
    def PurpleAccountSetAlias(self, account, alias):
        if account != XMPP:
            raise dbus.exceptions.DBusException("PurpleAccount object with ID = %d not found" % account,
                                                name="im.pidgin.purple.InvalidHandle")
        old, self.alias = self.alias, str(alias)
        if old != self.alias:
            self.AccountAliasChanged(account, old)

    # --- statuses
    @client_call("s", "i")
    def PurplePrimitiveGetTypeFromId(self, primitive):
        return {"away": AWAY, "available": AVAILABLE}.get(primitive, 0)

    @client_call("si", "i")
    def PurpleSavedstatusNew(self, title, kind):
        status = self.new_id()
        self.statuses[status] = kind
        return status

    @client_call("i", "")
    def PurpleSavedstatusActivate(self, status):
        old, self.current = self.current, status
        self.SavedstatusChanged(status, old)

    @client_call("", "i")
    def PurpleSavedstatusGetCurrent(self):
        return self.current

    @client_call("i", "i")
    def PurpleSavedstatusGetType(self, status):
        return self.statuses.get(status, 0)

    # --- conversations
    @client_call("s", "s")
    def PurpleMarkupStripHtml(self, html):
        text = re.sub(r"<[^>]*>", "", html)
        for entity, plain in (("&lt;", "<"), ("&gt;", ">"), ("&quot;", '"'), ("&amp;", "&")):
            text = text.replace(entity, plain)
        return text

    @client_call("", "ai")
    def PurpleGetIms(self):
        return dbus.Array(sorted(self.conversations, reverse=True), signature="i")

    @client_call("i", "s")
    def PurpleConversationGetTitle(self, conversation):
        return self.conversations[conversation][1].split("/")[0]

    @client_call("i", "s")
    def PurpleConversationGetName(self, conversation):
        return self.conversations[conversation][1]

    @client_call("i", "i")
    def PurpleConversationGetAccount(self, conversation):
        return self.conversations[conversation][0]

    @client_call("i", "i")
    def PurpleConversationHasFocus(self, conversation):
        return 0

    @client_call("i", "ai")
    def PurpleConversationGetMessageHistory(self, conversation):
        return dbus.Array([], signature="i")

    @client_call("isi", "i")
    def PurpleFindConversationWithAccount(self, kind, name, account):
        return self.conversation_with(account, name) if kind == 1 else 0

    @client_call("iis", "i")
    def PurpleConversationNew(self, kind, account, name):
        found = self.conversation_with(account, name)
        if found == 0:
            found = self.new_id()
            self.conversations[found] = [account, str(name)]
        return found

    @client_call("i", "i")
    def PurpleConvIm(self, conversation):
        if conversation not in self.conversations:
            raise dbus.exceptions.DBusException("no such conversation", name="im.pidgin.purple.InvalidHandle")
        if conversation not in self.ims:
            self.ims[conversation] = self.new_id()
        return self.ims[conversation]

    @client_call("is", "")
    def PurpleConvImSend(self, im, html):
        conversation = next((c for c, i in self.ims.items() if i == im), None)
        if conversation is None:
            raise dbus.exceptions.DBusException("no such IM", name="im.pidgin.purple.InvalidHandle")
        self.sent.append(str(html))

    @client_call("is", "i")
    def PurpleFindBuddy(self, account, name):
        return 0

    @client_call("i", "i")
    def PurpleBuddyGetLocalBuddyAlias(self, buddy):
        # Answers in the wrong type, as no real client does.
        return dbus.Int32(buddy)

    # --- signals, with their real signatures
    @dbus.service.signal(PURPLE, signature="issiu")
    def ReceivedImMsg(self, account, sender, message, conversation, flags):
        pass

    @dbus.service.signal(PURPLE, signature="is")
    def AccountAliasChanged(self, account, old):
        pass

    @dbus.service.signal(PURPLE, signature="ii")
    def SavedstatusChanged(self, new, old):
        pass

    @dbus.service.signal(PURPLE, signature="i")
    def AccountAdded(self, account):
        pass

    @dbus.service.signal(PURPLE, signature="is")
    def BlistNodeAliased(self, node, old_alias):
        pass

    # --- the test's controls
    @dbus.service.method(CONTROL, in_signature="", out_signature="")
    def HangOnNextCall(self):
        self.hang_next = True

    @dbus.service.method(CONTROL, in_signature="i", out_signature="")
    def SetDelay(self, milliseconds):
        self.delay = int(milliseconds)

    @dbus.service.method(CONTROL, in_signature="", out_signature="i")
    def Answered(self):
        return self.answered

    @dbus.service.method(CONTROL, in_signature="", out_signature="as")
    def Calls(self):
        return dbus.Array(self.calls, signature="s")

    @dbus.service.method(CONTROL, in_signature="", out_signature="as")
    def Sent(self):
        return dbus.Array(self.sent, signature="s")

    @dbus.service.method(CONTROL, in_signature="", out_signature="s")
    def Alias(self):
        return self.alias

    @dbus.service.method(CONTROL, in_signature="", out_signature="i")
    def StatusType(self):
        return self.statuses.get(self.current, 0)

    @dbus.service.method(CONTROL, in_signature="s", out_signature="")
    def UserSetsAlias(self, alias):
        old, self.alias = self.alias, str(alias)
        self.AccountAliasChanged(XMPP, old)

    @dbus.service.method(CONTROL, in_signature="ssui", out_signature="")
    def Receive(self, sender, text, flags, count):
        """count messages from the sender, each as the client tells of it."""
        for _ in range(count):
            conversation = self.conversation_with(XMPP, sender)
            if conversation == 0:
                conversation = self.new_id()
                self.conversations[conversation] = [XMPP, str(sender)]
            self.ReceivedImMsg(XMPP, sender, text, conversation, dbus.UInt32(flags))

    @dbus.service.method(CONTROL, in_signature="s", out_signature="")
    def Emit(self, kind):
        if kind == "real":
            self.ReceivedImMsg(XMPP, "ann@localhost/script", "a &lt; b", 0, dbus.UInt32(2))
        elif kind == "as-introspected":
            self.emit_as_introspected()
        elif kind == "stranger":
            Stranger.instance.ReceivedImMsg(XMPP, "mallory@localhost/x", "hi", 9, dbus.UInt32(2))
        elif kind == "account-added":
            self.AccountAdded(9)
        elif kind == "buddy-renamed":
            self.BlistNodeAliased(90, "Ann")
        elif kind == "stranger-renames":
            Stranger.instance.BlistNodeAliased(90, "Ann")

    def emit_as_introspected(self):
        # The introspection data's signature under the real signal's name.
        message = dbus.lowlevel.SignalMessage(PATH, PURPLE, "ReceivedImMsg")
        message.append(XMPP, 1, 2, 0, dbus.UInt32(2), signature="iiiiu")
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

    @dbus.service.signal(PURPLE, signature="is")
    def BlistNodeAliased(self, node, old_alias):
        pass


def main():
    options = argparse.ArgumentParser()
    options.add_argument("--ids-from", type=int, default=100)
    options.add_argument("--changes-at-start", action="store_true")
    options.add_argument("--queued", action="store_true")
    args = options.parse_args()
    DBusGMainLoop(set_as_default=True)
    loop = GLib.MainLoop()
    bus = dbus.SessionBus()
    purple = Purple(bus, loop, args.ids_from)
    Stranger.instance = Stranger(dbus.SessionBus(private=True), PATH)
    name = dbus.service.BusName(SERVICE, bus, do_not_queue=not args.queued)
    if args.changes_at_start:
        purple.AccountAliasChanged(XMPP, "Me")
        purple.SavedstatusChanged(purple.current, 0)
    print("ready", flush=True)
    # Never outlives a test that forgot it.
    GLib.timeout_add_seconds(60, loop.quit)
    loop.run()
    del name, purple


if __name__ == "__main__":
    sys.exit(main())
