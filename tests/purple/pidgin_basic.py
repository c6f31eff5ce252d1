"""Quib on the Pidgin window program under Xvfb: the basic run of finch_e2e.py
(the greeting into the open conversation, exact replies, the tag and Away at
both ends, Restore), on the same private network and session bus.

Exits 77 (skipped) where Pidgin or Xvfb is not installed.
"""

import asyncio
import shutil
import signal
import subprocess
import sys
import tempfile

import finch_e2e as e2e
from finch_e2e import Failed, check


async def scenario(net, contact, quib):
    await e2e.basic(net, contact, quib)
    code = await quib.end()
    check(code == 0, f"Quib ended with {code}: {quib.stderr.decode(errors='replace')}")


async def main():
    for program in ("pidgin", "Xvfb"):
        if shutil.which(program) is None:
            print(f"skipped: {program} is not installed")
            return 77
    root = tempfile.mkdtemp(prefix="quib-pidgin-")
    net = e2e.Network(root, client="pidgin")
    contact = e2e.Contact(net.port)
    quib = e2e.Quib()
    try:
        await asyncio.wait_for(scenario(net, contact, quib), e2e.DEADLINE)
        print("Quib answered on Pidgin")
        return 0
    except (Failed, asyncio.TimeoutError, subprocess.SubprocessError) as failure:
        print(f"FAILED: {str(failure) or 'a wait ran out of time'}")
        e2e.show_logs(root)
        return 1
    finally:
        for started in e2e.Quib.started:
            started.stop()
        contact.disconnect()
        net.stop()
        shutil.rmtree(root, ignore_errors=True)


if __name__ == "__main__":
    for s in (signal.SIGTERM, signal.SIGINT, signal.SIGHUP):
        signal.signal(s, e2e.interrupted)
    sys.exit(asyncio.run(main()))
