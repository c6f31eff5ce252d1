"""What the end-to-end scenarios are made of, whichever messenger they run Quib
on: a failed check, waits bounded by the scenario's own bound, servers that
count as up once their own process listens, a private X server, the programs
started stopped again, and the whole scenario run as one CTest test.

The waits take their bound as an argument; a scenario module binds its own
once, so that its steps read as plain waits:

    until = functools.partial(scenario.until, timeout=WAIT)
"""

import asyncio
import os
import shutil
import signal
import subprocess
import sys
import tempfile
import time

import server_ports


class Failed(Exception):
    pass


def check(condition, what):
    if not condition:
        raise Failed(what)


async def until(probe, what, timeout):
    """Asks probe() every 50 ms (awaiting what it gives when that is a coroutine) until it gives something true,
    and gives that; fails after timeout seconds."""
    end = time.monotonic() + timeout
    while True:
        got = probe()
        if asyncio.iscoroutine(got):
            got = await got
        if got:
            return got
        check(time.monotonic() < end, f"timed out waiting until {what}")
        await asyncio.sleep(0.05)


async def within(awaitable, what, timeout):
    try:
        return await asyncio.wait_for(awaitable, timeout)
    except asyncio.TimeoutError:
        raise Failed(f"timed out waiting for {what}")


async def first_in(queue, wanted, failure, timeout):
    """Takes items off the asyncio queue, dropping them, up to the first for which wanted() holds, and gives it;
    fails, saying failure, once timeout seconds have passed without one."""
    end = time.monotonic() + timeout
    while True:
        try:
            item = await asyncio.wait_for(queue.get(), max(0.01, end - time.monotonic()))
        except asyncio.TimeoutError:
            raise Failed(failure)
        if wanted(item):
            return item


def listening(server, port, name):
    """Whether the server's own process listens on the port; a server that has ended fails the run at once."""
    check(server is not None and server.poll() is None, f"{name} is running (see its log)")
    return server_ports.listens(server.pid, port)


def stop_process(process, timeout):
    """Ends a program started with subprocess, if it still runs: asked first, killed when it has not ended
    within timeout seconds."""
    if process is None or process.poll() is not None:
        return
    process.terminate()
    try:
        process.wait(timeout=timeout)
    except subprocess.TimeoutExpired:
        process.kill()
        process.wait()


def start_xvfb(width, height):
    """A private X server on a display number no other server holds (Xvfb picks it and says which once clients
    can connect): its process and its display, such as ":3"."""
    read, write = os.pipe()
    process = subprocess.Popen(["Xvfb", "-displayfd", str(write), "-nolisten", "tcp", "-screen", "0",
                                f"{width}x{height}x24"], pass_fds=(write,), stdout=subprocess.DEVNULL,
                               stderr=subprocess.DEVNULL)
    os.close(write)
    with os.fdopen(read) as shown:
        number = shown.readline().strip()
    check(number.isdigit(), "Xvfb starts")
    return process, ":" + number


def show_logs(root, names, lines, out=sys.stdout):
    """The last lines of each of these logs in the folder that is there."""
    for name in names:
        path = os.path.join(root, name)
        if os.path.exists(path):
            with open(path, errors="replace") as f:
                print(f"--- {name} (end)\n" + "".join(f.readlines()[-lines:]), file=out)


def run(scenario, passed, *, prefix, network, deadline, started, diagnose):
    """Runs one scenario as a CTest test and exits: 0 when it passed (saying passed), 1 when it did not, after
    saying why and what diagnose(root) shows. network(root) makes the scenario's network in a throw-away
    folder; the scenario gets it and a way to hand over what must be undone at the end (a contact to
    disconnect), and must be done within deadline seconds. Whatever happened, every program in started (a
    list the scenario may still add to) is stopped, what was handed over is undone, last first, the network
    is stopped and the folder removed; SIGTERM, SIGINT and SIGHUP end the run the same way."""
    async def main():
        root = tempfile.mkdtemp(prefix=prefix)
        net = network(root)
        undo = []
        try:
            await asyncio.wait_for(scenario(net, undo.append), deadline)
            print(passed)
            return 0
        except (Failed, asyncio.TimeoutError, subprocess.SubprocessError) as failure:
            print(f"FAILED: {str(failure) or 'a wait ran out of time'}")
            diagnose(root)
            return 1
        finally:
            for program in started:
                program.stop()
            for step in reversed(undo):
                step()
            net.stop()
            shutil.rmtree(root, ignore_errors=True)

    def interrupted(signum, _):
        raise SystemExit(128 + signum)

    for s in (signal.SIGTERM, signal.SIGINT, signal.SIGHUP):
        signal.signal(s, interrupted)
    sys.exit(asyncio.run(main()))
