"""Quib among real contacts on IRC: two users, each with Finch and a Quib of
their own on a session bus of their own, on one IRC server (ngircd), all on
127.0.0.1.

1. The users' Quibs would answer each other for ever: "Yep" is answered
   "Yep ", which IRC delivers as "Yep" again, and "hi:)" the same way. Each
   exchange stops after two replies: the Quib whose own reply comes back
   holds it back and says so.
2. The user's second IRC account on the same network writes to the first:
   not answered. Nor is a third account, added and signed in while Quib runs.
3. An IRC contact asks for the option menu: it arrives as its lines, none of
   them empty.

Every wait is bounded; every process started here is stopped at the end.
"""

import os
import shutil
import sys

import finch_e2e as e2e
from finch_accounts import IrcContact
from finch_e2e import check, until, within

MENU = ["Please Select An Option", "!Food", "!Drink", "!Play"]


def say(net, account, to, text):
    """The user of net types the text to the contact, as in the client's conversation window."""
    conversation = net.call("PurpleConversationNew", 1, account, to)
    net.call("PurpleConvImSend", net.call("PurpleConvIm", conversation), text)


class Events:
    """Everything a Quib has told so far, read as it comes."""

    def __init__(self, quib):
        self.quib = quib
        self.seen = []

    async def until(self, wanted, what):
        """Reads on until an event for which wanted() holds; gives it."""
        for event in self.seen:
            if wanted(event) and not event.get("_taken"):
                event["_taken"] = True
                return event
        while True:
            event = await self.quib.event(what)
            self.seen.append(event)
            if wanted(event):
                event["_taken"] = True
                return event

    async def settled(self):
        """Every event so far: the error for a line it cannot understand comes after all of them."""
        self.quib.process.stdin.write(b'{"settle": true}\n')
        await self.until(lambda e: e.get("event") == "error" and "settle" in e.get("message", ""), "settling")
        return [e for e in self.seen if e.get("event") != "error"]

    def sent(self):
        return [e for e in self.seen if e.get("event") == "sent"]


async def started(quib):
    await quib.start()
    await quib.expect({"event": "nickname"}, {"event": "status", "code": 34})
    await until(lambda: b"attached to Pidgin/Finch over D-Bus" in quib.stderr, "Quib attaches")
    return Events(quib)


async def loop_stops(mine, theirs, starter, answerer, text, reply, contact_of_answerer):
    """starter's user types text; answerer's Quib answers first. Two replies, then the answerer's Quib holds
    its own reply come back."""
    before = (len(mine.sent()), len(theirs.sent()))
    await answerer.until(lambda e: e.get("event") == "sent" and e.get("text") == reply, f"the answer to {text!r}")
    await starter.until(lambda e: e.get("event") == "sent" and e.get("text") == reply, f"the answer to {reply!r}")
    held = await answerer.until(lambda e: e.get("event") == "skipped", f"{text!r} held back as a loop")
    check(held.get("from") == contact_of_answerer and held.get("reason") == "loop",
          f"the event for the reply come back: {held}")
    await mine.settled()
    await theirs.settled()
    replies = len(mine.sent()) - before[0] + len(theirs.sent()) - before[1]
    check(replies == 2, f"{replies} replies to {text!r}, not 2")


async def scenario(net, you, bob):
    print("two users on one IRC server, each with Finch and Quib", flush=True)
    net.start_ngircd()
    await net.ngircd_listening()
    net.start_client()
    you.start_client()
    me = await net.client_signed_in("prpl-irc", "me")
    me2 = await net.client_signed_in("prpl-irc", "me2")
    yours = await you.client_signed_in("prpl-irc", "you")
    await bob.connect()
    await within(bob.joined.wait(), "the IRC contact on the server")
    mine = await started(e2e.Quib())
    theirs = await started(e2e.Quib(you.bus))

    print("the two Quibs stop after two replies", flush=True)
    say(net, me, "you", "Yep")
    await loop_stops(mine, theirs, mine, theirs, "Yep", "Yep ", "me")
    say(you, yours, "me", "hi:)")
    await loop_stops(mine, theirs, theirs, mine, "hi:)", "hi:) ", "you")

    print("the user's own second account, and one added while Quib runs", flush=True)
    say(net, me2, "me", "hi")
    await until(lambda: net.call("PurpleFindConversationWithAccount", 1, "me2", me), "me receives me2's message")
    me3 = net.call("PurpleAccountNew", "me3@127.0.0.1", "prpl-irc")
    net.call("PurpleAccountSetInt", me3, "port", net.irc_port)
    net.call("PurpleAccountsAdd", me3)
    net.call("PurpleAccountSetEnabled", me3, "gnt-purple", 1)
    net.call("PurpleAccountConnect", me3)
    await net.client_signed_in("prpl-irc", "me3")
    say(net, me3, "me", "hi")
    await until(lambda: net.call("PurpleFindConversationWithAccount", 1, "me3", me), "me receives me3's message")
    # bob's message comes after both: what Quib did for them has been told before its answer to him.
    bob.say("hi")
    await mine.until(lambda e: e.get("event") == "sent" and e.get("to") == "bob", "the answer to bob")
    answered = [e.get("to") for e in await mine.settled() if e.get("event") == "sent"]
    check("me2" not in answered and "me3" not in answered, f"Quib answered the user's own accounts: {answered}")
    check(await bob.next_private("bob's answer") == "Hello", "bob's answer")

    print("the option menu over IRC", flush=True)
    bob.say("options")
    lines = []
    while len(lines) < len(MENU):
        lines.append(await bob.next_private(f"line {len(lines) + 1} of the menu"))
    check(lines == MENU, f"the menu over IRC: {lines}")
    await mine.settled()
    extra = [] if bob.private.empty() else [bob.private.get_nowait()]
    check(not extra, f"more than the menu: {extra}")


async def whole(net, undo):
    bus = e2e.SessionBus(net.root)
    undo(bus.stop)
    os.makedirs(os.path.join(net.root, "you"))
    you = e2e.Network(os.path.join(net.root, "you"), kinds=("irc",), bus=bus, irc_nicks=("you",),
                      irc_port=net.irc_port)
    undo(you.stop)
    bob = IrcContact(net.irc_port)
    undo(bob.close)
    await scenario(net, you, bob)


if __name__ == "__main__":
    if shutil.which("ngircd") is None:
        print("skipped: ngircd is not installed")
        sys.exit(77)
    e2e.run("quib-irc-", whole, "Two Quibs on IRC stopped after two replies, and the user's own accounts got none",
            kinds=("irc",), irc_nicks=("me", "me2"))
