"""Quib on a Finch with two accounts of the user's: XMPP (prosody) and IRC
(ngircd), on 127.0.0.1 and the private session bus that on_finch.sh starts.

1. Both sign in; the XMPP account is first in Finch's account order. Quib
   tags the XMPP account only. On IRC a private message is answered (the
   contact also gets the server's away notice) and a channel message is not.
   On XMPP neither the user's own other device nor the user writing to their
   own address is answered.
2. Finch quits (saving the tag and Away) and comes back with only IRC able
   to sign in: Quib sets nothing again (nothing was lost), and Restore puts
   the XMPP alias back and leaves the IRC account, which has no alias, as it
   was.
3. With only the conversation of the XMPP account open, after that account
   signed off, a new Quib types no greeting and reports none.
4. IRC, without alias, is put first in Finch's order while XMPP signs in
   first: Quib tags IRC, and Restore clears its alias again rather than
   giving it the name it showed.

Every wait is bounded; every process started here is stopped at the end.
"""

import asyncio
import shutil
import sys

import finch_e2e as e2e
from finch_e2e import ANN, ME, ME_ALIAS, ME_PASSWORD, check, until, within

TAG = " [Quib Loaded]"
IRC_CONTACT = "bob"
CHANNEL = "#quib"
AWAY_NOTICE = "301"  # RPL_AWAY: the server's notice that the user is away
END_OF_WHOIS = "318"


class IrcContact:
    """bob on the IRC server, with raw lines: private messages and away notices from the user, and the channel."""

    def __init__(self, port):
        self.port = port
        self.reader = self.writer = None
        self.private = asyncio.Queue()
        self.channel = asyncio.Queue()
        self.away_notices = asyncio.Queue()
        self.joined = asyncio.Event()
        self.user_joined = asyncio.Event()
        self.lines = []  # everything the server sent, for a failure's report
        self.whois_done = asyncio.Queue()

    async def connect(self):
        self.reader, self.writer = await asyncio.open_connection("127.0.0.1", self.port)
        self.send(f"NICK {IRC_CONTACT}")
        self.send(f"USER {IRC_CONTACT} 0 * :Bob Example")
        asyncio.ensure_future(self.read())

    def send(self, line):
        self.writer.write((line + "\r\n").encode())

    async def read(self):
        while line := await self.reader.readline():
            line = line.decode(errors="replace").rstrip("\r\n")
            self.lines.append(line)
            prefix, _, rest = line.partition(" ") if line.startswith(":") else ("", "", line)
            command, _, params = rest.partition(" ")
            sender = prefix[1:].split("!")[0]
            if command == "PING":
                self.send("PONG " + params)
            elif command == "001":
                self.send("JOIN " + CHANNEL)
            elif command == "JOIN" and sender == IRC_CONTACT:
                self.joined.set()
            elif command == "JOIN" and sender == "me":
                self.user_joined.set()
            elif command == "PRIVMSG" and sender == "me":
                target, _, text = params.partition(" :")
                (self.channel if target == CHANNEL else self.private).put_nowait(text)
            elif command == AWAY_NOTICE:
                self.away_notices.put_nowait(params)
            elif command == END_OF_WHOIS:
                self.whois_done.put_nowait(True)

    def say(self, text):
        self.send(f"PRIVMSG me :{text}")

    async def sees_away(self):
        """Asks the server about the user until it says the user is away (the client paces what it sends)."""
        end = asyncio.get_running_loop().time() + e2e.WAIT
        while True:
            while not self.away_notices.empty():
                self.away_notices.get_nowait()
            self.send("WHOIS me")
            await within(self.whois_done.get(), "the server's answer to WHOIS")
            if not self.away_notices.empty():
                self.away_notices.get_nowait()
                return
            check(asyncio.get_running_loop().time() < end, "the IRC server never had the user away")
            await asyncio.sleep(0.1)

    def say_in_channel(self, text):
        self.send(f"PRIVMSG {CHANNEL} :{text}")

    async def next_private(self, what):
        return await within(self.private.get(), what)

    def close(self):
        if self.writer is not None:
            self.writer.close()


def aliases(net):
    return (net.call("PurpleAccountGetAlias", net.account_of("prpl-jabber")),
            net.call("PurpleAccountGetAlias", net.account_of("prpl-irc")))


async def started_quib(*expected):
    quib = e2e.Quib()
    await quib.start()
    await quib.expect(*expected)
    await until(lambda: b"quib-console: attached to Pidgin/Finch over D-Bus" in quib.stderr, "Quib attaches")
    return quib


async def both_signed_in(net, contact, bob, phone):
    net.start_prosody()
    net.start_ngircd()
    await net.prosody_listening()
    await net.ngircd_listening()
    net.start_client()
    await net.client_signed_in("prpl-jabber")
    irc = await net.client_signed_in("prpl-irc")
    await bob.connect()
    await within(bob.joined.wait(), "the IRC contact in the channel")
    net.call("ServJoinChat", net.call("PurpleAccountGetConnection", irc), {"channel": CHANNEL})
    await within(bob.user_joined.wait(), "the user in the channel")
    for device in (contact, phone):
        device.go_online()
        await within(device.started.wait(), "the XMPP contacts online")
    await contact.sees("available")


