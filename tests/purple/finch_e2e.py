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
import json
import os
import shlex
import shutil
import signal
import socket
import subprocess
import sys
import tempfile
import time

import slixmpp

CONSOLE = sys.argv[1]
WAIT = 10.0        # the longest any one expected thing may take, in seconds
DEADLINE = 90.0    # the whole run, well inside CTest's timeout
SERVICE = "im.pidgin.purple.PurpleService"
ME, ME_PASSWORD, ME_ALIAS = "me@localhost", "me-secret", "Me"
ANN, ANN_PASSWORD, ANN_ROSTER_NAME = "ann@localhost", "ann-secret", "Ann Example"
GREETING = "Hello I Am Quib, An Msn Messenger Assistant"


class Failed(Exception):
    pass


def check(condition, what):
    if not condition:
        raise Failed(what)


def free_port():
    with socket.socket() as s:
        s.bind(("127.0.0.1", 0))
        return s.getsockname()[1]


class Network:
    """prosody and Finch in a throw-away folder, and calls to Finch over D-Bus."""

    def __init__(self, root):
        self.root = root
        self.port = free_port()
        self.prosody = None
        self.finch_pid = None
        self.tmux = os.path.join(root, "tmux.sock")
        self.home = os.path.join(root, "home")
        self.purple = os.path.join(root, "purple")
        for folder in (self.home, self.purple, os.path.join(root, "data"), os.path.join(root, "certs")):
            os.makedirs(folder)

    # --- the XMPP server
    def start_prosody(self):
        config = os.path.join(self.root, "prosody.cfg.lua")
        with open(config, "w") as f:
            f.write(f"""
run_as_root = true
pidfile = "{self.root}/prosody.pid"
data_path = "{self.root}/data"
certificates = "{self.root}/certs"
log = {{ info = "{self.root}/prosody.log" }}
interfaces = {{ "127.0.0.1" }}
c2s_ports = {{ {self.port} }}
c2s_direct_tls_ports = {{ }}
s2s_ports = {{ }}
http_ports = {{ }}
https_ports = {{ }}
c2s_require_encryption = false
allow_unencrypted_plain_auth = true
authentication = "internal_plain"
modules_enabled = {{ "roster", "saslauth", "disco", "ping", "vcard_legacy", "vcard4", "pep", "private" }}
modules_disabled = {{ "s2s", "tls", "offline" }}
VirtualHost "localhost"
""")
        for user, password in (("me", ME_PASSWORD), ("ann", ANN_PASSWORD)):
            subprocess.run(["prosodyctl", "--config", config, "register", user, "localhost", password],
                           check=True, timeout=WAIT, stdout=subprocess.DEVNULL)
        # Each is in the other's roster, so presence goes both ways from the start.
        rosters = os.path.join(self.root, "data", "localhost", "roster")
        os.makedirs(rosters)
        for user, contact, name in (("me", ANN, ANN_ROSTER_NAME), ("ann", ME, ME_ALIAS)):
            with open(os.path.join(rosters, user + ".dat"), "w") as f:
                f.write('return {\n\t[false] = { ["version"] = 1; };\n'
                        f'\t["{contact}"] = {{ ["subscription"] = "both"; ["groups"] = {{}}; ["name"] = "{name}"; }};\n'
                        '};\n')
        self.prosody = subprocess.Popen(["prosody", "--config", config, "-F"], stdout=subprocess.DEVNULL,
                                        stderr=subprocess.DEVNULL)

    async def prosody_listening(self):
        async def listening():
            try:
                _, writer = await asyncio.open_connection("127.0.0.1", self.port)
                writer.close()
                return True
            except OSError:
                return False
        await until(listening, "prosody listens")

    # --- Finch
    def start_finch(self):
        accounts = os.path.join(self.purple, "accounts.xml")
        if not os.path.exists(accounts):
            with open(accounts, "w") as f:
                f.write(f"""<?xml version='1.0' encoding='UTF-8' ?>
<account version='1.0'>
 <account>
  <protocol>prpl-jabber</protocol>
  <name>{ME}/finch</name>
  <password>{ME_PASSWORD}</password>
  <alias>{ME_ALIAS}</alias>
  <settings>
   <setting name='connect_server' type='string'>127.0.0.1</setting>
   <setting name='port' type='int'>{self.port}</setting>
   <setting name='connection_security' type='string'>opportunistic_tls</setting>
   <setting name='auth_plain_in_clear' type='bool'>1</setting>
  </settings>
  <settings ui='gnt-purple'>
   <setting name='auto-login' type='bool'>1</setting>
  </settings>
 </account>
</account>
""")
        # Finch runs below the pane's shell rather than as the pane itself: tmux resumes a pane's own
        # process when it stops, and the last check stops Finch on purpose.
        command = (f"env HOME={shlex.quote(self.home)} finch -c {shlex.quote(self.purple)} "
                   f"2>>{shlex.quote(os.path.join(self.root, 'finch.log'))}; exit")
        subprocess.run(["tmux", "-S", self.tmux, "-f", "/dev/null", "new-session", "-d", "-x", "120", "-y", "40",
                        command], check=True, timeout=WAIT)
        shown = subprocess.run(["tmux", "-S", self.tmux, "display-message", "-p", "#{pane_pid}"],
                               check=True, timeout=WAIT, capture_output=True, text=True)
        pane = int(shown.stdout.strip())
        end = time.monotonic() + WAIT
        while self.finch_pid is None:
            self.finch_pid = child_of(pane)
            check(self.finch_pid is not None or time.monotonic() < end, "Finch starts in its pane")
            time.sleep(0.02)

    def stop_finch(self):
        if self.finch_pid is None:
            return
        pid, self.finch_pid = self.finch_pid, None
        stop_pid(pid)
        subprocess.run(["tmux", "-S", self.tmux, "kill-server"], stdout=subprocess.DEVNULL,
                       stderr=subprocess.DEVNULL, timeout=WAIT)

    async def finch_signed_in(self):
        async def signed_in():
            if not self.service_on_bus():
                return None
            accounts = self.call("PurpleAccountsGetAllActive")
            return accounts[0] if accounts and self.call("PurpleAccountIsConnected", accounts[0]) == 1 else None
        return await until(signed_in, "Finch signs in")

    def stop(self):
        self.stop_finch()
        if self.prosody is not None and self.prosody.poll() is None:
            self.prosody.terminate()
            try:
                self.prosody.wait(timeout=WAIT)
            except subprocess.TimeoutExpired:
                self.prosody.kill()
                self.prosody.wait()

    # --- D-Bus, with dbus-send
    def service_on_bus(self):
        return self.dbus_send("org.freedesktop.DBus", "/org/freedesktop/DBus", "org.freedesktop.DBus.NameHasOwner",
                              ["string:" + SERVICE]) is True

    def call(self, method, *args):
        typed = [("int32:%d" % a) if isinstance(a, int) else ("string:" + a) for a in args]
        return self.dbus_send(SERVICE, "/im/pidgin/purple/PurpleObject", "im.pidgin.purple.PurpleInterface." + method,
                              typed)

    @staticmethod
    def dbus_send(destination, path, method, args):
        done = subprocess.run(["dbus-send", "--session", "--print-reply", "--reply-timeout=2000",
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


async def until(probe, what, timeout=WAIT):
    """Asks probe() every 50 ms until it gives something true; fails after timeout."""
    end = time.monotonic() + timeout
    while True:
        got = probe()
        if asyncio.iscoroutine(got):
            got = await got
        if got:
            return got
        check(time.monotonic() < end, f"timed out waiting until {what}")
        await asyncio.sleep(0.05)


class Contact(slixmpp.ClientXMPP):
    """ann at her own program: what she receives from the user, and the user's presence as she sees it."""

    def __init__(self, port):
        super().__init__(ANN + "/script", ANN_PASSWORD)
        self.port = port
        self.register_plugin("xep_0071")
        self.started = asyncio.Event()
        self.received = asyncio.Queue()
        self.shows = asyncio.Queue()
        self.add_event_handler("session_start", self.on_start)
        self.add_event_handler("message", self.on_message)
        self.add_event_handler("presence", self.on_presence)

    async def on_start(self, _):
        self.send_presence()
        await self.get_roster()
        self.started.set()

    def on_message(self, message):
        if message["type"] == "chat" and message["from"].bare == ME and message["body"]:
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
        try:
            return await asyncio.wait_for(self.received.get(), WAIT)
        except asyncio.TimeoutError:
            raise Failed(f"timed out waiting for {what}")

    async def expect(self, text, what):
        got = await self.next_message(what)
        check(got == text, f"{what}: expected {text!r}, got {got!r}")

    async def sees(self, show):
        end = time.monotonic() + WAIT
        while True:
            try:
                seen = await asyncio.wait_for(self.shows.get(), max(0.01, end - time.monotonic()))
            except asyncio.TimeoutError:
                raise Failed(f"the contact never saw the user {show}")
            if seen == show:
                return


class Quib:
    """quib-console --json --messenger purple, with its events in order."""
    started = []  # every one, to be stopped at the end whatever happened

    def __init__(self):
        Quib.started.append(self)
        self.process = None
        self.events = asyncio.Queue()
        self.stderr = b""

    async def start(self):
        self.process = await asyncio.create_subprocess_exec(
            CONSOLE, "--json", "--messenger", "purple", stdin=subprocess.PIPE, stdout=subprocess.PIPE,
            stderr=subprocess.PIPE)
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


async def scenario(net, contact, quib):
    net.start_prosody()
    await net.prosody_listening()
    net.start_finch()
    account = await net.finch_signed_in()
    contact.go_online()
    await asyncio.wait_for(contact.started.wait(), WAIT)
    await contact.sees("available")

    # The contact writes first, so Finch has the conversation open when Quib starts.
    contact.say("hello there, anyone?")
    await until(lambda: net.call("PurpleGetIms"), "Finch opens the conversation")

    await quib.start()
    await quib.expect({"event": "nickname", "text": ME_ALIAS + " [Quib Loaded]"}, {"event": "status", "code": 34},
                      {"event": "typed", "text": GREETING}, {"event": "said", "to": ANN_ROSTER_NAME, "text": GREETING})
    second = await quib.event("second greeting line")
    check(second["event"] == "typed" and second["text"].startswith("Visit My Website At ")
          and second["text"].endswith(" And Download Me"), f"the second greeting line: {second}")
    await quib.expect({"event": "said", "to": ANN_ROSTER_NAME, "text": second["text"]}, {"event": "mood", "level": 0})
    await until(lambda: b"quib: attached to Pidgin/Finch over D-Bus" in quib.stderr, "Quib says where it attached")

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

    # Finch goes away and comes back; Quib keeps running and answers again.
    net.stop_finch()
    await until(lambda: not net.service_on_bus(), "Finch leaves the bus")
    await asyncio.sleep(0.3)
    check(quib.running(), "Quib keeps running while Finch is gone")
    net.start_finch()
    account = await net.finch_signed_in()
    await contact.sees("available")
    await answers(contact, quib, "hi", "Hello ", "the reply to hi after Finch restarted")
    await answers(contact, quib, "ty", ANN_ROSTER_NAME + ":) No Problem ", "the reply to ty after Finch restarted")
    # The nickname and status go to the account as the new Finch numbers it.
    net.call("PurpleAccountSetAlias", account, "Someone Else")
    quib.command("restore")
    await until(lambda: net.call("PurpleAccountGetAlias", account) == ME_ALIAS, "the alias is restored again")

    code = await quib.end()
    check(code == 0, f"Quib ended with {code}: {quib.stderr.decode(errors='replace')}")

    # A client that has stopped answering: Quib gives up after its call timeout instead of hanging.
    os.kill(net.finch_pid, signal.SIGSTOP)
    try:
        stuck = Quib()
        await stuck.start()
        code = await stuck.end()
        await until(lambda: b"did not answer" in stuck.stderr, "Quib says the client did not answer")
        check(code == 1, f"Quib ended with {code} on a client that does not answer")
    finally:
        os.kill(net.finch_pid, signal.SIGCONT)


async def main():
    root = tempfile.mkdtemp(prefix="quib-finch-")
    net = Network(root)
    contact = Contact(net.port)
    quib = Quib()
    try:
        await asyncio.wait_for(scenario(net, contact, quib), DEADLINE)
        print("Quib answered on Finch, before and after a restart of the client")
        return 0
    except (Failed, asyncio.TimeoutError, subprocess.SubprocessError) as failure:
        print(f"FAILED: {failure or 'the whole run took too long'}")
        for log in ("finch.log", "prosody.log"):
            path = os.path.join(root, log)
            if os.path.exists(path):
                with open(path, errors="replace") as f:
                    print(f"--- {log} (end)\n" + "".join(f.readlines()[-20:]))
        return 1
    finally:
        for started in Quib.started:
            started.stop()
        contact.disconnect()
        net.stop()
        shutil.rmtree(root, ignore_errors=True)


def interrupted(signum, _):
    raise SystemExit(128 + signum)


if __name__ == "__main__":
    for s in (signal.SIGTERM, signal.SIGINT, signal.SIGHUP):
        signal.signal(s, interrupted)
    sys.exit(asyncio.run(main()))
