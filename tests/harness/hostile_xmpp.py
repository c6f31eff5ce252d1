"""A hostile XMPP server for the end-to-end scenarios: a small TLS server on
127.0.0.1 that speaks just enough XMPP for a client to sign in (the stream,
STARTTLS, SASL PLAIN, resource binding, the session) and answers what a
client asks on signing in (the roster, nicknames, publications), and then
sends whatever the scenario writes, byte for byte, well-formed or not.

    server = HostileServer(port_holder, certificate, key, roster={"ann@localhost": "Ann"})
    await server.start()
    session = await server.next_session(timeout)   # a client signed in
    session.write(b"<message ...>")                 # anything at all
    stanza = await session.next_stanza("message", timeout)

Requests for a contact's published nickname are never answered when
answer_contact_nicks is false: the server stays silent, as a contact's
unreachable server would."""

import asyncio
import base64
import os
import ssl
import subprocess
import xml.etree.ElementTree as ET

STREAMS = "http://etherx.jabber.org/streams"
TLS_NS = "urn:ietf:params:xml:ns:xmpp-tls"
SASL_NS = "urn:ietf:params:xml:ns:xmpp-sasl"
BIND_NS = "urn:ietf:params:xml:ns:xmpp-bind"
SESSION_NS = "urn:ietf:params:xml:ns:xmpp-session"
ROSTER_NS = "jabber:iq:roster"
PUBSUB_NS = "http://jabber.org/protocol/pubsub"
CLIENT_NS = "jabber:client"
DOMAIN = "localhost"


def make_certificates(folder, timeout):
    """A certificate authority and the server's certificate for localhost signed by it, made with openssl in
    the folder: the authority's certificate, the server's and its key."""
    os.makedirs(folder, exist_ok=True)

    def openssl(*args):
        subprocess.run(["openssl", *args], check=True, timeout=timeout, cwd=folder, stdout=subprocess.DEVNULL,
                       stderr=subprocess.DEVNULL)
    openssl("req", "-x509", "-newkey", "rsa:2048", "-nodes", "-keyout", "ca.key", "-out", "ca.crt", "-days", "2",
            "-subj", "/CN=Quib Test Authority")
    openssl("req", "-newkey", "rsa:2048", "-nodes", "-keyout", "localhost.key", "-out", "localhost.csr",
            "-subj", "/CN=localhost")
    with open(os.path.join(folder, "names.cnf"), "w") as f:
        f.write("subjectAltName=DNS:localhost\nbasicConstraints=CA:FALSE\n")
    openssl("x509", "-req", "-in", "localhost.csr", "-CA", "ca.crt", "-CAkey", "ca.key", "-CAcreateserial",
            "-out", "localhost.crt", "-days", "2", "-extfile", "names.cnf")
    return tuple(os.path.join(folder, name) for name in ("ca.crt", "localhost.crt", "localhost.key"))


def escape(text):
    return text.replace("&", "&amp;").replace("<", "&lt;").replace(">", "&gt;").replace("'", "&apos;")


class Session:
    """One client's connection, signed in: what it sent, and a way to send it anything."""

    def __init__(self, writer, jid):
        self.writer = writer
        self.jid = jid
        self.stanzas = asyncio.Queue()
        self.closed = asyncio.Event()

    def write(self, data):
        self.writer.write(data)

    async def next_stanza(self, name, timeout):
        """The next stanza of that name the client sent (others are dropped)."""
        async def wanted():
            while True:
                stanza = await self.stanzas.get()
                if stanza.tag == "{%s}%s" % (CLIENT_NS, name):
                    return stanza
        return await asyncio.wait_for(wanted(), timeout)


