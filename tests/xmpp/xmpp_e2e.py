"""Quib on its own XMPP session, end to end, through one of the two programs.

    xmpp_e2e.py console QUIB-CONSOLE [SERVER]   quib-console --json --messenger xmpp
    xmpp_e2e.py window QUIB [SERVER]            quib under QT_QPA_PLATFORM=offscreen
    xmpp_e2e.py window-menu QUIB [SERVER]       quib on a private Xvfb, its menu used as a screen
                                                reader's user does (under dbus-run-session)

SERVER is prosody (the default) or ejabberd.

Runs on a private network on 127.0.0.1: an XMPP server (prosody or ejabberd) that insists
on TLS, with a certificate signed by a certificate authority this test makes
with openssl; the user "me", who has published the nickname "Me" and whose
roster names the contact "Ann Example"; the contact "ann" and the user's own
other device "me@localhost/phone", both scripted with slixmpp.

1. Quib refuses to start, with a message and exit code 1 (the window program
   says it, and shows it in its message box until a signal closes it), for a
   password file others can read, a wrong password and a server certificate
   it cannot verify.
2. Quib signs in (the window program with the account in its settings file
   and --messenger auto): the contact sees the tagged nickname (as a notification and
   when asking) and the user Away; "hi" is answered; a room's message and the
   user's other device are not; a message that waited in the server's offline
   store is not answered hours late.
3. The server restarts while Quib runs: Quib says so, signs in again, the
   contact sees the tag and Away again, and "hi" is answered again.
4. (console) Restore Original Nickname: the contact sees the original
   nickname and the user available. Then, for a user who never published a
   nickname, Restore leaves nothing published. Last, quib-console --no-input
   runs as a service would, answers, and ends with 0 on SIGTERM.

5. (window-menu) Quib's window on a real X server: signed in, tagged, Away
   and answering, then Options > Restore Original Nickname chosen through
   the accessibility bus: the contact sees the original nickname and the
   user available.

Every wait is bounded; every process started here is stopped at the end.
"""

import asyncio
import functools
import json
import os
import shutil
import signal
import subprocess
import sys

import slixmpp

sys.path.insert(0, os.path.join(os.path.dirname(os.path.abspath(__file__)), "..", "harness"))
import scenario as harness  # noqa: E402
import server_ports  # noqa: E402
from contact import ScriptedContact  # noqa: E402
from ejabberd import Ejabberd  # noqa: E402
from prosody import DOMAIN, Prosody  # noqa: E402
from scenario import Failed, check  # noqa: E402,F401 (the benchmark takes them from here)

MODE, PROGRAM = sys.argv[1], sys.argv[2]
SERVER = sys.argv[3] if len(sys.argv) > 3 else "prosody"
WAIT = 15.0        # the longest any one expected thing may take, in seconds
DEADLINE = 150.0   # the whole run, inside CTest's timeout
ME, ME_PASSWORD, ME_NICK = "me@localhost", "me-secret", "Me"
ANN, ANN_PASSWORD, ANN_ROSTER_NAME = "ann@localhost", "ann-secret", "Ann Example"
NOBODY, NOBODY_PASSWORD = "nobody@localhost", "nobody-secret"  # a user without a published nickname
TAG = " [Quib Loaded]"
NICK_NODE = "http://jabber.org/protocol/nick"

until = functools.partial(harness.until, timeout=WAIT)
within = functools.partial(harness.within, timeout=WAIT)
stop_process = functools.partial(harness.stop_process, timeout=WAIT)


