"""quib-console --json as the child of an end-to-end scenario: its events in a queue as they come, its standard
error kept whole for the diagnosis. Every console a scenario starts is in ConsoleJson.started, which the harness
stops at the end."""

import asyncio
import json
import os
import subprocess

import scenario


class ConsoleJson:
    started = []

    def __init__(self, args, config_home):
        """args: the program and its options; config_home: the XDG_CONFIG_HOME it runs with."""
        ConsoleJson.started.append(self)
        self.args = args
        self.config_home = config_home
        self.process = None
        self.events = asyncio.Queue()
        self.stderr = b""

    async def start(self):
        env = dict(os.environ, XDG_CONFIG_HOME=self.config_home)
        self.process = await asyncio.create_subprocess_exec(*self.args, stdin=subprocess.PIPE,
                                                            stdout=subprocess.PIPE, stderr=subprocess.PIPE, env=env)
        asyncio.ensure_future(self.read_events())
        asyncio.ensure_future(self.read_errors())

    async def read_events(self):
        while line := await self.process.stdout.readline():
            self.events.put_nowait(json.loads(line))

    async def read_errors(self):
        while chunk := await self.process.stderr.read(4096):
            self.stderr += chunk

    def errors(self):
        return self.stderr.decode(errors="replace")

    async def next_event(self, wanted, what, timeout):
        """The next event for which wanted(event) holds, within timeout seconds; others before it are dropped."""
        while True:
            got = await scenario.within(self.events.get(), f"Quib's {what} event; its errors: {self.errors()}",
                                        timeout=timeout)
            if wanted(got):
                return got

    async def end(self, timeout):
        """Standard input closed, as at the end of a script: the console's exit code."""
        self.process.stdin.close()
        return await scenario.within(self.process.wait(), "Quib to end", timeout=timeout)

    def running(self):
        return self.process.returncode is None

    def stop(self):
        if self.process is not None and self.process.returncode is None:
            self.process.kill()


def diagnose(started):
    for console in started:
        print(f"--- Quib's standard error\n{console.errors()[-3000:]}")
