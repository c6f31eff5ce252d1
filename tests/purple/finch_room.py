"""Quib on a real Finch that is in a chat room, on the network of
finch_e2e.py with a chat room service (prosody's MUC) beside it.

The contact ann writes to the user first; then, from the room "lounge",
where ann is the occupant "Zed", a private message to the user opens a
conversation with the occupant, the newest one.

1. With ann's conversation in front (the user switched to it in Finch), Quib's
   greeting goes there and not into the newer whisper.
2. Zed's private messages are answered with Zed's nick, never the room's
   address.
3. With no conversation in front, the greeting goes into ann's conversation
   again: a whisper into a room gets none that is not in front, though it
   has the newest message.

Every wait is bounded; every process started here is stopped at the end.
"""

import asyncio
import subprocess

import slixmpp

import finch_e2e as e2e
from contact import ScriptedContact
from finch_e2e import ANN, ANN_PASSWORD, ANN_ROSTER_NAME, GREETING, check, until

ROOM = "lounge@conference.localhost"
NICK = "Zed"


class Occupant(ScriptedContact):
    """ann in the room as Zed: what the user whispers to Zed there."""

    def __init__(self, port):
        super().__init__(ANN + "/room", ANN_PASSWORD, ("xep_0045",), e2e.WAIT)
        self.port = port

    async def on_start(self, _):
        self.send_presence()
        await self.plugin["xep_0045"].join_muc_wait(slixmpp.JID(ROOM), NICK, maxstanzas=0, timeout=int(e2e.WAIT))
        self.started.set()

    def on_message(self, message):
        if message["type"] == "chat" and message["from"].bare == ROOM and message["body"]:
            self.received.put_nowait(message["body"])

    def go_online(self):
        self.connect(("127.0.0.1", self.port), use_ssl=False, force_starttls=False, disable_starttls=True)

    def whisper(self, text):
        self.send_message(mto=ROOM + "/me", mbody=text, mtype="chat")

    async def expect(self, text, what):
        got = await e2e.within(self.received.get(), what)
        check(got == text, f"{what}: expected {text!r}, got {got!r}")


def focused(net):
    return [c for c in net.call("PurpleGetIms") if net.call("PurpleConversationHasFocus", c) == 1]


async def bring_to_front(net, wanted):
    """Switches Finch's windows (Alt+N, as the user does) until the wanted conversation is in front, or, with
    None, until no conversation is. Finch goes round its windows, so a key it took late only means another
    round."""
    goal = [wanted] if wanted else []
    for _ in range(12):
        if focused(net) == goal:
            return
        subprocess.run(["tmux", "-S", net.tmux, "send-keys", "M-n"], check=True, timeout=e2e.WAIT)
        try:
            await until(lambda: focused(net) == goal, "the window in front", timeout=1.0)
            return
        except e2e.Failed:
            continue
    check(focused(net) == goal, f"the wanted window never came to the front: {focused(net)}")


async def greeted(quib, to):
    await quib.start()
    await quib.expect({"event": "nickname"}, {"event": "status", "code": 34},
                      {"event": "typed", "text": GREETING}, {"event": "said", "to": to, "text": GREETING})
    await until(lambda: b"attached to Pidgin/Finch over D-Bus" in quib.stderr, "Quib attaches")


async def scenario(net, contact, zed):
    account = await e2e.conversation_open(net, contact)
    net.call("ServJoinChat", net.call("PurpleAccountGetConnection", account),
             {"room": "lounge", "server": "conference.localhost", "handle": "me"})
    await until(lambda: net.call("PurpleFindConversationWithAccount", 2, ROOM, account), "the user is in the room")
    zed.go_online()
    await asyncio.wait_for(zed.started.wait(), e2e.WAIT)
    ann = net.call("PurpleFindConversationWithAccount", 1, ANN, account)
    zed.whisper("psst")
    whisper = await until(lambda: net.call("PurpleFindConversationWithAccount", 1, f"{ROOM}/{NICK}", account),
                          "the whisper opens a conversation")
    check(net.call("PurpleGetIms")[0] == whisper, f"the whisper's conversation is the newest: {net.call('PurpleGetIms')}")

    print("the greeting goes into the conversation in front", flush=True)
    await bring_to_front(net, ann)
    quib = e2e.Quib()
    await greeted(quib, ANN_ROSTER_NAME)
    await contact.expect(GREETING, "the greeting's first line")
    check(zed.received.empty(), "nothing went into the whisper")

    print("a chat room's occupant is named by its nick", flush=True)
    zed.whisper("ty")
    await zed.expect(NICK + ":) No Problem ", "the reply to ty in the room")
    zed.whisper("goodbye")
    await zed.expect("Goodbye " + NICK, "the reply to goodbye in the room")
    while True:
        logged = await quib.event("the log line for Zed")
        if logged.get("event") == "log":
            break
    check(logged.get("line", "").startswith(NICK), f"the log line names Zed: {logged}")
    code = await quib.end()
    check(code == 0, f"Quib ended with {code}: {quib.stderr.decode(errors='replace')}")

    print("with no conversation in front, never into the whisper", flush=True)
    await bring_to_front(net, None)
    while not contact.received.empty():
        contact.received.get_nowait()
    again = e2e.Quib()
    await greeted(again, ANN_ROSTER_NAME)
    await contact.expect(GREETING, "the greeting's first line, again")
    check(zed.received.empty(), "nothing went into the whisper")
    code = await again.end()
    check(code == 0, f"Quib ended with {code}: {again.stderr.decode(errors='replace')}")


async def whole(net, undo):
    contact = e2e.Contact(net.port)
    zed = Occupant(net.port)
    undo(contact.disconnect)
    undo(zed.disconnect)
    await scenario(net, contact, zed)


if __name__ == "__main__":
    e2e.run("quib-finch-room-", whole, "Quib greeted the conversation in front and named the room's occupant",
            rooms=True)