class Network:
    """The XMPP server with TLS in a throw-away folder, its certificate authority and the users' files."""

    def __init__(self, root):
        self.root = root
        # Held for the whole run (server_ports.py): nothing else is given it, the server listens on it.
        self.port_held = server_ports.reserve_port()
        self.port = self.port_held.getsockname()[1]
        self.server = Prosody(root, self.port, WAIT) if SERVER == "prosody" else Ejabberd(root, self.port, WAIT)
        self.certs = self.server.certs
        self.ca = os.path.join(self.certs, "ca.crt")
        self.make_certificates()
        if SERVER == "ejabberd":
            pem = os.path.join(self.certs, "localhost.pem")
            with open(pem, "w") as f:
                for part in ("localhost.key", "localhost.crt"):
                    with open(os.path.join(self.certs, part)) as piece:
                        f.write(piece.read())
            self.server.configure(pem, "".join(f"  {module}\n" for module in (
                "mod_roster: {}", "mod_disco: {}", "mod_caps: {}", "mod_offline: {}", "mod_ping: {}",
                "mod_carboncopy: {}", "mod_admin_extra: {}", "mod_pubsub:\n    plugins: [flat, pep]")))
        else:
            self.configure_prosody()
        self.server.register({"me": ME_PASSWORD, "ann": ANN_PASSWORD, "nobody": NOBODY_PASSWORD})
        self.server.write_roster("me", {ANN: ANN_ROSTER_NAME})
        # nobody's roster has no name for ann: Quib falls back to her address's local part.
        self.server.write_roster("nobody", {ANN: ""})
        # ann has both users in her roster.
        self.server.write_roster("ann", {ME: "Me", NOBODY: "Nobody"})

    def configure_prosody(self):
        self.server.configure(f"""c2s_require_encryption = true
authentication = "internal_hashed"
modules_enabled = {{ "roster", "saslauth", "tls", "disco", "ping", "pep", "private", "offline" }}
modules_disabled = {{ "s2s" }}
VirtualHost "{DOMAIN}"
  ssl = {{ certificate = "{self.certs}/localhost.crt", key = "{self.certs}/localhost.key" }}
""")

    def make_certificates(self):
        def openssl(*args):
            subprocess.run(["openssl", *args], check=True, timeout=WAIT, cwd=self.certs,
                           stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL)
        openssl("req", "-x509", "-newkey", "rsa:2048", "-nodes", "-keyout", "ca.key", "-out", "ca.crt",
                "-days", "2", "-subj", "/CN=Quib Test Authority")
        openssl("req", "-newkey", "rsa:2048", "-nodes", "-keyout", "localhost.key", "-out", "localhost.csr",
                "-subj", "/CN=localhost")
        with open(os.path.join(self.certs, "names.cnf"), "w") as f:
            f.write("subjectAltName=DNS:localhost\nbasicConstraints=CA:FALSE\n")
        openssl("x509", "-req", "-in", "localhost.csr", "-CA", "ca.crt", "-CAkey", "ca.key", "-CAcreateserial",
                "-out", "localhost.crt", "-days", "2", "-extfile", "names.cnf")

    def start(self):
        self.server.start()

    async def listening(self):
        await self.server.listening()

    def stop(self):
        self.server.stop()

    def end(self):
        """The server stopped for good, with whatever it started (ejabberd's port mapper)."""
        getattr(self.server, "end", self.server.stop)()

    def password_file(self, name, password, mode=0o600):
        path = os.path.join(self.root, name)
        with open(path, "w") as f:
            f.write(password + "\n")
        os.chmod(path, mode)
        return path


class Contact(ScriptedContact):
    """Someone at their own program: what they receive from the user (by the sending resource) and the
    user's presence and published nickname as they see them."""

    def __init__(self, net, jid=ANN + "/script", password=ANN_PASSWORD, watch=ME):
        super().__init__(jid, password, ("xep_0030", "xep_0060", "xep_0115", "xep_0163", "xep_0172"), WAIT)
        self.net = net
        self.watch = watch
        self.ca_certs = net.ca
        self.nicks = asyncio.Queue()
        self.add_event_handler("user_nick_publish", self.on_nick)
        self.add_event_handler("user_nick_retract", lambda message: self.nicks.put_nowait(""))

    def on_message(self, message):
        if message["type"] in ("chat", "normal") and message["from"].bare == self.watch and message["body"]:
            self.received.put_nowait((message["from"].resource, message["type"], message["body"]))

    def on_presence(self, presence):
        if presence["from"].bare != self.watch or presence["from"] == self.boundjid:
            return
        if presence["type"] in ("available", "away", "xa", "dnd", "chat"):
            self.shows.put_nowait((presence["from"].resource, presence["show"] or "available",
                                   presence["priority"]))
        elif presence["type"] == "unavailable":
            self.shows.put_nowait((presence["from"].resource, "unavailable", 0))

    def on_nick(self, message):
        if message["from"].bare == self.watch:
            nick = message.xml.find(".//{%s}nick" % NICK_NODE)
            self.nicks.put_nowait(nick.text or "" if nick is not None else "")

    def go_online(self):
        self.connect(("127.0.0.1", self.net.port), use_ssl=False, force_starttls=True)

    async def online(self):
        self.go_online()
        await within(self.started.wait(), f"{self.boundjid} signing in")

    def say(self, text, to=ME, kind="chat"):
        self.send_message(mto=to, mbody=text, mtype=kind)

    async def next_message(self, what):
        return await within(self.received.get(), what)

    async def expect(self, text, what):
        resource, _, body = await self.next_message(what)
        check(body == text, f"{what}: expected {text!r}, got {body!r}")
        check(resource == "quib", f"{what}: came from the resource {resource!r}, not Quib's")

    async def sees(self, show, what, priority=None):
        """The user's Quib resource shown so (at that priority, where given); gives its priority."""
        _, _, seen = await harness.first_in(
            self.shows, lambda shown: shown[:2] == ("quib", show) and priority in (None, shown[2]),
            f"the contact never saw {what}", WAIT)
        return seen

    async def sees_gone(self, what):
        await self.sees("unavailable", what)

    async def sees_gone_of(self, resource, what):
        """Another resource of the user's gone."""
        await harness.first_in(self.shows, lambda shown: shown[:2] == (resource, "unavailable"),
                               f"the contact never saw {what}", WAIT)

    async def sees_nick(self, nick, what):
        """The nickname notified by the server (the newest one it sent), and the one asked for now."""
        await harness.first_in(self.nicks, lambda seen: seen == nick, f"the contact was never told {what}", WAIT)
        asked = await self.asked_nick()
        check(asked == nick, f"{what}: asked, the server gives {asked!r}")

    async def asked_nick(self):
        """The user's published nickname as the server gives it to whoever asks; "" for none."""
        try:
            answer = await self.plugin["xep_0060"].get_items(jid=self.watch, node=NICK_NODE, max_items=1,
                                                             timeout=WAIT)
        except slixmpp.exceptions.IqError as error:
            check(error.condition == "item-not-found", f"asking for the nickname: {error.condition}")
            return ""
        nicks = answer.xml.findall(".//{%s}nick" % NICK_NODE)
        return (nicks[-1].text or "") if nicks else ""



