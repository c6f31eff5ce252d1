"""quib-console on its own XMPP session against a hostile server
(tests/harness/hostile_xmpp.py), end to end:

    hostile_e2e.py QUIB-CONSOLE

Quib signs in to a server on 127.0.0.1 that sends messages of up to a
megabyte with nothing after them, all answered, and then, one after another,
stanzas nested deeper than Quib takes (300 levels, and 20,000 of the cheapest
elements, which libstrophe reads whole and walks), nested deep enough to run
libstrophe out of stack (100,000 levels), a control byte and bytes that are
no UTF-8. Each time Quib says once that it lost the connection (and why),
signs in again on its backoff and answers "hi" on the new connection: it
neither crashes nor goes deaf. A body of 8 MiB is dropped and said, and the
connection goes on: "hi" is answered on it. Last, a stranger whose
nickname its server never tells is answered all the same, and the console
names it with its address, since the name is not one the user gave.

Every wait is bounded; every process started here is stopped at the end.
"""

import functools
import os
import sys

sys.path.insert(0, os.path.join(os.path.dirname(os.path.abspath(__file__)), "..", "harness"))
import scenario as harness  # noqa: E402
import console_json  # noqa: E402
import server_ports  # noqa: E402
from console_json import ConsoleJson  # noqa: E402
from hostile_xmpp import HostileServer, make_certificates  # noqa: E402
from scenario import check  # noqa: E402

PROGRAM = sys.argv[1]
WAIT = 15.0        # the longest any one expected thing may take, in seconds
DEADLINE = 150.0   # the whole run, inside CTest's timeout
ME, ANN = "me@localhost", "ann@localhost"

until = functools.partial(harness.until, timeout=WAIT)
within = functools.partial(harness.within, timeout=WAIT)


def nested(depth, namespace=b""):
    """A message from a stranger whose body is followed by elements nested that deep; with a namespace
    given, the outermost declares it for all (xmlns='' takes the cheapest elements there are)."""
    return (b"<message from='x@evil.test/r' to='me@localhost/quib' type='chat'><body>hi</body><a" +
            (b" xmlns='" + namespace + b"'" if namespace is not None else b"") + b">" +
            b"<a>" * (depth - 1) + b"</a>" * depth + b"</message>")


def chat(sender, body):
    return (f"<message from='{sender}' to='me@localhost/quib' type='chat'><body>".encode() + body +
            b"</body></message>")


# What the server sends, and why Quib says it lost the connection.
HOSTILE = [
    ("a stanza nested 300 deep", nested(300, None), "the server sent a stanza nested deeper than 256 elements"),
    # Read whole within the size bound, and walked by libstrophe before Quib refuses it.
    ("20,000 elements without a namespace, nested", nested(20000),
     "the server sent a stanza nested deeper than 256 elements"),
    ("a stanza nested 100,000 deep", nested(100000, None), "the server sent a stanza larger than 4 MiB"),
    ("100,000 elements without a namespace, nested", nested(100000),
     "the server sent a stanza larger than 4 MiB"),
    ("a control byte", chat(ANN + "/phone", b"a\x01b"), "the server sent what is not well-formed XML"),
    ("bytes that are no UTF-8", chat(ANN + "/phone", b"\xff\xfe"), "the server sent what is not well-formed XML"),
]


class Network:
    def __init__(self, root):
        self.root = root
        self.port_held = server_ports.reserve_port()
        self.port = self.port_held.getsockname()[1]
        self.ca, certificate, key = make_certificates(os.path.join(root, "certs"), WAIT)
        self.server = HostileServer(self.port_held, certificate, key, roster={ANN: "Ann Example"},
                                    answer_contact_nicks=False)
        self.password = os.path.join(root, "password")
        with open(self.password, "w") as f:
            f.write("me-secret\n")
        os.chmod(self.password, 0o600)

    def stop(self):
        self.server.stop()
        self.port_held.close()


