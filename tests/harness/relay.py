"""A TCP relay between a client and a server on 127.0.0.1, for making network
faults on purpose: it passes everything, stalls (holds everything both ways,
the connections left open, and hands it on late once it passes again, as a
path that comes back does), stalls in TLS (passes the XMPP stream until the
server says to go ahead with TLS, then holds the handshake), or resets every
connection it carries (a TCP reset to both ends). The mode applies to what the
relay carries from then on, new connections included. It listens on a port
held for the whole run (server_ports.py), in the scenario's own event loop."""

import asyncio
import socket
import struct

import server_ports

MODES = ("pass", "stall", "stall-tls")


class Relay:
    def __init__(self, target_port):
        self.target_port = target_port
        self.held = server_ports.reserve_port()
        self.port = self.held.getsockname()[1]
        self.mode = "pass"
        self.links = []
        self.held_back = []  # (writer, bytes) held while stalled
        # Set once a client's TLS handshake is held (its hello taken and not passed on).
        self.stalled_in_tls = asyncio.Event()
        self.server = None

    async def start(self):
        self.server = await asyncio.start_server(self.carry, sock=self.held)

    def set_mode(self, mode):
        assert mode in MODES, mode
        self.mode = mode
        self.stalled_in_tls.clear()
        if mode == "pass":
            for writer, held in self.held_back:
                if not writer.is_closing():
                    writer.write(held)
            self.held_back = []

    def reset(self):
        """Every connection carried now ends with a TCP reset, at both ends."""
        for link in self.links:
            for writer in link:
                if writer.is_closing():
                    continue
                sock = writer.get_extra_info("socket")
                if sock is not None:
                    sock.setsockopt(socket.SOL_SOCKET, socket.SO_LINGER, struct.pack("ii", 1, 0))
                writer.transport.abort()
        self.links = []

    async def carry(self, client_reader, client_writer):
        try:
            server_reader, server_writer = await asyncio.open_connection("127.0.0.1", self.target_port)
        except OSError:
            client_writer.transport.abort()
            return
        link = (client_writer, server_writer)
        self.links.append(link)
        state = {"tls": False}
        await asyncio.gather(self.pump(client_reader, server_writer, state, False),
                             self.pump(server_reader, client_writer, state, True), return_exceptions=True)
        for writer in link:
            writer.transport.abort()

    async def pump(self, reader, writer, state, from_server):
        while chunk := await reader.read(65536):
            if self.mode == "stall-tls" and state["tls"]:
                # The client's first words of the handshake, held: it waits inside the handshake now.
                if not from_server:
                    self.stalled_in_tls.set()
                continue
            if self.mode == "stall":
                self.held_back.append((writer, chunk))
                continue
            writer.write(chunk)
            if self.mode == "stall-tls" and from_server and b"<proceed" in chunk:
                # The client starts its handshake next: held from here on.
                state["tls"] = True

    def stop(self):
        if self.server is not None:
            self.server.close()
        self.reset()
        self.held.close()