class Quib:
    """One of the two programs on Quib's own session, with its events (the console's JSON lines) and its
    standard error."""
    started = []

    def __init__(self, net, password_file, jid=ME, ca=True, from_settings=False, extra=()):
        Quib.started.append(self)
        # A settings folder of its own: nothing of the machine's user reaches the run.
        self.config_home = os.path.join(net.root, f"config-{len(Quib.started)}")
        os.makedirs(os.path.join(self.config_home, "quib"))
        account = {"jid": jid, "password-file": password_file, "server": f"127.0.0.1:{net.port}"}
        # ca: True for the test's own authority, False for none, or a file to give instead.
        ca_file = net.ca if ca is True else ca
        if ca:
            account["ca"] = ca_file
        if from_settings:
            # The account in the settings file, and the choice left to Quib: no Pidgin or Finch here.
            shutil.copy(password_file, os.path.join(self.config_home, "quib", "password"))
            account["password-file"] = "password"
            with open(os.path.join(self.config_home, "quib", "quib.conf"), "w") as f:
                f.write("".join(f"xmpp-{key} = {value}\n" for key, value in account.items()))
            self.args = ["--messenger", "auto"]
        else:
            self.args = ["--messenger", "xmpp", "--jid", jid, "--password-file", password_file,
                         "--xmpp-server", account["server"]] + (["--xmpp-ca", ca_file] if ca else [])
        self.args += list(extra)
        self.process = None
        self.events = asyncio.Queue()
        self.stderr = b""

    async def start(self):
        env = dict(os.environ, QT_QPA_PLATFORM="offscreen", XDG_CONFIG_HOME=self.config_home,
                   DBUS_SESSION_BUS_ADDRESS="unix:path=" + os.path.join(self.config_home, "no-bus"))
        if MODE == "window-menu":
            # The private session bus this run has, where the accessibility bus starts when Quib asks for it.
            env = dict(os.environ, QT_QPA_PLATFORM="xcb", QT_LINUX_ACCESSIBILITY_ALWAYS_ON="1",
                       XDG_CONFIG_HOME=self.config_home, DISPLAY=XSERVER.display)
        args = [PROGRAM, "--json"] + self.args if MODE == "console" else [PROGRAM] + self.args
        self.process = await asyncio.create_subprocess_exec(*args, stdin=subprocess.PIPE, stdout=subprocess.PIPE,
                                                            stderr=subprocess.PIPE, env=env)
        asyncio.ensure_future(self.read_events())
        asyncio.ensure_future(self.read_errors())

    async def read_events(self):
        while line := await self.process.stdout.readline():
            if MODE == "console":
                self.events.put_nowait(json.loads(line))

    async def read_errors(self):
        while chunk := await self.process.stderr.read(4096):
            self.stderr += chunk

    def errors(self):
        return self.stderr.decode(errors="replace")

    async def said(self, text, what):
        await until(lambda: text.encode() in self.stderr, f"{what} (standard error: {self.errors()!r})")

    async def expect(self, *expected, skipping=()):
        """The next events are these; events of the kinds skipped may come before each."""
        for wanted in expected:
            while True:
                got = await within(self.events.get(), f"Quib's {wanted.get('event')} event; its errors: {self.errors()}")
                if got.get("event") not in skipping:
                    break
            for key, value in wanted.items():
                check(got.get(key) == value, f"expected Quib's event {wanted}, got {got}")

    def command(self, name):
        self.process.stdin.write((json.dumps({"command": name}) + "\n").encode())

    def running(self):
        return self.process.returncode is None

    async def end(self):
        if MODE == "console":
            self.process.stdin.close()
        else:
            self.process.terminate()
        return await within(self.process.wait(), "Quib to end")

    def stop(self):
        if self.process is not None and self.process.returncode is None:
            self.process.kill()


