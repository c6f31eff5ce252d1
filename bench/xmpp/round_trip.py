"""The round trip through Quib's own XMPP session: a contact's message to its
reply, for the least libstrophe client that answers on the same server
(bench_xmpp_echo) and for quib-console and quib (offscreen), by turns in the
same run; and what each Quib does over an idle stretch while signed in.

Runs on the network of the XMPP end-to-end test (prosody with TLS on
127.0.0.1 and a scripted contact), reused from there.

    round_trip.py ECHO CONSOLE QUIB [--messages N] [--rounds R] [--idle SECONDS]

Prints one JSON object.
"""

import argparse
import asyncio
import os
import pathlib
import statistics
import sys
import time

HERE = pathlib.Path(__file__).resolve().parent
sys.dont_write_bytecode = True  # nothing written into the source tree
sys.path.insert(0, str(HERE.parent))
sys.path.insert(0, str(HERE.parent.parent / "tests" / "xmpp"))
ARGS = argparse.ArgumentParser()
ARGS.add_argument("echo")
ARGS.add_argument("console")
ARGS.add_argument("quib")
ARGS.add_argument("--messages", type=int, default=200, help="answered messages per subject per round")
ARGS.add_argument("--rounds", type=int, default=3)
ARGS.add_argument("--idle", type=float, default=60.0)
OPTIONS = ARGS.parse_args()
sys.argv[1:] = ["console", OPTIONS.console]  # the harness reads its mode and program from its command line

import xmpp_e2e as harness  # noqa: E402
from xmpp_e2e import ME, ME_PASSWORD, Contact, Network, check  # noqa: E402
import idle_probe  # noqa: E402
import round_trips  # noqa: E402

ASKED, REPLY = "hi", "Hello "   # a message Quib answers, and its answer


class Subject(round_trips.Subject):
    """One program that answers the contact as the user: started, signed in, stopped."""

    def __init__(self, name, command, env, ready, log):
        super().__init__(name, command, env, ready, log, harness.WAIT)

    async def start(self, contact):
        await super().start()
        # Its presence has reached the contact: messages to the bare address go to it now. Quib's first
        # presence is below 0, which leaves the offline store to the user's clients; a message sent
        # before the next one would go to the store, not to Quib.
        if self.name == "echo":
            await contact.sees("available", "echo online")
        else:
            await contact.sees("away", f"{self.name} online at priority 0", priority=0)

    async def stop(self, contact):
        if self.process is None or self.process.returncode is not None:
            return
        await super().stop()
        await contact.sees_gone(f"{self.name} gone")


async def answered_round(subject, contact, messages):
    times = []
    for _ in range(messages):
        began = time.perf_counter()
        contact.say(ASKED)
        resource, _, got = await contact.next_message(f"{subject.name}'s reply")
        times.append(time.perf_counter() - began)
        check(got == REPLY, f"{subject.name} answered {got!r}")
        check(resource == "quib", f"{subject.name} answered from {resource!r}")
    return times


async def measure(contact, subjects):
    # Each round's median, so that a round slowed by the machine counts as one round.
    result = {s.name: [] for s in subjects}
    for turn in range(OPTIONS.rounds):
        for subject in round_trips.rotated(subjects, turn):
            await subject.start(contact)
            try:
                await answered_round(subject, contact, 10)  # untimed: caches and the connection warm
                times = await answered_round(subject, contact, OPTIONS.messages)
                result[subject.name].append(statistics.median(times) * 1e3)
            finally:
                await subject.stop(contact)
    return {name: {"median_ms": statistics.median(rounds), "least_ms": min(rounds), "most_ms": max(rounds),
                   "rounds_ms": rounds,
                   "messages": len(rounds) * OPTIONS.messages} for name, rounds in result.items()}


async def idle(contact, subject):
    """One Quib signed in, answering once, then watched over the idle stretch."""
    await subject.start(contact)
    try:
        contact.say(ASKED)
        await contact.next_message("a reply before the idle stretch")
        await asyncio.sleep(1.0)
        loop = asyncio.get_running_loop()
        return await loop.run_in_executor(None, idle_probe.idle, subject.process.pid, OPTIONS.idle)
    finally:
        await subject.stop(contact)


async def run(root):
    net = Network(root)
    contact = Contact(net)
    try:
        net.start()
        await net.listening()
        await contact.online()
        password = net.password_file("password", ME_PASSWORD)
        server = ["--xmpp-server", f"127.0.0.1:{net.port}", "--xmpp-ca", net.ca]
        account = ["--messenger", "xmpp", "--jid", ME, "--password-file", password] + server
        config = os.path.join(root, "config")
        os.makedirs(config)
        base = dict(os.environ, XDG_CONFIG_HOME=config)
        offscreen = dict(base, QT_QPA_PLATFORM="offscreen")
        logs = pathlib.Path(root)
        subjects = [
            Subject("echo", [OPTIONS.echo, ME + "/quib", password, "127.0.0.1", str(net.port), net.ca, REPLY],
                    base, "listening", logs / "echo.log"),
            Subject("quib-console", [OPTIONS.console, "--json"] + account, base, '"mood"', logs / "console.log"),
            Subject("quib, offscreen", [OPTIONS.quib] + account, offscreen, "signed in to XMPP", logs / "quib.log"),
        ]
        result = {"round_trip": await measure(contact, subjects), "idle": {}}
        for subject in subjects[1:]:
            result["idle"][subject.name] = await idle(contact, subject)
        return result
    finally:
        contact.disconnect()
        net.stop()


if __name__ == "__main__":
    round_trips.main("quib-bench-xmpp-", run, ("prosody.log",))
