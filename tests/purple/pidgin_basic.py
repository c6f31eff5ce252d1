"""Quib on the Pidgin window program under Xvfb: the basic run of finch_e2e.py
(the greeting into the open conversation, exact replies, the tag and Away at
both ends, Restore), on the same private network and session bus.

Exits 77 (skipped) where Pidgin or Xvfb is not installed.
"""

import shutil
import sys

import finch_e2e as e2e
from finch_e2e import check


async def scenario(net, contact, quib):
    await e2e.basic(net, contact, quib)
    code = await quib.end()
    check(code == 0, f"Quib ended with {code}: {quib.stderr.decode(errors='replace')}")


async def whole(net, undo):
    contact = e2e.Contact(net.port)
    undo(contact.disconnect)
    await scenario(net, contact, e2e.Quib())


if __name__ == "__main__":
    for program in ("pidgin", "Xvfb"):
        if shutil.which(program) is None:
            print(f"skipped: {program} is not installed")
            sys.exit(77)
    e2e.run("quib-pidgin-", whole, "Quib answered on Pidgin", client="pidgin")