async def refused(net, password_file, said, what, **options):
    """Quib does not start: the console exits 1 with the message; the window program shows it in its
    message box, after saying it on standard error."""
    quib = Quib(net, password_file, **options)
    await quib.start()
    await quib.said(said, what)
    if MODE == "console":
        code = await within(quib.process.wait(), f"Quib ending after {what}")
        check(code == 1, f"{what}: Quib ended with {code}, not 1")
    else:
        # The message box waits for its OK; a signal to end closes it as that would.
        check(quib.running(), f"{what}: the window program shows its message box")
        quib.process.send_signal(signal.SIGTERM)
        code = await within(quib.process.wait(), f"Quib ending after {what}")
        check(code == 1, f"{what}: Quib ended with {code}, not 1")
    print(f"ok: {what}", flush=True)


async def refusals(net, good):
    loose = net.password_file("readable-by-all", ME_PASSWORD, 0o644)
    await refused(net, loose, f"the password file {loose} can be read or changed by others (mode 0644)",
                  "a world-readable password file is refused, named")
    wrong = net.password_file("wrong-password", "not-the-password")
    await refused(net, wrong, "the server refused the password", "a wrong password is refused")
    await refused(net, good, "the server's certificate is not trusted", "an untrusted certificate is refused",
                  ca=False)
    # With an authority given that did not sign it, the message names that file and asks for no other.
    other = "/etc/ssl/certs/ca-certificates.crt"
    await refused(net, good, f"neither the system's authorities nor {other} (--xmpp-ca) signed it",
                  "an untrusted certificate is refused, naming the authority given", ca=other)


async def publish_users_nickname(net):
    """The user's other device publishes the nickname "Me", as the user's own client would."""
    phone = Contact(net, ME + "/phone", ME_PASSWORD, watch=ME)
    await phone.online()
    await phone.plugin["xep_0172"].publish_nick(ME_NICK, timeout=WAIT)
    return phone


async def devices_online(net, undo):
    """Before Quib starts: the user's other device, which has published the nickname "Me", and the contact
    ann, who has seen it."""
    phone = await publish_users_nickname(net)
    undo(phone.disconnect)
    ann = Contact(net)
    undo(ann.disconnect)
    await ann.online()
    await ann.sees_nick(ME_NICK, "the user's own nickname before Quib")
    return phone, ann


async def answered_as_it_should(net, quib, ann, phone):
    # Signed in below 0, which keeps the offline store; then the priority of the user's other device, online
    # at 0: Quib's resource never outranks it.
    await ann.sees("away", "the user away at the priority of the user's device", priority=0)
    await ann.sees_nick(ME_NICK + TAG, "the tagged nickname")
    print("ok: the contact sees the tagged nickname and Away", flush=True)

    ann.say("hi")
    await ann.expect("Hello ", "the reply to hi")
    if MODE == "console":
        await quib.expect({"event": "sent", "to": ANN_ROSTER_NAME, "text": "Hello "},
                          {"event": "log", "line": ANN_ROSTER_NAME + ": Hello"}, {"event": "mood", "level": 5})
    print("ok: hi is answered, to the roster name", flush=True)

    # A room's message to Quib's resource, and the user's own other device, to Quib and to the bare address.
    ann.say("hi", to=ME + "/quib", kind="groupchat")
    phone.say("hi", to=ME + "/quib")
    phone.say("hi", to=ME)
    await phone.round_trip()
    # The next thing ann receives answers her next message: nothing came in between.
    ann.say("ty")
    await ann.expect(ANN_ROSTER_NAME + ":) No Problem ", "the reply to ty, the first after the unanswered")
    await phone.round_trip()
    to_phone = [m for m in phone.drained() if m[0] == "quib"]
    check(not to_phone, f"Quib answered the user's own device: {to_phone}")
    print("ok: a room's message and the user's other device are not answered", flush=True)