class HostileServer:
    def __init__(self, port_holder, certificate, key, roster=None, answer_contact_nicks=True):
        self.port_holder = port_holder  # held by the scenario (server_ports.py); the server binds beside it
        self.port = port_holder.getsockname()[1]
        self.tls = ssl.create_default_context(ssl.Purpose.CLIENT_AUTH)
        self.tls.load_cert_chain(certificate, key)
        self.roster = roster or {}
        self.answer_contact_nicks = answer_contact_nicks
        self.sessions = asyncio.Queue()
        self.connections = 0
        self.streams = 0
        self.server = None

    async def start(self):
        self.server = await asyncio.start_server(self.serve, "127.0.0.1", self.port, reuse_address=True)

    def stop(self):
        if self.server is not None:
            self.server.close()
            self.server = None

    async def next_session(self, timeout):
        return await asyncio.wait_for(self.sessions.get(), timeout)

    async def serve(self, reader, writer):
        self.connections += 1
        session = None
        try:
            stream = Stream(reader)
            await stream.opened()
            writer.write(self.header() + f"<stream:features><starttls xmlns='{TLS_NS}'><required/></starttls>"
                         "</stream:features>".encode())
            asked = await stream.stanza()
            if asked.tag != "{%s}starttls" % TLS_NS:
                return
            writer.write(f"<proceed xmlns='{TLS_NS}'/>".encode())
            await writer.drain()
            await writer.start_tls(self.tls)

            stream = Stream(reader)
            await stream.opened()
            writer.write(self.header() + f"<stream:features><mechanisms xmlns='{SASL_NS}'><mechanism>PLAIN"
                         "</mechanism></mechanisms></stream:features>".encode())
            auth = await stream.stanza()
            if auth.tag != "{%s}auth" % SASL_NS:
                return
            user = base64.b64decode(auth.text or "").split(b"\0")[1].decode()
            writer.write(f"<success xmlns='{SASL_NS}'/>".encode())

            stream = Stream(reader)
            await stream.opened()
            writer.write(self.header() + f"<stream:features><bind xmlns='{BIND_NS}'/><session xmlns='{SESSION_NS}'>"
                         "<optional/></session></stream:features>".encode())
            while session is None:
                iq = await stream.stanza()
                bind = iq.find("{%s}bind" % BIND_NS)
                if bind is None:
                    self.answer(writer, iq, None, "")
                    continue
                resource = bind.findtext("{%s}resource" % BIND_NS) or "quib"
                session = Session(writer, f"{user}@{DOMAIN}/{resource}")
                writer.write(f"<iq type='result' id='{escape(iq.get('id', ''))}'><bind xmlns='{BIND_NS}'>"
                             f"<jid>{escape(session.jid)}</jid></bind></iq>".encode())
            self.sessions.put_nowait(session)
            while True:
                stanza = await stream.stanza()
                if stanza.tag == "{%s}iq" % CLIENT_NS:
                    self.answer(writer, stanza, session, f"{user}@{DOMAIN}")
                session.stanzas.put_nowait(stanza)
        except (EOFError, ConnectionError, ssl.SSLError, ET.ParseError, IndexError, ValueError,
                asyncio.CancelledError):
            pass
        finally:
            if session is not None:
                session.closed.set()
            writer.close()

    def header(self):
        self.streams += 1
        return (f"<?xml version='1.0'?><stream:stream xmlns='{CLIENT_NS}' xmlns:stream='{STREAMS}' "
                f"id='hostile-{self.streams}' from='{DOMAIN}' version='1.0'>").encode()

    def answer(self, writer, iq, session, bare):
        """What a server answers a client's request: the roster, the user's nickname node (never published),
        a publication; a contact's nickname only when told to."""
        if iq.get("type") not in ("get", "set"):
            return
        to = iq.get("to", "")
        pubsub = iq.find("{%s}pubsub" % PUBSUB_NS)
        ident = escape(iq.get("id", ""))
        sender = f" from='{escape(to)}'" if to else ""
        if pubsub is not None and iq.get("type") == "get" and to and to.lower() != bare.lower():
            if not self.answer_contact_nicks:
                return
            writer.write(f"<iq type='error' id='{ident}'{sender}><error type='cancel'><item-not-found "
                         "xmlns='urn:ietf:params:xml:ns:xmpp-stanzas'/></error></iq>".encode())
            return
        if iq.find("{%s}query" % ROSTER_NS) is not None:
            items = "".join(f"<item jid='{escape(jid)}' name='{escape(name)}' subscription='both'/>"
                            for jid, name in self.roster.items())
            writer.write(f"<iq type='result' id='{ident}'><query xmlns='{ROSTER_NS}'>{items}</query></iq>".encode())
            return
        if pubsub is not None and iq.get("type") == "get":
            writer.write(f"<iq type='error' id='{ident}'{sender}><error type='cancel'><item-not-found "
                         "xmlns='urn:ietf:params:xml:ns:xmpp-stanzas'/></error></iq>".encode())
            return
        writer.write(f"<iq type='result' id='{ident}'{sender}/>".encode())


class Stream:
    """The client's side of one XML stream: its opening, then its stanzas one by one."""

    def __init__(self, reader):
        self.reader = reader
        self.parser = ET.XMLPullParser(events=("start", "end"))
        self.depth = 0
        self.ready = []

    async def feed(self):
        data = await self.reader.read(65536)
        if not data:
            raise EOFError()
        self.parser.feed(data)
        for event, element in self.parser.read_events():
            if event == "start":
                self.depth += 1
                if self.depth == 1:
                    self.ready.append(element)
            else:
                self.depth -= 1
                if self.depth == 1:
                    self.ready.append(element)
                elif self.depth == 0:
                    raise EOFError()

    async def opened(self):
        while not self.ready:
            await self.feed()
        self.ready.pop(0)

    async def stanza(self):
        while not self.ready:
            await self.feed()
        return self.ready.pop(0)