class Quib(ConsoleJson):
    def __init__(self, net):
        config_home = os.path.join(net.root, "config")
        os.makedirs(os.path.join(config_home, "quib"))
        super().__init__([PROGRAM, "--json", "--messenger", "xmpp", "--jid", ME, "--password-file", net.password,
                          "--xmpp-server", f"127.0.0.1:{net.port}", "--xmpp-ca", net.ca], config_home)

    async def event(self, kind, **wanted):
        """The next event of that kind holding what is wanted; others before it are dropped."""
        return await self.next_event(
            lambda got: got.get("event") == kind and all(got.get(key) == value for key, value in wanted.items()),
            kind, WAIT)


async def answers_hi(session, what):
    session.write(chat(ANN + "/phone", b"hi"))
    reply = await within(session.next_stanza("message", WAIT), f"Quib's reply to hi {what}")
    check(reply.findtext("{jabber:client}body") == "Hello ", f"the reply to hi {what}")
    check(reply.get("to") == ANN + "/phone", f"the reply to hi {what} goes back where it came from")


async def scenario(net, undo):
    await net.server.start()
    quib = Quib(net)
    await quib.start()
    session = await within(net.server.next_session(WAIT), "Quib signing in")
    await quib.event("status")
    await answers_hi(session, "before anything hostile")

    # Big stanzas within the bounds, each sent at once and nothing after it: libstrophe keeps the end of
    # what came inside, where no socket shows it, and all of it must still be read.
    for size in range(300000, 1000001, 100000):
        session.write(b"<message from='ann@localhost/phone' to='me@localhost/quib' type='chat'><body>hi</body>"
                      b"<x xmlns='urn:example'>" + b"z" * size + b"</x></message>")
        reply = await within(session.next_stanza("message", WAIT), f"Quib's reply to hi with {size} bytes beside it")
        check(reply.findtext("{jabber:client}body") == "Hello ", f"the reply to hi with {size} bytes beside it")
    print("ok: big stanzas are read whole, with nothing sent after them", flush=True)

    for what, sent, reason in HOSTILE:
        said_before = quib.errors().count("lost the connection")
        session.write(sent)
        await until(lambda: reason in quib.errors(), f"Quib saying why it left after {what}: {quib.errors()!r}")
        session = await within(net.server.next_session(WAIT), f"Quib signing in again after {what}")
        await until(lambda: "connected to the XMPP server again" in quib.errors()[-200:],
                    f"Quib saying it is back after {what}")
        check(quib.running(), f"Quib still runs after {what}")
        check(quib.errors().count("lost the connection") == said_before + 1, f"the loss after {what} said once")
        await answers_hi(session, f"after {what}")
        print(f"ok: {what} ends the connection, said once, and Quib is back", flush=True)

    # A text longer than Quib takes: the stanza is dropped and said, the connection stays.
    said_before = quib.errors().count("lost the connection")
    session.write(chat("x@evil.test/r", b"y" * (8 << 20)))
    await until(lambda: "a message from x@evil.test/r was dropped" in quib.errors(),
                f"Quib saying it dropped the body of 8 MiB: {quib.errors()[-400:]!r}")
    await answers_hi(session, "after a body of 8 MiB, on the same connection")
    check(quib.errors().count("lost the connection") == said_before, "a body too long ends no connection")
    print("ok: a body of 8 MiB is dropped, said, and the connection goes on", flush=True)

    # A stranger whose nickname is never told: answered, and named with the address beside the name.
    session.write(chat("x@evil.test/r", b"ty"))
    reply = await within(session.next_stanza("message", WAIT), "Quib's reply to the stranger's ty")
    check(reply.findtext("{jabber:client}body") == "x:) No Problem ", "the reply to the stranger's ty")
    sent = await quib.event("sent", text="x:) No Problem ")
    check(sent.get("to") == "x (x@evil.test)", f"the console names the stranger by its address too: {sent}")
    print("ok: a stranger whose nickname is never told is answered, named with its address", flush=True)

    code = await quib.end(WAIT)
    check(code == 0, f"Quib ended with {code}: {quib.errors()}")
    check(b"secret" not in quib.stderr, "the password never shows")


def diagnose(root):
    console_json.diagnose(Quib.started)


def main():
    harness.run(scenario, "Quib's own XMPP session withstood the hostile server", prefix="quib-hostile-",
                network=Network, deadline=DEADLINE, started=Quib.started, diagnose=diagnose)


if __name__ == "__main__":
    main()