async def server_restart(net, quib, ann_before):
    ann_before.disconnect()
    net.stop()
    program = "quib-console" if MODE == "console" else "quib"
    await quib.said(f"{program}: lost the connection to the XMPP server", "Quib saying the connection was lost")
    check(quib.running(), "Quib keeps running while the server is away")
    net.start()
    await net.listening()
    await quib.said("connected to the XMPP server again", "Quib saying it is back")
    check(quib.stderr.count(b"lost the connection") == 1, f"the loss is said once: {quib.errors()!r}")
    ann = Contact(net)
    await ann.online()
    await ann.sees("away", "the user away after the restart")
    check(await ann.asked_nick() == ME_NICK + TAG, "the tagged nickname after the restart")
    ann.say("hi")
    await ann.expect("Hello ", "the reply to hi after the restart")
    print("ok: the server restarted while Quib ran; Quib came back tagged and Away", flush=True)
    return ann


async def restore(quib, ann):
    quib.command("restore")
    # The replies just given are told as well, and may still be on their way.
    await quib.expect({"event": "nickname", "text": ME_NICK}, {"event": "status", "code": 2},
                      skipping=("sent", "log", "mood"))
    await ann.sees("available", "the user available after Restore")
    await ann.sees_nick(ME_NICK, "the original nickname after Restore")
    print("ok: Restore is seen by the contact", flush=True)


async def restore_without_nickname(net):
    """A user who never published a nickname: the local part is tagged, and Restore leaves nothing. A
    message that waited in the server's offline store meanwhile is not answered hours late."""
    watcher = Contact(net, ANN + "/watcher", ANN_PASSWORD, watch=NOBODY)
    await watcher.online()
    watcher.say("hi", to=NOBODY)
    await watcher.round_trip()
    quib = Quib(net, net.password_file("nobody-password", NOBODY_PASSWORD), jid=NOBODY)
    await quib.start()
    await quib.expect({"event": "nickname", "text": "nobody" + TAG}, {"event": "status", "code": 34})
    await watcher.sees("away", "nobody away", priority=0)
    watcher.say("ty", to=NOBODY)
    # Named by the local part: nobody's roster has no name for ann, and ann published no nickname.
    await watcher.expect("ann:) No Problem ", "the reply to ty, the first: the stored hi got none")
    await until(watcher.asked_nick, "the contact sees nobody's tagged nickname")
    check(await watcher.asked_nick() == "nobody" + TAG, "nobody's tagged nickname")
    quib.command("restore")
    await quib.expect({"event": "nickname", "text": "nobody"}, {"event": "status", "code": 2},
                      skipping=("sent", "log", "mood"))
    await watcher.sees("available", "nobody available after Restore")
    published = await watcher.asked_nick()
    check(published == "", f"nothing is published after Restore, but {published!r} is")
    code = await quib.end()
    check(code == 0, f"Quib ended with {code}: {quib.errors()}")
    watcher.disconnect()
    print("ok: without a published nickname, Restore leaves none", flush=True)


async def as_a_service(net, ann):
    """quib-console --no-input, as a service runs it: no input at all, answering until SIGTERM ends it."""
    quib = Quib(net, net.password_file("service-password", ME_PASSWORD), extra=["--no-input"])
    env = dict(os.environ, XDG_CONFIG_HOME=quib.config_home)
    quib.process = await asyncio.create_subprocess_exec(PROGRAM, *quib.args, stdin=subprocess.DEVNULL,
                                                        stdout=subprocess.PIPE, stderr=subprocess.PIPE, env=env)
    asyncio.ensure_future(quib.read_errors())
    output = asyncio.ensure_future(quib.process.stdout.read())
    await ann.sees("away", "the user away with Quib as a service", priority=0)
    ann.say("hi")
    await ann.expect("Hello ", "the reply to hi from Quib as a service")
    check(quib.running(), "Quib as a service keeps running without input")
    quib.process.send_signal(signal.SIGTERM)
    code = await within(quib.process.wait(), "Quib ending on SIGTERM")
    check(code == 0, f"Quib ended with {code} on SIGTERM: {quib.errors()}")
    said = (await within(output, "Quib's standard output")).decode()
    check("Quib is answering your contacts." in said and "/help" not in said,
          f"without input, nothing is said of commands: {said!r}")
    await ann.sees_gone("Quib's resource gone after SIGTERM")
    print("ok: as a service, without input, until SIGTERM", flush=True)


