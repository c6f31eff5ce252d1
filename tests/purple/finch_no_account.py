"""Quib started by default (--messenger auto) while Finch runs with no account.

Finch is on the session bus, so Quib takes it, finds no account to tag and
ends with exit code 1; its one line on standard error says how to go on: sign
in, or run on the built-in messenger.
"""

import asyncio
import shutil
import signal
import subprocess
import sys
import tempfile

import finch_e2e as e2e
from finch_e2e import Failed, check, until


async def scenario(net):
    net.start_client()
    await until(net.service_on_bus, "Finch is on the bus")
    quib = await asyncio.create_subprocess_exec(e2e.CONSOLE, "--json", stdin=subprocess.DEVNULL,
                                                stdout=subprocess.PIPE, stderr=subprocess.PIPE)
    try:
        out, err = await asyncio.wait_for(quib.communicate(), e2e.WAIT)
    except asyncio.TimeoutError:
        quib.kill()
        raise Failed("Quib did not end on a Finch without accounts")
    said = err.decode(errors="replace")
    check(quib.returncode == 1, f"Quib ends with 1 on a Finch without accounts, not {quib.returncode}: {said}")
    check(out == b"", f"nothing was done, so nothing is told: {out!r}")
    lines = said.strip().splitlines()
    check(len(lines) == 1, f"one line on standard error, not {lines}")
    check("signed in" in lines[0] and "--messenger builtin" in lines[0], f"the line says how to go on: {lines[0]}")
    print(lines[0])


async def main():
    root = tempfile.mkdtemp(prefix="quib-finch-no-account-")
    net = e2e.Network(root, kinds=())
    try:
        await asyncio.wait_for(scenario(net), e2e.DEADLINE)
        print("Quib said how to go on when Finch had no account")
        return 0
    except (Failed, asyncio.TimeoutError, subprocess.SubprocessError) as failure:
        print(f"FAILED: {str(failure) or 'a wait ran out of time'}")
        e2e.show_logs(root)
        return 1
    finally:
        net.stop()
        shutil.rmtree(root, ignore_errors=True)


def interrupted(signum, _):
    raise SystemExit(128 + signum)


if __name__ == "__main__":
    for s in (signal.SIGTERM, signal.SIGINT, signal.SIGHUP):
        signal.signal(s, interrupted)
    sys.exit(asyncio.run(main()))
