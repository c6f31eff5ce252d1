"""quib-console against the stand-in client (fake_purple_service.py), which
misbehaves on purpose where the real client would only by chance: slow
answers, a burst of messages, another program taking the client's name, the
session bus going away. Everything runs on a session bus of this scenario's
own; the stand-in runs as a program named finch, as the real client would.

1. A message the client marks as an automatic reply is not answered.
2. While a call for a contact's message waits for the slow client, Quib reads
   and answers its own input.
3. A Restore given just after a burst of 60 messages is carried out ahead of
   the queued ones.
4. A process of the user's that queued for the client's name gets it when the
   client quits: Quib takes it for no client, answers nothing of it, and keeps
   a Restore for when the real client is back, which it carries out then.
5. The end of input given just after another burst ends Quib ahead of the
   queued messages.
6. The session bus goes away: Quib says so and ends with exit code 1.

Every wait is bounded; every process started here is stopped at the end.
"""

import asyncio
import os
import shutil
import subprocess
import sys

try:
    import dbus
    import finch_e2e as e2e
    import scenario as harness  # put on the path by finch_e2e
except ImportError as missing:
    print(f"skipped: {missing.name} is not installed")
    sys.exit(77)
Failed, check, until = e2e.Failed, e2e.check, e2e.until

STANDIN = os.path.join(os.path.dirname(os.path.abspath(__file__)), "fake_purple_service.py")
SERVICE = "im.pidgin.purple.PurpleService"
PATH = "/im/pidgin/purple/PurpleObject"
CONTROL = "test.quib.FakePurpleControl"
ANN = "ann@localhost/script"
RECV, AUTO_RESP = 2, 8


class StandIn:
    """The stand-in client, or (with the interpreter's own name and queued) an impostor."""

    def __init__(self, program, bus, *options):
        self.process = subprocess.Popen([program, STANDIN, *options], stdin=subprocess.PIPE,
                                        stdout=subprocess.PIPE, text=True,
                                        env=dict(os.environ, DBUS_SESSION_BUS_ADDRESS=bus.address))
        check(self.process.stdout.readline().strip() == "ready", "the stand-in starts")
        self.connection = dbus.bus.BusConnection(bus.address)
        self.name = None

    def control(self, method, *args):
        # Addressed to whoever owns the client's name, or to this one once it has been seen to.
        target = self.name or SERVICE
        return self.connection.call_blocking(target, PATH, CONTROL, method, self.signature(args), args, timeout=10)

    @staticmethod
    def signature(args):
        return "".join("u" if isinstance(a, dbus.UInt32) else "i" if isinstance(a, int) else "s" for a in args)

    def owns_the_name(self):
        try:
            owner = self.connection.get_name_owner(SERVICE)
        except dbus.exceptions.DBusException:
            return False
        pid = self.connection.call_blocking("org.freedesktop.DBus", "/org/freedesktop/DBus", "org.freedesktop.DBus",
                                            "GetConnectionUnixProcessID", "s", (owner,))
        if pid == self.process.pid:
            self.name = owner
        return pid == self.process.pid

    def calls(self):
        return [str(c) for c in self.control("Calls")]

    def stop(self):
        e2e.stop_process(self.process)


def sent(events):
    return [e for e in events if e.get("event") == "sent"]


async def settled(quib, seen):
    """Every event so far, into seen, provided no call to the client waits: Quib answers its input in
    order, so the error for a line it cannot understand comes after everything it did before, but a line
    that comes while a call waits is answered at once, ahead of what the call is for (see told())."""
    quib.process.stdin.write(b'{"settle": true}\n')
    await collected(quib, lambda e: e.get("event") == "error" and "settle" in e.get("message", ""), "settling", seen)


async def told(quib, seen, count, what):
    """Reads Quib's events into seen until it has told of count answers sent: the client takes an answer
    before it tells Quib so, and Quib tells of it only then."""
    while len(sent(seen)) < count:
        seen.append(await quib.event(what))


async def collected(quib, wanted, what, seen):
    """Reads Quib's events into seen until one for which wanted() holds."""
    while True:
        event = await quib.event(what)
        seen.append(event)
        if wanted(event):
            return event