class XServer:
    """A private Xvfb, for the window on a real X server."""

    def __init__(self):
        self.process = None
        self.display = None

    def start(self):
        self.process, self.display = harness.start_xvfb(1280, 800)

    def stop(self):
        stop_process(self.process)


XSERVER = XServer()


def choose_restore():
    """Options > Restore Original Nickname in Quib's window, through the accessibility bus (blocking)."""
    import screen_reader  # only this mode has the accessibility bus, and pyatspi

    def restore_item():
        window = screen_reader.frame("Quib - MSN Messenger Assistant")
        return None if window is None else screen_reader.find(window, "menu item", "Restore Original Nickname")

    item = screen_reader.poll(restore_item, WAIT)
    check(item is not None, "Quib's menu item Restore Original Nickname is read")
    item.queryAction().doAction(0)


async def restore_from_the_menu(ann):
    await asyncio.get_running_loop().run_in_executor(None, choose_restore)
    await ann.sees("available", "the user available after Restore from the menu")
    await ann.sees_nick(ME_NICK, "the original nickname after Restore from the menu")
    print("ok: Restore Original Nickname from the window's menu is seen by the contact", flush=True)


async def window_menu_scenario(net, undo):
    XSERVER.start()
    undo(XSERVER.stop)
    net.start()
    await net.listening()
    phone, ann = await devices_online(net, undo)
    quib = Quib(net, net.password_file("password", ME_PASSWORD))
    await quib.start()
    await quib.said("quib: signed in to XMPP with Quib's own session", "Quib saying where it is")
    await ann.sees("away", "the user away")
    await ann.sees_nick(ME_NICK + TAG, "the tagged nickname")
    ann.say("hi")
    await ann.expect("Hello ", "the reply to hi")
    print("ok: Quib's window on an X server signed in, tagged, Away and answering", flush=True)
    await restore_from_the_menu(ann)
    ann.say("hi")
    await ann.expect("Hello ", "the reply to hi after Restore")
    code = await quib.end()
    check(code == 0, f"quib ended with {code} on SIGTERM: {quib.errors()}")


async def scenario(net, undo):
    undo(net.end)
    if MODE == "window-menu":
        await window_menu_scenario(net, undo)
        return
    net.start()
    await net.listening()
    good = net.password_file("password", ME_PASSWORD)
    await refusals(net, good)

    phone, ann = await devices_online(net, undo)

    # The window program takes its account from the settings file.
    quib = Quib(net, good, from_settings=MODE == "window")
    await quib.start()
    if MODE == "console":
        await quib.expect({"event": "nickname", "text": ME_NICK + TAG}, {"event": "status", "code": 34})
        # No conversation window: no greeting; the mood is shown and start-up is done.
        await quib.expect({"event": "mood", "level": 0})
    program = "quib-console" if MODE == "console" else "quib"
    await quib.said(f"{program}: signed in to XMPP with Quib's own session", "Quib saying where it is")
    await answered_as_it_should(net, quib, ann, phone)

    phone.disconnect()
    ann = await server_restart(net, quib, ann)
    undo(lambda: ann.disconnect())

    if MODE == "console":
        await restore(quib, ann)
        ann.say("hi")
        await ann.expect("Hello ", "the reply to hi after Restore")
        code = await quib.end()
        check(code == 0, f"Quib ended with {code}: {quib.errors()}")
        await restore_without_nickname(net)
        await as_a_service(net, ann)
    else:
        # A signal to end ends the window program as Exit does.
        code = await quib.end()
        check(code == 0, f"quib ended with {code} on SIGTERM: {quib.errors()}")
    check(b"secret" not in quib.stderr, "the password never shows")


def diagnose(root):
    for started in Quib.started:
        print(f"--- Quib's standard error\n{started.errors()}")
    harness.show_logs(root, ("prosody.log", "ejabberd.log"), 30)


def main():
    harness.run(scenario, f"Quib's own XMPP session worked end to end through {MODE} on {SERVER}",
                prefix="quib-xmpp-",
                network=Network, deadline=DEADLINE, started=Quib.started, diagnose=diagnose)


if __name__ == "__main__":
    main()
