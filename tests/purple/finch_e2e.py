"""Quib on a real Finch, end to end.

Runs on a private network on 127.0.0.1 and the private session bus that
on_finch.sh starts: an XMPP server (prosody) with two accounts, Finch signed
in as the user "me" under tmux, a scripted contact "ann" (slixmpp) whose roster
name is "Ann Example", and quib-console --json --messenger purple attached to
Finch. The contact opens the conversation before Quib starts, so the greeting
has somewhere to go. Then the contact writes and reads Quib's replies, the
user's alias and status are checked in the client and at the contact's end,
Restore Original Nickname puts them back, and Finch is stopped and started
again while Quib keeps running and goes on answering. Last, a Quib started
on a Finch that has stopped answering gives up instead of hanging.

Every wait is bounded; every process started here is stopped at the end.
"""

import asyncio
import functools
import json
import os
import shlex
import signal
import subprocess
import sys
import time
from xml.etree import ElementTree

sys.path.insert(0, os.path.join(os.path.dirname(os.path.abspath(__file__)), "..", "harness"))
import scenario as harness  # noqa: E402
import server_ports  # noqa: E402
from contact import ScriptedContact  # noqa: E402
from prosody import Prosody  # noqa: E402
from scenario import Failed, check  # noqa: E402,F401 (the scenarios take them from here)

CONSOLE = sys.argv[1]
WAIT = 10.0        # the longest any one expected thing may take, in seconds
DEADLINE = 90.0    # the whole run, well inside CTest's timeout
SERVICE = "im.pidgin.purple.PurpleService"
ME, ME_PASSWORD, ME_ALIAS = "me@localhost", "me-secret", "Me"
ANN, ANN_PASSWORD, ANN_ROSTER_NAME = "ann@localhost", "ann-secret", "Ann Example"
GREETING = "Hello I Am Quib, An Msn Messenger Assistant"

until = functools.partial(harness.until, timeout=WAIT)
within = functools.partial(harness.within, timeout=WAIT)
stop_process = functools.partial(harness.stop_process, timeout=WAIT)


class SessionBus:
    """A session bus of its own, for another user's client and Quib beside the one of on_finch.sh."""

    def __init__(self, root):
        self.daemon = subprocess.Popen(["dbus-daemon", "--session", "--nofork", "--print-address=1",
                                        f"--address=unix:path={root}/session-bus"],
                                       stdout=subprocess.PIPE, stderr=subprocess.DEVNULL, text=True)
        self.address = self.daemon.stdout.readline().strip()
        check(self.address.startswith("unix:"), "a session bus of its own starts")

    def stop(self):
        stop_process(self.daemon)


