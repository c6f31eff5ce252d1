"""Quib on a real Finch that fails under it, on the network of finch_e2e.py.

1. Finch is killed outright (SIGKILL, no goodbye on the bus) in the middle
   of the conversation, right after it delivered one of Quib's replies, and
   started again: Quib keeps running, tags the nickname and sets Away again
   (the killed Finch never saved them), and answers the next message.
2. Finch stops answering (SIGSTOP) while Quib runs: Quib still reads and
   answers its own input at once; Restore Original Nickname gives up within the backend's call
   timeout (and a little more), says that it will be done when Finch is back,
   and Quib goes on running; once Finch goes on (SIGCONT), the Restore is
   carried out.

Every wait is bounded; every process started here is stopped at the end.
"""

import os
import signal
import time

import finch_e2e as e2e
from finch_e2e import ANN_ROSTER_NAME, check, until

CALL_TIMEOUT = 2.0   # the backend's wait for one call to the client, in seconds
LATE = 2.0           # how much longer than that the failure may take to show


async def attached_quib(net, contact):
    await e2e.conversation_open(net, contact, "anyone there?")
    quib = e2e.Quib()
    await quib.start()
    await until(lambda: b"quib-console: attached to Pidgin/Finch over D-Bus" in quib.stderr, "Quib attaches")
    for line in ("the greeting's first line", "the greeting's second line"):
        await contact.next_message(line)
    await e2e.answers(contact, quib, "hi", "Hello ", "the first reply")
    return quib


async def killed_mid_conversation(net, contact, quib):
    # Finch dies the moment it has delivered a reply, with the conversation going on. Only a Quib that
    # outlived it answers on the restarted Finch.
    await e2e.answers(contact, quib, "ty", ANN_ROSTER_NAME + ":) No Problem ", "the reply to ty")
    net.kill_client()
    await until(lambda: not net.service_on_bus(), "the killed Finch leaves the bus")
    check(quib.running(), "Quib keeps running after Finch was killed")
    # What the contact saw of the killed Finch (Away among it) says nothing of the restarted one.
    while not contact.shows.empty():
        contact.shows.get_nowait()

    net.start_client()
    account = await net.client_signed_in()
    # A killed Finch never saved the tag or Away: Quib sets both again, once, and says so.
    await contact.sees("away")
    await until(lambda: net.call("PurpleAccountGetAlias", account) == e2e.ME_ALIAS + " [Quib Loaded]",
                "the tag is back on the restarted Finch")
    await until(lambda: b"came back without the nickname Quib set" in quib.stderr
                and b"came back without Away" in quib.stderr, "Quib notes what it set again")
    await e2e.answers(contact, quib, "hi", "Hello ", "the reply to hi after Finch was killed and restarted")
    await e2e.answers(contact, quib, "goodbye", "Goodbye " + ANN_ROSTER_NAME, "a personal reply after the restart")
    await quib.until_event(lambda e: e.get("event") == "sent" and e.get("text") == "Goodbye " + ANN_ROSTER_NAME,
                           "the personal reply told")


async def stopped_while_running(net, quib):
    # Only what Quib says from here on counts.
    await quib.settle()
    account = net.account_of("prpl-jabber")
    os.kill(net.client_pid, signal.SIGSTOP)
    try:
        # Input that needs no call to the client is answered at once.
        started = time.monotonic()
        quib.process.stdin.write(b'{"not": "understood"}\n')
        await quib.expect({"event": "error"})
        answered = time.monotonic() - started
        check(answered < CALL_TIMEOUT / 4, f"Quib took {answered:.2f} s to answer its own input")

        # Restore waits for the stopped Finch, gives up in time and says it is kept; Quib goes on.
        started = time.monotonic()
        quib.command("restore")
        await until(lambda: b"will be restored when Pidgin/Finch is back" in quib.stderr,
                    "Quib says the Restore waits for Finch", timeout=CALL_TIMEOUT + LATE + e2e.WAIT)
        took = time.monotonic() - started
        check(took <= CALL_TIMEOUT + LATE,
              f"the restore gave up after {took:.2f} s, the call timeout being {CALL_TIMEOUT} s")
        quib.process.stdin.write(b'{"not": "understood either"}\n')
        await quib.expect({"event": "error"})
        check(quib.running(), "Quib goes on running")
    finally:
        os.kill(net.client_pid, signal.SIGCONT)
    # Finch goes on: the Restore is carried out.
    await until(lambda: net.call("PurpleAccountGetAlias", account) == e2e.ME_ALIAS, "the alias is restored")
    await until(lambda: net.call("PurpleSavedstatusGetType", net.call("PurpleSavedstatusGetCurrent")) == 2,
                "the status is available")
    await until(lambda: b"the Restore asked for meanwhile is carried out" in quib.stderr,
                "Quib says the Restore is carried out")
    code = await quib.end()
    check(code == 0, f"Quib ended with {code}: {quib.stderr.decode(errors='replace')}")
    print(f"restore on a stopped Finch kept after {took:.2f} s; own input answered in {answered * 1000:.0f} ms")


async def scenario(net, contact):
    quib = await attached_quib(net, contact)
    await killed_mid_conversation(net, contact, quib)
    await stopped_while_running(net, quib)


async def whole(net, undo):
    contact = e2e.Contact(net.port)
    undo(contact.disconnect)
    await scenario(net, contact)


if __name__ == "__main__":
    e2e.run("quib-finch-faults-", whole,
            "Quib outlived a killed Finch, and kept a Restore for a stopped one until it went on")
