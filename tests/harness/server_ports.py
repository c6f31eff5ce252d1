"""Ports for the servers the end-to-end tests start on 127.0.0.1, without a race.

A port found by binding port 0 and closing the socket again can be taken by
anything in between: another run's server, or any outgoing connection, whose
local port comes from the same range. reserve_port() keeps the port bound
instead, for as long as the test runs, and the server, which binds with
SO_REUSEADDR as prosody and ngircd do, can still listen on it, after a restart
too. A probe that connects to the port would take anyone listening there for
the test's server; listens() asks whether the server's own process does.
"""

import os
import socket


def reserve_port():
    """A socket bound to a free port on 127.0.0.1 and never listening: it holds the port until it is closed.
    Its port is reserve_port().getsockname()[1]."""
    holder = socket.socket()
    holder.setsockopt(socket.SOL_SOCKET, socket.SO_REUSEADDR, 1)
    holder.bind(("127.0.0.1", 0))
    return holder


def listens(pid, port):
    """Whether process pid itself has a socket listening on the TCP port (read from /proc)."""
    sockets = set()
    folder = f"/proc/{pid}/fd"
    try:
        fds = os.listdir(folder)
    except OSError:
        return False
    for fd in fds:
        try:
            target = os.readlink(os.path.join(folder, fd))
        except OSError:
            continue
        if target.startswith("socket:["):
            sockets.add(target[len("socket:["):-1])
    for table in ("/proc/net/tcp", "/proc/net/tcp6"):
        with open(table) as f:
            next(f)
            for line in f:
                fields = line.split()
                # local address, state (0A: listening), inode
                if fields[3] == "0A" and fields[9] in sockets and int(fields[1].rsplit(":", 1)[1], 16) == port:
                    return True
    return False