class Network:
    """prosody and Finch in a throw-away folder, and calls to Finch over D-Bus: on the session bus of
    on_finch.sh, or on a bus given (another user's). Several IRC accounts of the user's have the nicks
    given, on the IRC server of this network or of another one (irc_port)."""

    def __init__(self, root, client="finch", kinds=("xmpp",), irc_alias="", bus=None, irc_nicks=("me",),
                 irc_port=None, rooms=False):
        self.root = root
        self.client = client  # "finch" or "pidgin"
        self.kinds = kinds    # the user's accounts in the client's order: "xmpp", "irc"
        self.irc_alias = irc_alias
        self.bus = bus        # a SessionBus, or None for the one the scenario runs on
        self.irc_nicks = irc_nicks
        self.rooms = rooms    # a chat room service on the XMPP server
        # The IRC server of another network is held by that network.
        self.ports_held = [server_ports.reserve_port()] + ([] if irc_port else [server_ports.reserve_port()])
        self.port = self.ports_held[0].getsockname()[1]
        self.irc_port = irc_port or self.ports_held[1].getsockname()[1]
        self.prosody = Prosody(root, self.port, WAIT)
        self.ngircd = None
        self.xvfb = None
        self.display = None
        self.pidgin = None
        self.client_pid = None
        self.tmux = None  # the socket of the tmux server Finch runs under now
        self.tmux_servers = 0
        self.home = os.path.join(root, "home")
        self.purple = os.path.join(root, "purple")
        for folder in (self.home, self.purple):
            os.makedirs(folder)

    # --- the XMPP server
    def start_prosody(self):
        # Plain text on the loopback: the client's own connection is not what these scenarios test.
        self.prosody.configure("""c2s_require_encryption = false
allow_unencrypted_plain_auth = true
authentication = "internal_plain"
modules_enabled = { "roster", "saslauth", "disco", "ping", "vcard_legacy", "vcard4", "pep", "private" }
modules_disabled = { "s2s", "tls", "offline" }
VirtualHost "localhost"
""" + ('Component "conference.localhost" "muc"\n    muc_room_locking = false\n' if self.rooms else ""))
        self.prosody.register({"me": ME_PASSWORD, "ann": ANN_PASSWORD})
        # Each is in the other's roster.
        self.prosody.write_roster("me", {ANN: ANN_ROSTER_NAME})
        self.prosody.write_roster("ann", {ME: ME_ALIAS})
        self.prosody.start()

    async def prosody_listening(self):
        await self.prosody.listening()

    # --- the IRC server
    def start_ngircd(self):
        config = os.path.join(self.root, "ngircd.conf")
        with open(config, "w") as f:
            f.write(f"""[Global]
Name = irc.localhost
Info = Quib test network
AdminInfo1 = Quib test network
AdminInfo2 = loopback only
AdminEMail = nobody@localhost
Listen = 127.0.0.1
Ports = {self.irc_port}
MotdPhrase = "Quib test network"
[Options]
PAM = no
Ident = no
DNS = no
""")
        with open(os.path.join(self.root, "ngircd.log"), "ab") as log:
            self.ngircd = subprocess.Popen(["ngircd", "--nodaemon", "--config", config], stdout=log, stderr=log)

    def stop_ngircd(self):
        stop_process(self.ngircd)
        self.ngircd = None

    async def ngircd_listening(self):
        await until(lambda: harness.listening(self.ngircd, self.irc_port, "ngircd"), "ngircd listens")

    # --- the client: Finch under tmux, or Pidgin under Xvfb
    def account_xml(self, kind):
        ui = "gtk-gaim" if self.client == "pidgin" else "gnt-purple"
        login = f"""  <settings ui='{ui}'>
   <setting name='auto-login' type='bool'>1</setting>
  </settings>
"""
        if kind == "irc":
            return "".join(self.irc_account_xml(nick, login) for nick in self.irc_nicks)
        return f""" <account>
  <protocol>prpl-jabber</protocol>
  <name>{ME}/{self.client}</name>
  <password>{ME_PASSWORD}</password>
  <alias>{ME_ALIAS}</alias>
  <settings>
   <setting name='connect_server' type='string'>127.0.0.1</setting>
   <setting name='port' type='int'>{self.port}</setting>
   <setting name='connection_security' type='string'>opportunistic_tls</setting>
   <setting name='auth_plain_in_clear' type='bool'>1</setting>
  </settings>
{login} </account>
"""

    def irc_account_xml(self, nick, login):
        alias = f"  <alias>{self.irc_alias}</alias>\n" if self.irc_alias else ""
        return f""" <account>
  <protocol>prpl-irc</protocol>
  <name>{nick}@127.0.0.1</name>
{alias}  <settings>
   <setting name='port' type='int'>{self.irc_port}</setting>
   <setting name='ssl' type='bool'>0</setting>
   <setting name='encoding' type='string'>UTF-8</setting>
  </settings>
{login} </account>
"""

    def put_first(self, protocol):
        """Moves the account of that protocol to the top of the client's account order (the client stopped)."""
        accounts = os.path.join(self.purple, "accounts.xml")
        tree = ElementTree.parse(accounts)
        top = tree.getroot()
        for account in list(top):
            if account.findtext("protocol") == protocol:
                top.remove(account)
                top.insert(0, account)
        tree.write(accounts, encoding="UTF-8", xml_declaration=True)

    def start_client(self):
        accounts = os.path.join(self.purple, "accounts.xml")
        if not os.path.exists(accounts):
            with open(accounts, "w") as f:
                f.write("<?xml version='1.0' encoding='UTF-8' ?>\n<account version='1.0'>\n" +
                        "".join(self.account_xml(kind) for kind in self.kinds) + "</account>\n")
        log = os.path.join(self.root, self.client + ".log")
        if self.client == "pidgin":
            self.start_xvfb()
            env = dict(os.environ, HOME=self.home, DISPLAY=self.display)
            with open(log, "ab") as errors:
                self.pidgin = subprocess.Popen(["pidgin", "-c", self.purple], env=env, stdout=subprocess.DEVNULL,
                                               stderr=errors)
            self.client_pid = self.pidgin.pid
            return
        # Finch runs below the pane's shell rather than as the pane itself: tmux resumes a pane's own
        # process when it stops, and the last check stops Finch on purpose. Each start has a tmux server
        # of its own: one whose Finch was killed is still ending while the next starts, and a new session
        # asked of it fails as it ends.
        self.tmux_servers += 1
        self.tmux = os.path.join(self.root, f"tmux-{self.tmux_servers}.sock")
        bus = f"DBUS_SESSION_BUS_ADDRESS={shlex.quote(self.bus.address)} " if self.bus else ""
        command = (f"env HOME={shlex.quote(self.home)} {bus}finch -c {shlex.quote(self.purple)} "
                   f"2>>{shlex.quote(log)}; exit")
        subprocess.run(["tmux", "-S", self.tmux, "-f", "/dev/null", "new-session", "-d", "-x", "120", "-y", "40",
                        command], check=True, timeout=WAIT)
        shown = subprocess.run(["tmux", "-S", self.tmux, "display-message", "-p", "#{pane_pid}"],
                               check=True, timeout=WAIT, capture_output=True, text=True)
        pane = int(shown.stdout.strip())
        end = time.monotonic() + WAIT
        while self.client_pid is None:
            self.client_pid = child_of(pane)
            check(self.client_pid is not None or time.monotonic() < end, "Finch starts in its pane")
            time.sleep(0.02)

    def start_xvfb(self):
        if self.xvfb is None:
            self.xvfb, self.display = harness.start_xvfb(1024, 768)

    def stop_client(self):
        if self.client_pid is None:
            return
        pid, self.client_pid = self.client_pid, None
        if self.pidgin is not None:
            stop_process(self.pidgin)
            self.pidgin = None
            return
        stop_pid(pid)
        subprocess.run(["tmux", "-S", self.tmux, "kill-server"], stdout=subprocess.DEVNULL,
                       stderr=subprocess.DEVNULL, timeout=WAIT)

    async def quit_client(self):
        """Quits the client as its own menu does, so it saves what it holds, then stops its process."""
        subprocess.run(["dbus-send", self.bus_option(), "--print-reply", "--reply-timeout=2000", "--dest=" + SERVICE,
                        "/im/pidgin/purple/PurpleObject", "im.pidgin.purple.PurpleInterface.PurpleCoreQuit"],
                       capture_output=True, timeout=WAIT)
        await until(lambda: not self.service_on_bus(), "the client leaves the bus")
        self.stop_client()

    def account_of(self, protocol, nick=None):
        name = f"{nick or self.irc_nicks[0]}@127.0.0.1" if protocol == "prpl-irc" else ME + "/" + self.client
        return self.call("PurpleAccountsFind", name, protocol)

    async def client_signed_in(self, protocol="prpl-jabber", nick=None):
        """The account of that protocol (the IRC account of that nick) once it has signed in."""
        async def signed_in():
            if not self.service_on_bus():
                return None
            account = self.account_of(protocol, nick)
            return account if account and self.call("PurpleAccountIsConnected", account) == 1 else None
        return await until(signed_in, f"the client signs in on {protocol}")

    def kill_client(self):
        """Finch killed at once, with no chance to save what it holds."""
        pid, self.client_pid = self.client_pid, None
        os.kill(pid, signal.SIGKILL)
        subprocess.run(["tmux", "-S", self.tmux, "kill-server"], stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL,
                       timeout=WAIT)

    def stop_prosody(self):
        self.prosody.stop()

    def stop(self):
        self.stop_client()
        self.stop_prosody()
        stop_process(self.ngircd)
        stop_process(self.xvfb)
        for held in self.ports_held:
            held.close()

    # --- D-Bus, with dbus-send
    def service_on_bus(self):
        return self.dbus_send("org.freedesktop.DBus", "/org/freedesktop/DBus", "org.freedesktop.DBus.NameHasOwner",
                              ["string:" + SERVICE]) is True

    def call(self, method, *args):
        """Calls the client; an int goes as int32, a str as string, a dict as a{ss}."""
        typed = []
        for a in args:
            if isinstance(a, int):
                typed.append("int32:%d" % a)
            elif isinstance(a, dict):
                typed.append("dict:string:string:" + ",".join(f"{k},{v}" for k, v in a.items()))
            else:
                typed.append("string:" + a)
        return self.dbus_send(SERVICE, "/im/pidgin/purple/PurpleObject", "im.pidgin.purple.PurpleInterface." + method,
                              typed)

    def bus_option(self):
        return "--bus=" + self.bus.address if self.bus else "--session"

    def dbus_send(self, destination, path, method, args):
        done = subprocess.run(["dbus-send", self.bus_option(), "--print-reply", "--reply-timeout=2000",
                               "--dest=" + destination, path, method] + args,
                              capture_output=True, text=True, timeout=WAIT)
        check(done.returncode == 0, f"{method} answered: {done.stderr.strip()}")
        values = [line.strip() for line in done.stdout.splitlines()[1:]]
        if not values:
            return None
        first = values[0]
        if first.startswith("array"):
            return [int(v.split()[1]) for v in values[1:] if v.startswith("int32")]
        kind, _, value = first.partition(" ")
        if kind == "string":
            return "\n".join([value] + values[1:])[1:-1]
        if kind == "boolean":
            return value == "true"
        return int(value)


