"""quib-console on a real Finch, on the network of finch_e2e.py, where its
standard input and output are not what a script gives it.

1. Standard input closed (`<&-`): the program starts, takes it as the end of
   input and ends with exit code 0, rather than reading the session bus's
   socket, which takes the free descriptor 0.
2. Standard output a pipe nobody reads: Quib answers every message a contact
   sends, far more output than the pipe holds, and carries out a Restore
   given meanwhile; once the output is read it ends at the end of its input.
3. A reader that goes away after one line (`| head -1`): the next event is a
   broken pipe, said on standard error with exit code 1, not a death by
   SIGPIPE.
4. SIGINT, SIGTERM and SIGHUP end it cleanly, exit code 0, with the alias
   still tagged and the status still Away: ending restores nothing.
5. So do they end quib, the window program (on Qt's offscreen platform),
   when the build has it (QUIB_WINDOW names it).

Every wait is bounded; every process started here is stopped at the end.
"""

import asyncio
import os
import signal
import threading

import finch_e2e as e2e
from finch_e2e import GREETING, ME_ALIAS, check, until

TAGGED = ME_ALIAS + " [Quib Loaded]"
AWAY, AVAILABLE = 5, 2


class Console(e2e.Quib):
    """quib-console --json --messenger purple with standard input and output as given."""

    def __init__(self, stdin=None, stdout=None, close_stdin=False):
        super().__init__()
        self.stdin, self.stdout, self.close_stdin = stdin, stdout, close_stdin

    async def start(self):
        command = [e2e.CONSOLE, "--json", "--messenger", "purple"]
        if self.close_stdin:
            command = ["sh", "-c", 'exec "$0" "$@" <&-'] + command
        self.process = await asyncio.create_subprocess_exec(
            *command, stdin=self.stdin or asyncio.subprocess.PIPE,
            stdout=self.stdout or asyncio.subprocess.PIPE, stderr=asyncio.subprocess.PIPE)
        if self.stdout is None:
            asyncio.ensure_future(self.read_events())
        asyncio.ensure_future(self.read_errors())

    async def attached(self):
        await until(lambda: b"quib-console: attached to Pidgin/Finch over D-Bus" in self.stderr, "Quib attaches")

    async def exit_code(self, what):
        try:
            return await asyncio.wait_for(self.process.wait(), e2e.WAIT)
        except asyncio.TimeoutError:
            raise e2e.Failed(f"Quib did not end {what}; its errors: {self.stderr.decode(errors='replace')}")


def marks(net, account):
    return (net.call("PurpleAccountGetAlias", account),
            net.call("PurpleSavedstatusGetType", net.call("PurpleSavedstatusGetCurrent")))


async def greeted(contact):
    await contact.expect(GREETING, "the greeting's first line")
    await contact.next_message("the greeting's second line")


async def stdin_closed(net, contact, account):
    quib = Console(close_stdin=True)
    await quib.start()
    await quib.expect({"event": "nickname", "text": TAGGED}, {"event": "status", "code": 34})
    code = await quib.exit_code("with its input closed")
    check(code == 0, f"with its input closed Quib ended with {code}: {quib.stderr.decode(errors='replace')}")
    check(b"could not" not in quib.stderr, f"an ended input is no failure: {quib.stderr!r}")
    check(marks(net, account) == (TAGGED, AWAY), "the end of input restores nothing")
    await greeted(contact)


