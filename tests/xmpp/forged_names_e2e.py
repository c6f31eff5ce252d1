"""quib-console on its own XMPP session against a private prosody, with
answer-only and mute in its settings, end to end:

    forged_names_e2e.py QUIB-CONSOLE

The user's roster names ann@localhost "Ann" and boss@localhost "Boss"; the
settings say answer-only = Ann, dave, boss@localhost and mute = Boss.
Contacts write "hi" one after another: Ann is answered; mallory, calling
itself "Ann" and then "boss@localhost" in its messages, is not; dave, a
stranger whose address begins with a listed name, is not; Boss is not
answered under the nickname "Friend" either. The console names each one
held back, with the address beside any name that is not the user's own.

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
from contact import ScriptedContact  # noqa: E402
from hostile_xmpp import escape, make_certificates  # noqa: E402
from prosody import DOMAIN, Prosody  # noqa: E402
from scenario import check  # noqa: E402

PROGRAM = sys.argv[1]
WAIT = 15.0        # the longest any one expected thing may take, in seconds
DEADLINE = 150.0   # the whole run, inside CTest's timeout
ME = "me@localhost"
USERS = {"me": "me-secret", "ann": "ann-secret", "boss": "boss-secret", "mallory": "mallory-secret",
         "dave": "dave-secret"}
NICK_NS = "http://jabber.org/protocol/nick"

until = functools.partial(harness.until, timeout=WAIT)
within = functools.partial(harness.within, timeout=WAIT)

# Who writes "hi", the nickname in the message, and what the console says of it: answered (sent) to the
# name, or held back (skipped) as from the name, for the reason.
CASES = [
    ("ann", None, "sent", "Ann", None),
    ("mallory", "Ann", "skipped", "Ann (mallory@localhost)", "not-listed"),
    ("mallory", "boss@localhost", "skipped", "boss@localhost (mallory@localhost)", "not-listed"),
    ("dave", None, "skipped", "dave (dave@localhost)", "not-listed"),
    ("boss", "Friend", "skipped", "Boss", "muted"),
    ("ann", "Mallory", "sent", "Ann", None),
]


class Network:
    def __init__(self, root):
        self.root = root
        self.port_held = server_ports.reserve_port()
        self.port = self.port_held.getsockname()[1]
        self.prosody = Prosody(root, self.port, WAIT)
        self.ca, certificate, key = make_certificates(self.prosody.certs, WAIT)
        self.prosody.configure(f"""c2s_require_encryption = true
authentication = "internal_hashed"
modules_enabled = {{ "roster", "saslauth", "tls", "disco", "ping", "pep", "private" }}
modules_disabled = {{ "s2s", "offline" }}
VirtualHost "{DOMAIN}"
  ssl = {{ certificate = "{certificate}", key = "{key}" }}
""")
        self.prosody.register(USERS)
        self.prosody.write_roster("me", {"ann@localhost": "Ann", "boss@localhost": "Boss"})
        self.password = os.path.join(root, "password")
        with open(self.password, "w") as f:
            f.write(USERS["me"] + "\n")
        os.chmod(self.password, 0o600)

    def stop(self):
        self.prosody.stop()
        self.port_held.close()


class Writer(ScriptedContact):
    def __init__(self, net, user):
        super().__init__(f"{user}@{DOMAIN}/script", USERS[user], (), WAIT)
        self.ca_certs = net.ca
        self.net = net

    async def online(self):
        self.connect(("127.0.0.1", self.net.port), use_ssl=False, force_starttls=True)
        await within(self.started.wait(), f"{self.boundjid} signing in")

    def say_hi(self, nick):
        named = f"<nick xmlns='{NICK_NS}'>{escape(nick)}</nick>" if nick is not None else ""
        # To Quib's resource itself, which is there from its start: a message to the bare address before the
        # server has seen Quib's presence would find no one to go to.
        self.send_raw(f"<message to='{ME}/quib' type='chat'><body>hi</body>{named}</message>")


class Quib(ConsoleJson):
    def __init__(self, net):
        config_home = os.path.join(net.root, "config")
        os.makedirs(os.path.join(config_home, "quib"))
        with open(os.path.join(config_home, "quib", "quib.conf"), "w") as f:
            f.write("answer-only = Ann, dave, boss@localhost\nmute = Boss\n")
        super().__init__([PROGRAM, "--json", "--messenger", "xmpp", "--jid", ME, "--password-file", net.password,
                          "--xmpp-server", f"127.0.0.1:{net.port}", "--xmpp-ca", net.ca], config_home)

    async def event(self, kinds):
        """The next event of one of these kinds; others before it are dropped."""
        return await self.next_event(lambda got: got.get("event") in kinds, kinds, WAIT)


async def scenario(net, undo):
    net.prosody.start()
    await net.prosody.listening()
    writers = {}
    for user in ("ann", "boss", "mallory", "dave"):
        writers[user] = Writer(net, user)
        await writers[user].online()
        undo(writers[user].disconnect)
    quib = Quib(net)
    await quib.start()
    await quib.event(("status",))
    for user, nick, kind, name, reason in CASES:
        what = f"{user} as {nick!r}"
        writers[user].say_hi(nick)
        got = await quib.event(("sent", "skipped"))
        check(got["event"] == kind, f"{what}: expected {kind}, got {got}")
        if kind == "sent":
            check(got.get("to") == name, f"{what}: answered as {got.get('to')!r}, not {name!r}")
        else:
            check(got.get("from") == name and got.get("reason") == reason,
                  f"{what}: expected held back as {name!r} ({reason}), got {got}")
        print(f"ok: {what} is {'answered' if kind == 'sent' else 'held back: ' + reason}", flush=True)
    code = await quib.end(WAIT)
    check(code == 0, f"Quib ended with {code}: {quib.errors()}")


def diagnose(root):
    console_json.diagnose(Quib.started)
    harness.show_logs(root, ("prosody.log",), 30)


def main():
    harness.run(scenario, "Names the contacts chose matched none of the user's lists", prefix="quib-names-",
                network=Network, deadline=DEADLINE, started=Quib.started, diagnose=diagnose)


if __name__ == "__main__":
    main()
