"""Quib's marks (the tag and Away) on a real Finch, among the user's own
changes and the client's restarts, on the network of finch_e2e.py.

1. A second Quib started beside the same Finch says "Quib is already running
   beside this messenger" and ends with 1 without doing anything there: the
   contact gets one greeting and one answer to each message.
2. The user gives the account an alias of their own and sets Available in
   Finch while Quib runs; Finch quits and starts again: Quib sets neither the
   tag nor Away again, and Restore leaves the user's alias and status,
   saying so.
3. Restore, then Finch killed (kill -9) before it saved it: it comes back
   with the tag and Away, and Quib restores again, once.
4. Restore while Finch is not running: Quib says the Restore waits for Finch
   and goes on running; when Finch is back, it is carried out.

Every wait is bounded; every process started here is stopped at the end.
"""

import asyncio
import os
import subprocess

import finch_e2e as e2e
from finch_e2e import ANN_ROSTER_NAME, ME_ALIAS, check, until

TAG = " [Quib Loaded]"
AWAY, AVAILABLE = 5, 2


def status(net):
    return net.call("PurpleSavedstatusGetType", net.call("PurpleSavedstatusGetCurrent"))


def saved(net, text):
    """Whether Finch has written the text into its accounts file (it saves a few seconds after a change)."""
    try:
        with open(os.path.join(net.purple, "accounts.xml"), errors="replace") as f:
            return text in f.read()
    except OSError:
        return False


async def started_quib(net, alias):
    quib = e2e.Quib()
    await quib.start()
    await quib.expect({"event": "nickname", "text": alias + TAG}, {"event": "status", "code": 34})
    await until(lambda: b"attached to Pidgin/Finch over D-Bus" in quib.stderr, "Quib attaches")
    account = net.account_of("prpl-jabber")
    await until(lambda: net.call("PurpleAccountGetAlias", account) == alias + TAG, "the alias is tagged")
    return quib


async def one_quib_per_messenger(net, contact):
    await e2e.conversation_open(net, contact)
    quib = await started_quib(net, ME_ALIAS)
    for line in ("the greeting's first line", "the greeting's second line"):
        await contact.next_message(line)
    second = await asyncio.create_subprocess_exec(e2e.CONSOLE, "--json", "--messenger", "purple",
                                                  stdin=subprocess.PIPE, stdout=subprocess.PIPE,
                                                  stderr=subprocess.PIPE)
    out, err = await asyncio.wait_for(second.communicate(), e2e.WAIT)
    check(second.returncode == 1, f"the second Quib ended with {second.returncode}")
    check(err == b"quib-console: Quib is already running beside this messenger\n", f"it said {err!r}")
    check(out == b"", f"it did nothing, so it told nothing: {out!r}")
    # One answer to each message: the next thing the contact gets after a reply is the next reply.
    await e2e.answers(contact, quib, "hi", "Hello ", "the reply to hi")
    await e2e.answers(contact, quib, "ty", ANN_ROSTER_NAME + ":) No Problem ", "the reply to ty")
    check(contact.received.empty(), f"a second greeting or answer: {contact.drained()}")
    check(net.call("PurpleAccountGetAlias", net.account_of("prpl-jabber")) == ME_ALIAS + TAG, "tagged once")
    return quib


async def the_users_changes_win(net, contact, quib):
    account = net.account_of("prpl-jabber")
    # The user, in Finch: an alias of their own, and Available.
    net.call("PurpleAccountSetAlias", account, "Me At Work")
    net.call("PurpleSavedstatusActivate", net.call("PurpleSavedstatusNew", "", AVAILABLE))
    await net.quit_client()
    net.start_client()
    account = await net.client_signed_in()
    await contact.sees("available")
    # Anything Quib does for the client's return comes before its answer to a message that follows it.
    await e2e.answers(contact, quib, "hi", "Hello ", "the reply after Finch came back")
    check(net.call("PurpleAccountGetAlias", account) == "Me At Work", "the user's alias stays after the restart")
    check(status(net) == AVAILABLE, "the user's status stays after the restart")
    check(b"came back without" not in quib.stderr, "Quib set nothing again")
    quib.command("restore")
    await until(lambda: b"Restore left your nickname as you set it in Pidgin/Finch: \"Me At Work\"" in quib.stderr
                and b"Restore left your status as you set it" in quib.stderr, "Restore says what it left")
    check(net.call("PurpleAccountGetAlias", account) == "Me At Work", "Restore leaves the user's alias")
    check(status(net) == AVAILABLE, "and the user's status")
    code = await quib.end()
    check(code == 0, f"Quib ended with {code}: {quib.stderr.decode(errors='replace')}")


async def restored_again_after_a_crash(net, contact):
    quib = await started_quib(net, "Me At Work")
    await contact.sees("away")
    # Finch has saved Quib's marks; the Restore it is killed before it could save.
    await until(lambda: saved(net, "Me At Work" + TAG), "Finch saves the tag", timeout=3 * e2e.WAIT)
    account = net.account_of("prpl-jabber")
    quib.command("restore")
    await until(lambda: net.call("PurpleAccountGetAlias", account) == "Me At Work", "the alias is restored")
    await until(lambda: status(net) == AVAILABLE, "the status is available")
    net.kill_client()
    await until(lambda: not net.service_on_bus(), "the killed Finch leaves the bus")
    check(saved(net, "Me At Work" + TAG), "the killed Finch had not saved the Restore")
    net.start_client()
    account = await net.client_signed_in()
    await until(lambda: net.call("PurpleAccountGetAlias", account) == "Me At Work", "the alias is restored again")
    await until(lambda: status(net) == AVAILABLE, "the status is available again")
    await until(lambda: b"it is restored again" in quib.stderr, "Quib says it restored again")
    code = await quib.end()
    check(code == 0, f"Quib ended with {code}: {quib.stderr.decode(errors='replace')}")


async def restore_while_finch_is_down(net, contact):
    quib = await started_quib(net, "Me At Work")
    await net.quit_client()
    quib.command("restore")
    await until(lambda: b"will be restored when Pidgin/Finch is back" in quib.stderr,
                "Quib says the Restore waits for Finch")
    await quib.settle()
    check(quib.running(), "Quib goes on running")
    net.start_client()
    account = await net.client_signed_in()
    await until(lambda: net.call("PurpleAccountGetAlias", account) == "Me At Work", "the alias is restored")
    await until(lambda: status(net) == AVAILABLE, "the status is available")
    await until(lambda: b"the Restore asked for meanwhile is carried out" in quib.stderr,
                "Quib says the Restore is carried out")
    code = await quib.end()
    check(code == 0, f"Quib ended with {code}: {quib.stderr.decode(errors='replace')}")


async def scenario(net, contact):
    print("a second Quib beside the same Finch", flush=True)
    quib = await one_quib_per_messenger(net, contact)
    print("the user's alias and status kept across a restart of Finch", flush=True)
    await the_users_changes_win(net, contact, quib)
    print("Restore, then Finch killed before it saved it", flush=True)
    await restored_again_after_a_crash(net, contact)
    print("Restore while Finch is not running", flush=True)
    await restore_while_finch_is_down(net, contact)


async def whole(net, undo):
    contact = e2e.Contact(net.port)
    undo(contact.disconnect)
    await scenario(net, contact)


if __name__ == "__main__":
    e2e.run("quib-finch-marks-", whole, "Quib was alone beside Finch, left the user's changes and kept its Restore")