def child_of(parent):
    for entry in os.listdir("/proc"):
        if entry.isdigit():
            try:
                with open(f"/proc/{entry}/stat") as f:
                    # The command name in brackets may hold blanks; the parent comes two fields after it.
                    if int(f.read().rsplit(")", 1)[1].split()[1]) == parent:
                        return int(entry)
            except (OSError, ValueError, IndexError):
                continue
    return None


def stop_pid(pid):
    try:
        os.kill(pid, signal.SIGTERM)
    except ProcessLookupError:
        return
    end = time.monotonic() + 3
    while time.monotonic() < end:
        try:
            os.kill(pid, 0)
        except ProcessLookupError:
            return
        time.sleep(0.05)
    try:
        os.kill(pid, signal.SIGKILL)
    except ProcessLookupError:
        pass


class Contact(ScriptedContact):
    """ann at her own program: what she receives from the user, and the user's presence as she sees it.
    Also the user's own other device, as Contact(port, ME + "/phone", ME_PASSWORD)."""

    def __init__(self, port, jid=ANN + "/script", password=ANN_PASSWORD):
        super().__init__(jid, password, ("xep_0071",), WAIT)
        self.port = port

    def on_message(self, message):
        if (message["type"] == "chat" and message["from"].bare == ME and message["from"] != self.boundjid
                and message["body"]):
            self.received.put_nowait(message["body"])

    def on_presence(self, presence):
        if presence["from"].bare == ME and presence["type"] in ("available", "away", "xa", "dnd", "chat"):
            self.shows.put_nowait(presence["show"] or "available")

    def go_online(self):
        self.connect(("127.0.0.1", self.port), use_ssl=False, force_starttls=False, disable_starttls=True)

    def say(self, text):
        self.send_message(mto=ME, mbody=text, mtype="chat")

    def say_in_markup(self, fallback, xhtml):
        message = self.make_message(mto=ME, mbody=fallback, mtype="chat")
        message["html"]["body"] = xhtml
        message.send()

    async def next_message(self, what):
        return await within(self.received.get(), what)

    async def expect(self, text, what):
        got = await self.next_message(what)
        check(got == text, f"{what}: expected {text!r}, got {got!r}")

    async def sees(self, show):
        await harness.first_in(self.shows, lambda seen: seen == show, f"the contact never saw the user {show}", WAIT)


