"""Quib started by default (--messenger auto) while Finch runs with no account.

Finch is on the session bus, so Quib takes it, finds no account to tag and
ends with exit code 1; its one line on standard error says how to go on: sign
in, or run on the built-in messenger.
"""

import asyncio
import subprocess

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
    check("an account enabled" in lines[0] and "--messenger builtin" in lines[0], f"the line says how to go on: {lines[0]}")
    print(lines[0])


async def whole(net, _undo):
    await scenario(net)


if __name__ == "__main__":
    e2e.run("quib-finch-no-account-", whole, "Quib said how to go on when Finch had no account", kinds=())