async def output_unread(net, contact, account):
    unread, written = os.pipe()
    quib = Console(stdout=written)
    await quib.start()
    os.close(written)
    await quib.attached()
    await greeted(contact)
    # Each answer prints some 500 bytes: 300 of them are more than twice what the pipe holds.
    for n in range(300):
        contact.say("hi")
        await contact.expect("Hello ", f"the reply to message {n + 1} while nobody reads Quib's output")
    quib.command("restore")
    await until(lambda: marks(net, account) == (ME_ALIAS, AVAILABLE),
                "the Restore is carried out while nobody reads Quib's output")
    # Now someone reads: everything comes out, and the end of input ends the program.
    taken = bytearray()
    reader = threading.Thread(target=lambda: [taken.extend(b) for b in iter(lambda: os.read(unread, 65536), b"")])
    reader.start()
    quib.process.stdin.close()
    code = await quib.exit_code("at the end of its input once its output was read")
    reader.join(e2e.WAIT)
    os.close(unread)
    check(code == 0, f"Quib ended with {code}: {quib.stderr.decode(errors='replace')}")
    lines = taken.decode().splitlines()
    check(sum('"event":"sent"' in line for line in lines) == 300, "every answer's event was written in the end")
    check(lines[-2:] == ['{"event":"nickname","text":"Me"}', '{"event":"status","code":2}'],
          f"the Restore's events come last: {lines[-2:]}")


async def reader_gone(net, contact):
    reading, written = os.pipe()
    quib = Console(stdout=written)
    await quib.start()
    os.close(written)
    # As `| head -1`: one line, and the reader goes.
    with os.fdopen(reading, "rb") as head:
        head.readline()
    await quib.attached()
    await greeted(contact)
    contact.say("hi")
    await contact.expect("Hello ", "the reply whose events find the pipe broken")
    code = await quib.exit_code("with a broken pipe")
    check(code == 1, f"with a broken pipe Quib ended with {code} (-13: killed by SIGPIPE)")
    await until(lambda: b"quib-console: could not write to standard output: Broken pipe\n" in quib.stderr,
                "Quib says the pipe is broken")


async def ended_by(net, contact, account, number):
    quib = Console()
    await quib.start()
    await quib.expect({"event": "nickname", "text": TAGGED}, {"event": "status", "code": 34})
    await quib.attached()
    await greeted(contact)
    contact.say("hi")
    await contact.expect("Hello ", "the reply before the signal")
    quib.process.send_signal(number)
    code = await quib.exit_code(f"on {signal.Signals(number).name}")
    check(code == 0, f"on {signal.Signals(number).name} Quib ended with {code}")
    check(marks(net, account) == (TAGGED, AWAY), f"{signal.Signals(number).name} restores nothing")


async def window_ended_by(net, contact, account, number):
    environment = dict(os.environ, QT_QPA_PLATFORM="offscreen")
    window = await asyncio.create_subprocess_exec(os.environ["QUIB_WINDOW"], "--messenger", "purple",
                                                  stdin=asyncio.subprocess.DEVNULL, stdout=asyncio.subprocess.DEVNULL,
                                                  stderr=asyncio.subprocess.PIPE, env=environment)
    try:
        said = b""
        while b"quib: attached to Pidgin/Finch over D-Bus" not in said:
            line = await asyncio.wait_for(window.stderr.readline(), e2e.WAIT)
            check(line, f"quib ended before it attached: {said!r}")
            said += line
        await greeted(contact)
        check(marks(net, account) == (TAGGED, AWAY), "quib tagged the alias and set Away")
        window.send_signal(number)
        code = await asyncio.wait_for(window.wait(), e2e.WAIT)
        check(code == 0, f"on {signal.Signals(number).name} quib ended with {code}")
        check(marks(net, account) == (TAGGED, AWAY), f"{signal.Signals(number).name} restores nothing in quib")
    finally:
        if window.returncode is None:
            window.kill()
            await window.wait()


async def scenario(net, undo):
    contact = e2e.Contact(net.port)
    undo(contact.disconnect)
    account = await e2e.conversation_open(net, contact)
    await stdin_closed(net, contact, account)
    await output_unread(net, contact, account)
    await reader_gone(net, contact)
    for number in (signal.SIGINT, signal.SIGTERM, signal.SIGHUP):
        await ended_by(net, contact, account, number)
    if "QUIB_WINDOW" in os.environ:
        for number in (signal.SIGINT, signal.SIGTERM, signal.SIGHUP):
            await window_ended_by(net, contact, account, number)


if __name__ == "__main__":
    e2e.run("quib-console-", scenario, "quib-console kept its contract on Finch with odd input and output, and the "
            "programs ended cleanly on each signal")