class Quib:
    """quib-console --json --messenger purple, with its events in order; on the session bus of
    on_finch.sh, or on the bus given."""
    started = []  # every one, to be stopped at the end whatever happened

    def __init__(self, bus=None):
        Quib.started.append(self)
        self.process = None
        self.events = asyncio.Queue()
        self.stderr = b""
        self.env = dict(os.environ, DBUS_SESSION_BUS_ADDRESS=bus.address) if bus else None

    async def start(self):
        self.process = await asyncio.create_subprocess_exec(
            CONSOLE, "--json", "--messenger", "purple", stdin=subprocess.PIPE, stdout=subprocess.PIPE,
            stderr=subprocess.PIPE, env=self.env)
        asyncio.ensure_future(self.read_events())
        asyncio.ensure_future(self.read_errors())

    async def read_events(self):
        while line := await self.process.stdout.readline():
            self.events.put_nowait(json.loads(line))

    async def read_errors(self):
        while chunk := await self.process.stderr.read(4096):
            self.stderr += chunk

    async def event(self, what):
        try:
            return await asyncio.wait_for(self.events.get(), WAIT)
        except asyncio.TimeoutError:
            raise Failed(f"timed out waiting for Quib's {what}; its errors: {self.stderr.decode(errors='replace')}")

    async def expect(self, *expected):
        for wanted in expected:
            got = await self.event(wanted.get("event"))
            for key, value in wanted.items():
                check(got.get(key) == value, f"expected Quib's event {wanted}, got {got}")

    def command(self, name):
        self.process.stdin.write((json.dumps({"command": name}) + "\n").encode())

    async def until_event(self, wanted, what):
        """Reads and drops Quib's events up to the first one for which wanted() holds; gives it."""
        while not wanted(event := await self.event(what)):
            pass
        return event

    async def settle(self):
        """Reads and drops every event Quib has written so far, while it answers no contact's message: it
        answers its input in order, so its error for a line it cannot understand comes after all of them.
        (A line that comes while a reply waits for the client is answered at once, before that reply's
        events.)"""
        self.process.stdin.write(b'{"settle": true}\n')
        while "settle" not in (await self.event("error for the settling line")).get("message", ""):
            pass

    def running(self):
        return self.process.returncode is None

    async def end(self):
        self.process.stdin.close()
        try:
            return await asyncio.wait_for(self.process.wait(), WAIT)
        except asyncio.TimeoutError:
            raise Failed("Quib did not end with its input")

    def stop(self):
        if self.process is not None and self.process.returncode is None:
            self.process.kill()


