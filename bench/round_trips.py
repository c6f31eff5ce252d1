"""What the round-trip benchmarks (finch/round_trip.py, xmpp/round_trip.py)
share: the programs that answer the contact, started and stopped by turns,
and the run that prints the result as one JSON object.

A subject writes its output into a file, never into a pipe: reading a pipe
would cost the contact's own process time, and the contact's process is in
every round trip measured. quib-console writes an event line for everything
it does, the floors next to nothing, so a pipe would count against it.
"""

import asyncio
import json
import pathlib
import shutil
import signal
import subprocess
import sys
import tempfile

sys.path.insert(0, str(pathlib.Path(__file__).resolve().parent.parent / "tests" / "harness"))
import scenario  # noqa: E402


class Subject:
    """One program that answers the contact: started with its standard output and error going into the log,
    ready once the log shows the ready text, stopped. wait bounds each step, in seconds."""

    def __init__(self, name, command, env, ready, log, wait):
        self.name, self.command, self.env, self.ready, self.log, self.wait = name, command, env, ready, log, wait
        self.process = None

    def output(self):
        with open(self.log, "rb") as f:
            return f.read()

    async def start(self):
        with open(self.log, "wb") as out:
            self.process = await asyncio.create_subprocess_exec(*self.command, stdin=subprocess.PIPE, stdout=out,
                                                                stderr=subprocess.STDOUT, env=self.env)
        await scenario.until(lambda: self.ready.encode() in self.output() or self.process.returncode is not None,
                             f"{self.name} is ready", timeout=self.wait)
        scenario.check(self.process.returncode is None,
                       f"{self.name} ended: {self.output().decode(errors='replace')}")

    async def stop(self):
        if self.process is None or self.process.returncode is not None:
            return
        if self.process.stdin:
            self.process.stdin.close()
        self.process.terminate()
        try:
            await asyncio.wait_for(self.process.wait(), self.wait)
        except asyncio.TimeoutError:
            self.process.kill()
            await self.process.wait()


def rotated(subjects, turn):
    """The subjects in the order of this turn: each turn another goes first, so none always follows the same one."""
    first = turn % len(subjects)
    return subjects[first:] + subjects[:first]


def main(prefix, run, logs):
    """Runs run(root), a coroutine, in a throw-away folder and exits: 0 after printing what it gave as one JSON
    object, 1 when it failed, with the end of these logs of the folder on standard error."""
    def measured():
        root = tempfile.mkdtemp(prefix=prefix)
        try:
            result = asyncio.run(run(root))
        except (scenario.Failed, asyncio.TimeoutError, subprocess.SubprocessError) as failure:
            print(f"round trip: FAILED: {failure or 'timed out'}", file=sys.stderr)
            scenario.show_logs(root, logs, 20, out=sys.stderr)
            return 1
        finally:
            shutil.rmtree(root, ignore_errors=True)
        print(json.dumps(result))
        return 0

    for s in (signal.SIGTERM, signal.SIGINT, signal.SIGHUP):
        signal.signal(s, lambda signum, _: sys.exit(128 + signum))
    sys.exit(measured())
