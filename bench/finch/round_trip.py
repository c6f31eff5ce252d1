"""The round trip through a real Finch: a contact's message to its reply, for
the least program that answers on the same bus (quib_minimal_responder), for
an answering plugin inside Finch itself (the anchor: no bus, no second
process) and for quib-console and quib (offscreen and, when DISPLAY is set, on
the X server), by turns in the same run, each round's median kept; each
subject's turn on a Finch of its own, just started, since a Finch that has
answered slows down for whoever comes next; the D-Bus calls each makes per answered and per
unanswered message, counted by dbus-monitor on the private bus; and what quib
does over an idle stretch on Finch, each Quib on its own (one runs beside a
client).

Runs under dbus-run-session with the network of the Finch end-to-end test
(prosody and Finch on 127.0.0.1, a scripted contact), reused from there.

    round_trip.py RESPONDER CONSOLE QUIB [--plugin PLUGIN] [--messages N] [--rounds R] [--idle SECONDS]

Prints one JSON object.
"""

import argparse
import asyncio
import os
import pathlib
import shutil
import statistics
import subprocess
import sys
import time

HERE = pathlib.Path(__file__).resolve().parent
sys.dont_write_bytecode = True  # nothing written into the source tree
sys.path.insert(0, str(HERE.parent))
sys.path.insert(0, str(HERE.parent.parent / "tests" / "purple"))
ARGS = argparse.ArgumentParser()
ARGS.add_argument("responder")
ARGS.add_argument("console")
ARGS.add_argument("quib")
ARGS.add_argument("--plugin", help="the answering plugin (a shared object) Finch loads")
ARGS.add_argument("--messages", type=int, default=200, help="answered messages per subject per round")
ARGS.add_argument("--unanswered", type=int, default=50, help="unanswered messages per subject per round")
ARGS.add_argument("--rounds", type=int, default=3)
ARGS.add_argument("--idle", type=float, default=60.0)
OPTIONS = ARGS.parse_args()
sys.argv[1:] = [OPTIONS.console]  # the harness reads the console's path from its command line

import finch_e2e as harness  # noqa: E402
from finch_e2e import Contact, Network, check  # noqa: E402
import idle_probe  # noqa: E402
import round_trips  # noqa: E402

LOGS = ("finch.log", "prosody.log")  # what a failed run shows of its Finch
ASKED, REPLY = "hi", "Hello "   # a message Quib answers, and its answer
UNANSWERED = "Hi"               # a message Quib does not answer
PURPLE_INTERFACE = "im.pidgin.purple.PurpleInterface"
# The plugin's switch, a preference of Finch's that the plugin follows.
PLUGIN_ANSWERING = "/plugins/core/quib-bench-answering/answering"


def load_plugin(net, plugin):
    """Puts the plugin where Finch looks for the user's plugins and lists it among those Finch loads at start."""
    folder = os.path.join(net.purple, "plugins")
    os.makedirs(folder, exist_ok=True)
    path = os.path.join(folder, os.path.basename(plugin))
    shutil.copy(plugin, path)
    with open(os.path.join(net.purple, "prefs.xml"), "w") as f:
        f.write("<?xml version='1.0' encoding='UTF-8' ?>\n<pref version='1' name='/'>\n"
                "<pref name='finch'><pref name='plugins'><pref name='loaded' type='pathlist'>"
                f"<item value='{path}'/></pref></pref></pref>\n</pref>\n")


class PluginSubject:
    """The plugin inside Finch: nothing to start but its switch, turned on for its own turn only."""

    name = "plugin"
    process = None
    net = None  # the Finch of the turn

    async def start(self, contact):
        self.net.call("PurplePrefsSetBool", PLUGIN_ANSWERING, 1)
        check(self.net.call("PurplePrefsGetBool", PLUGIN_ANSWERING) == 1, "the plugin is loaded and answering")

    async def stop(self):
        self.net.call("PurplePrefsSetBool", PLUGIN_ANSWERING, 0)


class Subject(round_trips.Subject):
    """One program that answers the contact: started, ready, stopped."""

    def __init__(self, name, command, env, ready, log):
        super().__init__(name, command, env, ready, log, harness.WAIT)

    async def start(self, contact):
        await super().start()
        if self.name != "responder":
            # Quib's two greeting lines reach the contact; nothing else is pending after them.
            await contact.next_message("the greeting's first line")
            await contact.next_message("the greeting's second line")


class Monitor:
    """dbus-monitor on the private bus: every method call, with its time."""

    def __init__(self, path):
        self.path = path
        self.process = subprocess.Popen(["stdbuf", "-oL", "dbus-monitor", "--session", "--profile", "type='method_call'"],
                                        stdout=open(path, "w"), stderr=subprocess.DEVNULL)
        time.sleep(0.3)

    def purple_calls(self, start, end):
        """Calls of the client's interface made between the two times."""
        count = 0
        with open(self.path) as f:
            for line in f:
                parts = line.rstrip("\n").split("\t")
                # mc  time  serial  sender  destination  path  interface  member
                if len(parts) >= 8 and parts[0] == "mc" and parts[6] == PURPLE_INTERFACE:
                    if start <= float(parts[1]) <= end:
                        count += 1
        return count

    def stop(self):
        self.process.terminate()
        self.process.wait()


async def answered_round(subject, contact, monitor, messages):
    times = []
    start = time.time()
    for _ in range(messages):
        began = time.perf_counter()
        contact.say(ASKED)
        got = await contact.next_message(f"{subject.name}'s reply")
        times.append(time.perf_counter() - began)
        check(got == REPLY, f"{subject.name} answered {got!r}")
    # Calls a program makes after its last send belong to that message: the
    # window closes when it has been quiet a while, and nothing else calls.
    await asyncio.sleep(0.3)
    return times, monitor.purple_calls(start, time.time())