async def answers(contact, quib, text, reply, what):
    contact.say(text)
    await contact.expect(reply, what)


async def conversation_open(net, contact, opening="hello there, anyone?"):
    """The server and the client up, the contact online and writing first, so that the client has the
    conversation open when Quib starts; gives the user's account."""
    net.start_prosody()
    await net.prosody_listening()
    net.start_client()
    account = await net.client_signed_in()
    contact.go_online()
    await asyncio.wait_for(contact.started.wait(), WAIT)
    await contact.sees("available")
    contact.say(opening)
    await until(lambda: net.call("PurpleGetIms"), "Finch opens the conversation")
    return account


async def basic(net, contact, quib):
    """The greeting, replies, the tag and Away, and Restore, on the client in net; gives the account."""
    account = await conversation_open(net, contact)

    await quib.start()
    await quib.expect({"event": "nickname", "text": ME_ALIAS + " [Quib Loaded]"}, {"event": "status", "code": 34},
                      {"event": "typed", "text": GREETING}, {"event": "said", "to": ANN_ROSTER_NAME, "text": GREETING})
    second = await quib.event("second greeting line")
    check(second["event"] == "typed" and second["text"].startswith("Visit My Website At ")
          and second["text"].endswith(" And Download Me"), f"the second greeting line: {second}")
    await quib.expect({"event": "said", "to": ANN_ROSTER_NAME, "text": second["text"]}, {"event": "mood", "level": 0})
    await until(lambda: b"quib-console: attached to Pidgin/Finch over D-Bus" in quib.stderr, "Quib says where it attached")

    # The greeting reaches the open conversation; the user is tagged and away, in the client and at the far end.
    await contact.expect(GREETING, "the greeting's first line")
    await contact.expect(second["text"], "the greeting's second line")
    check(net.call("PurpleAccountGetAlias", account) == ME_ALIAS + " [Quib Loaded]", "the alias is tagged")
    check(net.call("PurpleSavedstatusGetType", net.call("PurpleSavedstatusGetCurrent")) == 5, "the status is away")
    await contact.sees("away")

    # Replies, matched exactly on the text the contact typed.
    await answers(contact, quib, "hi", "Hello ", "the reply to hi")
    await quib.expect({"event": "sent", "to": ANN_ROSTER_NAME, "text": "Hello "},
                      {"event": "log", "line": ANN_ROSTER_NAME + ": Hello"}, {"event": "mood", "level": 5})
    await answers(contact, quib, "ty", ANN_ROSTER_NAME + ":) No Problem ", "the reply to ty, with the roster name")
    # No reply to "Hi": the next thing the contact receives is the answer to the next message.
    contact.say("Hi")
    await answers(contact, quib, "hi", "Hello ", "the reply after Hi, which gets none")
    await answers(contact, quib, "i (l) quib", "I Love You Too :> ", "the reply with a '>' in it")
    await answers(contact, quib, "coolz", ":)  ", "the reply that ends in two blanks")
    # The contact's program shows the bold text and sends a plain fallback beside it; the client takes the markup.
    contact.say_in_markup("a bold greeting", "<p><strong>hi</strong></p>")
    await contact.expect("Hello ", "the reply to a bold hi")
    # The menu's form feeds cannot cross XMPP; each arrives as a line break.
    await answers(contact, quib, "options", "Please Select An Option\n\n!Food\n!Drink\n!Play",
                  "the option menu")

    # Restore Original Nickname.
    quib.command("restore")
    await until(lambda: net.call("PurpleAccountGetAlias", account) == ME_ALIAS, "the alias is restored")
    await until(lambda: net.call("PurpleSavedstatusGetType", net.call("PurpleSavedstatusGetCurrent")) == 2,
                "the status is available")
    await contact.sees("available")
    return account