async def first_account_tagged(net, contact, bob, phone):
    quib = await started_quib({"event": "nickname", "text": ME_ALIAS + TAG}, {"event": "status", "code": 34})
    check(aliases(net) == (ME_ALIAS + TAG, ""), f"only the first account is tagged: {aliases(net)}")
    await contact.sees("away")

    # IRC: a private message is answered, after the server's own away notice; a channel message is not.
    await bob.sees_away()
    bob.say_in_channel("hi")
    bob.say("coolz")
    await within(bob.away_notices.get(), "the server's away notice to the IRC contact")
    got = await bob.next_private("the reply on IRC")
    # The reply is ":)  "; its trailing blanks do not cross IRC.
    check(got == ":)", f"the reply on IRC: {got!r}")
    bob.say("hi")
    got = await bob.next_private("the second reply on IRC")
    check(got == "Hello", f"the second reply on IRC: {got!r}")
    check(bob.channel.empty(), "nothing said in the channel")

    # XMPP: the user's other device, and the user writing to their own address, get nothing.
    phone.say("hi")
    xmpp = net.account_of("prpl-jabber")
    own = net.call("PurpleConversationNew", 1, xmpp, ME)
    net.call("PurpleConvImSend", net.call("PurpleConvIm", own), "o.O")
    # ann's answer comes after anything Quib would have said to the user's own words.
    await e2e.answers(contact, quib, "hi", "Hello ", "the reply to ann")
    await phone.round_trip()
    said_to_phone = [text for text in phone.drained() if text != "o.O"]
    check(not said_to_phone, f"Quib answered the user's own words: {said_to_phone}")
    return quib


async def restored_after_restart(net, quib):
    # Finch quits and keeps the tag and Away; it comes back with only IRC able to sign in.
    await net.quit_client()
    net.stop_prosody()
    net.start_client()
    await net.client_signed_in("prpl-irc")
    check(aliases(net) == (ME_ALIAS + TAG, ""), f"Finch kept the tag: {aliases(net)}")
    quib.command("restore")
    await until(lambda: aliases(net) == (ME_ALIAS, ""), "each alias is back as it was")
    await until(lambda: net.call("PurpleSavedstatusGetType", net.call("PurpleSavedstatusGetCurrent")) == 2,
                "the status is available")
    code = await quib.end()
    check(code == 0, f"Quib ended with {code}: {quib.stderr.decode(errors='replace')}")
    check(b"came back without" not in quib.stderr, "Quib set again what Finch had kept")


async def no_greeting_offline(net):
    # A conversation opened while the account was signed in stays open when it signs off.
    net.start_prosody()
    await net.prosody_listening()
    # Rather than wait out Finch's own delay before it tries again.
    net.call("PurpleAccountConnect", net.account_of("prpl-jabber"))
    xmpp = await net.client_signed_in("prpl-jabber")
    made = net.call("PurpleConversationNew", 1, xmpp, ANN)
    net.stop_prosody()
    await until(lambda: net.call("PurpleAccountIsConnected", xmpp) == 0, "the XMPP account signs off")
    check(net.call("PurpleGetIms") == [made], f"only the offline account's conversation is open: "
          f"{net.call('PurpleGetIms')}, made {made}")
    quib = await started_quib({"event": "nickname", "text": ME_ALIAS + TAG}, {"event": "status", "code": 34})
    shown = await quib.event("the mood shown once start-up is done")
    check(shown.get("event") == "mood", f"no greeting is typed or said, but got {shown}")
    quib.command("restore")
    await until(lambda: aliases(net) == (ME_ALIAS, ""), "the alias is back")
    code = await quib.end()
    check(code == 0, f"Quib ended with {code}: {quib.stderr.decode(errors='replace')}")


async def unaliased_account_first(net):
    await net.quit_client()
    net.put_first("prpl-irc")
    # XMPP signs in first: the IRC server is not there yet.
    net.stop_ngircd()
    net.start_prosody()
    await net.prosody_listening()
    net.start_client()
    await net.client_signed_in("prpl-jabber")
    quib = e2e.Quib()
    await quib.start()
    tagged = await quib.event("the nickname")
    check(tagged.get("event") == "nickname" and tagged.get("text", "").endswith(TAG), f"the nickname: {tagged}")
    check(aliases(net) == (ME_ALIAS, tagged["text"]), f"the IRC account is tagged, first in the order: {aliases(net)}")
    quib.command("restore")
    await until(lambda: aliases(net) == (ME_ALIAS, ""), "the IRC account has no alias again")
    code = await quib.end()
    check(code == 0, f"Quib ended with {code}: {quib.stderr.decode(errors='replace')}")


async def scenario(net, contact, bob, phone):
    print("both accounts sign in", flush=True)
    await both_signed_in(net, contact, bob, phone)
    print("the first account is tagged; IRC and the user's own words", flush=True)
    quib = await first_account_tagged(net, contact, bob, phone)
    print("Restore after a restart with only IRC signed in", flush=True)
    await restored_after_restart(net, quib)
    print("no greeting into an offline account's conversation", flush=True)
    await no_greeting_offline(net)
    print("the account without alias first in the order", flush=True)
    await unaliased_account_first(net)


async def whole(net, undo):
    contact = e2e.Contact(net.port)
    phone = e2e.Contact(net.port, ME + "/phone", ME_PASSWORD)
    bob = IrcContact(net.irc_port)
    for device in (contact, phone):
        undo(device.disconnect)
    undo(bob.close)
    await scenario(net, contact, bob, phone)


if __name__ == "__main__":
    if shutil.which("ngircd") is None:
        print("skipped: ngircd is not installed")
        sys.exit(77)
    e2e.run("quib-accounts-", whole,
            "Quib kept to the first account on XMPP and IRC, and answered none of the user's own words",
            kinds=("xmpp", "irc"))