async def unanswered_round(subject, contact, monitor, messages):
    """Each unanswered message is followed by an answered one: the reply shows the
    first was handled. The answered messages' own calls are taken off."""
    start = time.time()
    for _ in range(messages):
        contact.say(UNANSWERED)
        contact.say(ASKED)
        got = await contact.next_message(f"{subject.name}'s reply after an unanswered message")
        check(got == REPLY, f"{subject.name} answered {got!r}")
    await asyncio.sleep(0.3)
    return monitor.purple_calls(start, time.time())


class Finch:
    """A network of its own (prosody, Finch with the plugin loaded, the contact) for one subject's turn."""

    def __init__(self, root, name):
        self.root = os.path.join(root, name)
        os.makedirs(self.root)
        self.net = Network(self.root)
        self.contact = Contact(self.net.port)

    async def __aenter__(self):
        if OPTIONS.plugin:
            load_plugin(self.net, OPTIONS.plugin)
        await harness.conversation_open(self.net, self.contact)
        return self

    async def __aexit__(self, failed, *_):
        self.contact.disconnect()
        self.net.stop()
        if failed:
            # The run shows the logs of its own folder when it fails: this turn's.
            for name in LOGS:
                if os.path.exists(os.path.join(self.root, name)):
                    shutil.copy(os.path.join(self.root, name), os.path.join(os.path.dirname(self.root), name))


async def measure(root, subjects, monitor):
    result = {s.name: {"round_medians_ms": [], "calls_answered": 0, "answered": 0, "calls_pair": 0, "pairs": 0}
              for s in subjects}
    for turn in range(OPTIONS.rounds):
        for subject in round_trips.rotated(subjects, turn):
            async with Finch(root, f"round{turn}-{subject.name.replace(', ', '-')}") as finch:
                net, contact = finch.net, finch.contact
                subject.net = net
                await subject.start(contact)
                try:
                    await answered_round(subject, contact, monitor, 10)  # untimed: caches and the connection warm
                    await asyncio.sleep(0.3)
                    times, calls = await answered_round(subject, contact, monitor, OPTIONS.messages)
                    entry = result[subject.name]
                    entry["round_medians_ms"].append(statistics.median(times) * 1e3)
                    entry["calls_answered"] += calls
                    entry["answered"] += OPTIONS.messages
                    if subject.name not in ("responder", "plugin") and OPTIONS.unanswered:
                        entry["calls_pair"] += await unanswered_round(subject, contact, monitor, OPTIONS.unanswered)
                        entry["pairs"] += OPTIONS.unanswered
                finally:
                    await subject.stop()
    out = {}
    for name, entry in result.items():
        answered = entry["calls_answered"] / entry["answered"]
        rounds = entry["round_medians_ms"]
        out[name] = {"median_ms": statistics.median(rounds), "least_ms": min(rounds), "most_ms": max(rounds),
                     "rounds_ms": rounds, "messages": entry["answered"], "calls_per_answered": answered}
        if entry["pairs"]:
            out[name]["calls_per_unanswered"] = entry["calls_pair"] / entry["pairs"] - answered
    return out


async def idle(root, subjects):
    """Every subject in turn, since one Quib runs beside a client: started alone on a Finch of its own, greeting
    and answering once, then watched over an idle stretch of its own."""
    out = {}
    loop = asyncio.get_running_loop()
    for subject in subjects:
        async with Finch(root, f"idle-{subject.name.replace(', ', '-')}") as finch:
            contact = finch.contact
            await subject.start(contact)
            try:
                contact.say(ASKED)
                await contact.next_message("a reply before the idle stretch")
                await asyncio.sleep(1.0)
                out[subject.name] = await loop.run_in_executor(None, idle_probe.idle, subject.process.pid,
                                                               OPTIONS.idle)
            finally:
                await subject.stop()
    return out


async def run(root):
    monitor = None
    try:
        runtime = os.path.join(root, "runtime")
        os.makedirs(runtime, mode=0o700)
        base = dict(os.environ, XDG_RUNTIME_DIR=runtime)
        offscreen = dict(base, QT_QPA_PLATFORM="offscreen")
        logs = pathlib.Path(root)
        subjects = [
            Subject("responder", [OPTIONS.responder, REPLY], base, "listening", logs / "responder.log"),
            Subject("quib-console", [OPTIONS.console, "--json", "--messenger", "purple"], base, '"mood"',
                    logs / "console.log"),
            Subject("quib, offscreen", [OPTIONS.quib, "--messenger", "purple"], offscreen, "attached",
                    logs / "quib.log"),
        ]
        if OPTIONS.plugin:
            subjects.insert(1, PluginSubject())
        if os.environ.get("DISPLAY"):
            subjects.append(Subject("quib, Xvfb", [OPTIONS.quib, "--messenger", "purple"],
                                    dict(base, QT_QPA_PLATFORM="xcb"), "attached", logs / "quib-xvfb.log"))
        monitor = Monitor(os.path.join(root, "calls.tsv"))
        result = {"round_trip": await measure(root, subjects, monitor)}
        result["idle"] = await idle(root, [s for s in subjects if s.name not in ("responder", "plugin")])
        return result
    finally:
        if monitor:
            monitor.stop()


if __name__ == "__main__":
    round_trips.main("quib-bench-finch-", run, LOGS)