async def scenario(net, contact, quib):
    account = await basic(net, contact, quib)

    # Finch goes away and comes back; Quib keeps running and answers again (only a Quib that outlived the
    # client's going can answer on the new one).
    net.stop_client()
    await until(lambda: not net.service_on_bus(), "Finch leaves the bus")
    check(quib.running(), "Quib keeps running while Finch is gone")
    net.start_client()
    account = await net.client_signed_in()
    await contact.sees("available")
    await answers(contact, quib, "hi", "Hello ", "the reply to hi after Finch restarted")
    await answers(contact, quib, "ty", ANN_ROSTER_NAME + ":) No Problem ", "the reply to ty after Finch restarted")
    # The user gives the account an alias of their own in the new Finch: Restore, asked of the account as
    # that Finch numbers it, leaves it and says so.
    net.call("PurpleAccountSetAlias", account, "Someone Else")
    quib.command("restore")
    await until(lambda: b"Restore left your nickname as you set it in Pidgin/Finch: \"Someone Else\"" in quib.stderr,
                "Quib says it leaves the user's alias")
    check(net.call("PurpleAccountGetAlias", account) == "Someone Else", "the user's alias stays")

    code = await quib.end()
    check(code == 0, f"Quib ended with {code}: {quib.stderr.decode(errors='replace')}")

    # A client that has stopped answering: Quib gives up after its call timeout instead of hanging.
    os.kill(net.client_pid, signal.SIGSTOP)
    try:
        stuck = Quib()
        await stuck.start()
        code = await stuck.end()
        await until(lambda: b"did not answer" in stuck.stderr, "Quib says the client did not answer")
        check(code == 1, f"Quib ended with {code} on a client that does not answer")
    finally:
        os.kill(net.client_pid, signal.SIGCONT)


def run(prefix, scenario, passed, **network):
    """Runs one scenario as a CTest test and exits (harness.run): 0 when it passed, 1 with the end of the
    client's and the servers' logs when it did not. The scenario gets a fresh network, made with these
    options, and a way to hand over what must be undone at the end; every Quib started goes too."""
    harness.run(scenario, passed, prefix=prefix, network=lambda root: Network(root, **network), deadline=DEADLINE,
                started=Quib.started, diagnose=show_logs)


def show_logs(root):
    harness.show_logs(root, ("finch.log", "pidgin.log", "prosody.log", "ngircd.log"), 20)
    for started in Quib.started:
        print("--- Quib's errors\n" + started.stderr.decode(errors="replace"))


async def whole(net, undo):
    contact = Contact(net.port)
    undo(contact.disconnect)
    await scenario(net, contact, Quib())


if __name__ == "__main__":
    run("quib-finch-", whole, "Quib answered on Finch, before and after a restart of the client")