async def scenario(bus, finch, quib, undo):
    standin = StandIn(finch, bus)
    undo(standin.stop)
    await quib.start()
    await quib.expect({"event": "nickname", "text": "Me \u263a [Quib Loaded]"}, {"event": "status", "code": 34},
                      {"event": "mood"})
    seen = []

    print("an automatic reply is not answered", flush=True)
    standin.control("Receive", ANN, "hi", dbus.UInt32(RECV | AUTO_RESP), 1)
    standin.control("Receive", ANN, "hi", dbus.UInt32(RECV), 1)
    await collected(quib, lambda e: e.get("event") == "sent", "the answer to hi", seen)
    await settled(quib, seen)
    check([str(s) for s in standin.control("Sent")] == ["Hello "], f"sent: {standin.control('Sent')}")

    print("input answered while a call for a message waits", flush=True)
    standin.control("SetDelay", 1500)
    calls = len(standin.calls())
    standin.control("Receive", ANN, "hi", dbus.UInt32(RECV), 1)
    await until(lambda: len(standin.calls()) > calls, "Quib asks the slow client about the message")
    quib.process.stdin.write(b'{"not": "understood"}\n')
    first = await collected(quib, lambda e: e.get("event") in ("error", "sent"), "the error or the answer", seen)
    check(first.get("event") == "error", f"the answer came before Quib read its input: {first}")
    await collected(quib, lambda e: e.get("event") == "sent", "the answer to the slow hi", seen)

    print("Restore ahead of a queued burst", flush=True)
    standin.control("SetDelay", 20)
    standin.control("Receive", ANN, "hi", dbus.UInt32(RECV), 60)
    await collected(quib, lambda e: e.get("event") == "sent", "the answer to the burst's first", seen)
    quib.command("restore")
    # Counted at the client, from the moment the Restore was given: whatever this scenario's own slowness
    # let through before it is not Quib's.
    given = sum(call.startswith("PurpleConvImSend") for call in standin.calls())
    await collected(quib, lambda e: e.get("event") == "nickname", "the restored nickname", seen)
    calls = standin.calls()
    restored = calls.index("PurpleAccountSetAlias(3, Me \u263a)")
    ahead = sum(call.startswith("PurpleConvImSend") for call in calls[:restored]) - given
    check(ahead <= 3, f"{ahead} of the burst's answers went before the Restore")
    await until(lambda: standin.control("Alias") == "Me \u263a", "the alias is restored")
    await until(lambda: len(standin.control("Sent")) == 62, "the rest of the burst is answered", timeout=3 * e2e.WAIT)
    # The last answer's call may still wait for the slow client's reply: settled only once it is told.
    await told(quib, seen, 62, "Quib's word on the burst's last answer")
    standin.control("SetDelay", 0)
    await settled(quib, seen)
    print(f"the Restore went after {ahead} of 60 queued answers", flush=True)

    print("another program that took the client's name is no client", flush=True)
    impostor = StandIn("/usr/bin/python3", bus, "--queued")
    undo(impostor.stop)
    standin.control("Quit")
    await until(lambda: impostor.owns_the_name(), "the impostor gets the client's name")
    impostor.control("Receive", ANN, "hi", dbus.UInt32(RECV), 1)
    quib.command("restore")
    await until(lambda: b"Pidgin/Finch is not running: your nickname and status will be restored when "
                        b"Pidgin/Finch is back" in quib.stderr, "Quib keeps the Restore for the client")
    answered = len(sent(seen))
    await settled(quib, seen)
    check(quib.running(), "Quib goes on running")
    check(impostor.calls() == [], f"Quib asked the impostor: {impostor.calls()}")
    check(len(sent(seen)) == answered, "Quib answered the impostor's message")

    print("the client is back: the Restore is carried out", flush=True)
    impostor.control("Quit")
    back = StandIn(finch, bus, "--ids-from", "5000")
    undo(back.stop)
    await until(lambda: b"Pidgin/Finch is back: the Restore asked for meanwhile is carried out" in quib.stderr,
                "the Restore is carried out")
    check("PurpleAccountSetAlias(3, Me \u263a)" in back.calls(), f"restored on the new client: {back.calls()}")
    check(back.control("StatusType") == 2, "available on the new client")

    print("Exit (the end of input) ahead of a queued burst", flush=True)
    back.control("SetDelay", 20)
    back.control("Receive", ANN, "hi", dbus.UInt32(RECV), 60)
    await collected(quib, lambda e: e.get("event") == "sent", "the answer to the second burst's first", seen)
    quib.process.stdin.close()
    given = sum(call.startswith("PurpleConvImSend") for call in back.calls())
    try:
        code = await asyncio.wait_for(quib.process.wait(), e2e.WAIT)
    except asyncio.TimeoutError:
        raise Failed("Quib did not end with its input")
    check(code == 0, f"Quib ended with {code} at the end of its input")
    ahead = sum(call.startswith("PurpleConvImSend") for call in back.calls()) - given
    check(ahead <= 3, f"{ahead} of the burst's answers went before the end")
    print(f"Quib ended after {ahead} of 60 queued answers", flush=True)

    print("the session bus goes away", flush=True)
    last = e2e.Quib(bus)
    await last.start()
    await last.expect({"event": "nickname", "text": "Me \u263a [Quib Loaded]"}, {"event": "status", "code": 34})
    await until(lambda: b"attached to Pidgin/Finch over D-Bus" in last.stderr, "the last Quib attaches")
    bus.daemon.kill()
    try:
        code = await asyncio.wait_for(last.process.wait(), e2e.WAIT)
    except asyncio.TimeoutError:
        raise Failed("Quib went on without its session bus")
    await until(lambda: b"the D-Bus session bus has gone away" in last.stderr, "Quib says the bus is gone")
    check(code == 1, f"Quib ended with {code} without its session bus")


class StandInNetwork:
    """What this scenario runs on: a session bus of its own, and the interpreter as a program named finch for
    the stand-in."""

    def __init__(self, root):
        self.finch = os.path.join(root, "finch")
        shutil.copy(os.path.realpath("/usr/bin/python3"), self.finch)
        self.bus = e2e.SessionBus(root)

    def stop(self):
        self.bus.stop()


async def whole(net, undo):
    try:
        await scenario(net.bus, net.finch, e2e.Quib(net.bus), undo)
    except dbus.exceptions.DBusException as failure:
        raise Failed(f"the stand-in's bus: {failure}")


def quibs_errors(_root):
    for started in e2e.Quib.started:
        print("--- Quib's errors\n" + started.stderr.decode(errors="replace"))


if __name__ == "__main__":
    harness.run(whole, "Quib kept its own input and Restore ahead of a slow client, and took nothing else for it",
                prefix="quib-standin-", network=StandInNetwork, deadline=e2e.DEADLINE, started=e2e.Quib.started,
                diagnose=quibs_errors)
