"""Quib's own XMPP session left alone, end to end through quib-console, on
prosody or ejabberd (the network of xmpp_e2e.py, with a TCP relay in front of
the server for the faults):

    xmpp_unattended_e2e.py console QUIB-CONSOLE [prosody|ejabberd]
    xmpp_unattended_e2e.py window QUIB [prosody|ejabberd]    (6, at start, only)

1. A server that refuses the connection is named with its address and the
   option that names another.
2. A message sent while the user was offline stays in the server's store
   while Quib signs in, and reaches the user's client that signs in later.
3. The user's client online at priority 0, 1 and 5 gets every message to the
   bare address while Quib answers it, at the client's priority.
4. A message Quib does not answer, sent while no other client of the user's
   is online, is kept in the journal across a kill -9; the end of a
   --no-input run says it waits, and quib-console --journal prints it.
5. Another session taking Quib's resource ends Quib with exit code 3.
6. A server stalled in the middle of the TLS handshake, at start and on
   signing in again after a reset: SIGTERM ends Quib at once (the reset is
   said as one).
7. A path that stalls while a message is on it: the dead link is said within
   its bound (60 s, waited for in real time), Quib signs in again, and the
   message, handed on when the path comes back, gets no late answer.

Every wait is bounded; every process started here is stopped at the end.
"""

import asyncio
import os
import signal
import subprocess
import sys
import time

sys.path.insert(0, os.path.join(os.path.dirname(os.path.abspath(__file__)), "..", "harness"))
import xmpp_e2e as e2e  # noqa: E402  (reads the mode, the program and the server from the command line)
import relay  # noqa: E402
import server_ports  # noqa: E402
from scenario import check  # noqa: E402

ME, ANN, WAIT = e2e.ME, e2e.ANN, e2e.WAIT
within, until = e2e.within, e2e.until
# A signal ends Quib within a second; this leaves room for a busy machine, far below the 30 s sign-in bound.
SIGNAL_BOUND = 5.0


def contact_of_mine(net, resource, priority=0):
    """The user's own client at that priority, receiving what ann sends."""
    client = e2e.Contact(net, f"{ME}/{resource}", e2e.ME_PASSWORD, watch=ANN)
    client.priority = priority

    async def on_start(_):
        client.send_presence(ppriority=priority)
        await client.get_roster()
        client.started.set()
    client.del_event_handler("session_start", client.on_start)
    client.add_event_handler("session_start", on_start)
    return client


async def ended_by_sigterm(quib, what):
    quib.process.send_signal(signal.SIGTERM)
    began = time.monotonic()
    code = await within(quib.process.wait(), f"Quib ending on SIGTERM {what}")
    took = time.monotonic() - began
    check(took < SIGNAL_BOUND, f"SIGTERM {what} took {took:.1f} s")
    check(code == 0, f"Quib ended with {code} on SIGTERM {what}: {quib.errors()}")
    return took


async def refused_connection(net):
    closed = server_ports.reserve_port()
    port = closed.getsockname()[1]
    quib = e2e.Quib(net, net.password_file("password", e2e.ME_PASSWORD),
                    extra=["--xmpp-server", f"127.0.0.1:{port}"])
    await quib.start()
    code = await within(quib.process.wait(), "Quib ending when the server refuses")
    closed.close()
    check(code == 1, f"Quib ended with {code}, not 1")
    await quib.said(f"Connection refused at 127.0.0.1:{port}", "the refusal with the server's address")
    await quib.said("--xmpp-server", "the option that names the server")
    print("ok: a refused connection is named with its address and --xmpp-server", flush=True)


async def offline_store_kept(net, ann, password):
    ann.say("while you were out")
    await ann.round_trip()
    quib = e2e.Quib(net, password)
    await quib.start()
    await ann.sees("away", "Quib signed in, at priority 0", priority=0)
    phone = contact_of_mine(net, "phone")
    await phone.online()
    resource, _, body = await phone.next_message("the stored message on the user's client signing in later")
    check(body == "while you were out", f"the user's client got {body!r}")
    await ann.round_trip()
    check(not ann.drained(), "Quib answered the stored message")
    print("ok: the offline store survives Quib's sign-in and reaches the user's client", flush=True)
    return quib, phone


async def priorities_followed(ann, phone):
    # The user's client signed in at 0, which Quib has already.
    for priority in (0, 1, 5):
        if priority != 0:
            phone.send_presence(ppriority=priority)
            await ann.sees("away", f"Quib at the priority {priority} of the user's client", priority=priority)
        ann.say("hi")
        await ann.expect("Hello ", f"Quib's answer with the user's client at {priority}")
        _, _, body = await phone.next_message(f"the message on the user's client at {priority}")
        check(body == "hi", f"the user's client at {priority} got {body!r}")
    print("ok: the user's client at priority 0, 1 and 5 gets every message while Quib answers", flush=True)


async def kept_across_a_kill(quib, ann, phone):
    phone.disconnect()
    await ann.sees_gone_of("phone", "the user's client gone")
    ann.say("are you there?")
    ann.say("hi")
    # Answered in order: the question before it has been taken.
    await ann.expect("Hello ", "the answer after the unanswered question")
    quib.process.kill()
    await within(quib.process.wait(), "Quib killed")
    print("ok: a message Quib did not answer was taken alone, and Quib killed", flush=True)


async def conflict_ends(net, ann, password):
    quib = e2e.Quib(net, password)
    await quib.start()
    # Said once start-up is done (what the contact sees may still be an earlier Quib's).
    await quib.said("signed in to XMPP with Quib's own session", "Quib signed in again")
    intruder = e2e.Contact(net, f"{ME}/quib", e2e.ME_PASSWORD, watch=ANN)
    await intruder.online()
    code = await within(quib.process.wait(), "Quib ending after another session took its resource")
    intruder.disconnect()
    check(code == 3, f"Quib ended with {code} after the conflict, not 3: {quib.errors()}")
    await quib.said("took it over", "Quib saying why")
    print("ok: another session taking Quib's resource ends it with exit code 3", flush=True)


async def stalled_in_tls(net, ann, password):
    fault = relay.Relay(net.port)
    await fault.start()
    try:
        fault.set_mode("stall-tls")
        quib = e2e.Quib(net, password, extra=["--xmpp-server", f"127.0.0.1:{fault.port}", "--no-input"])
        await quib.start()
        await within(fault.stalled_in_tls.wait(), "the relay holding the TLS handshake at start")
        took = await ended_by_sigterm(quib, "in the TLS handshake at start")
        await quib.said("1 message Quib did not answer is waiting for you: quib-console --journal shows them",
                        "the end of a --no-input run saying what waits")
        print(f"ok: stalled in TLS at start, SIGTERM ended Quib in {took:.2f} s and said what waits", flush=True)

        fault.set_mode("pass")
        quib = e2e.Quib(net, password, extra=["--xmpp-server", f"127.0.0.1:{fault.port}", "--no-input"])
        await quib.start()
        await quib.said("signed in to XMPP with Quib's own session", "Quib signed in through the relay")
        fault.set_mode("stall-tls")
        fault.reset()
        await quib.said("lost the connection to the XMPP server: the connection to the server failed "
                        "(the connection was reset or cut off)", "the reset said as one")
        await within(fault.stalled_in_tls.wait(), "the relay holding the TLS handshake on signing in again")
        took = await ended_by_sigterm(quib, "in the TLS handshake on signing in again")
        print(f"ok: a reset said as one; stalled in TLS again, SIGTERM ended Quib in {took:.2f} s", flush=True)
    finally:
        fault.stop()


def journal_printed():
    shown = subprocess.run([e2e.PROGRAM, "--journal"], capture_output=True, text=True, timeout=WAIT)
    check(shown.returncode == 0, f"--journal ended with {shown.returncode}: {shown.stderr}")
    lines = shown.stdout.splitlines()
    check(len(lines) == 1 and lines[0].endswith("Ann Example <ann@localhost>: are you there?"),
          f"the journal printed {lines!r}")
    print("ok: quib-console --journal prints the message kept", flush=True)


# The dead link's bound, with room for a busy machine.
DEAD_LINK_BOUND = 90.0


async def stalled_path(net, ann, password):
    fault = relay.Relay(net.port)
    await fault.start()
    try:
        quib = e2e.Quib(net, password, extra=["--xmpp-server", f"127.0.0.1:{fault.port}"])
        await quib.start()
        await quib.said("signed in to XMPP with Quib's own session", "Quib signed in through the relay")
        fault.set_mode("stall")
        began = time.monotonic()
        ann.say("hi")
        await e2e.harness.until(lambda: b"said nothing for 60 s" in quib.stderr, "the dead link said",
                                timeout=DEAD_LINK_BOUND)
        took = time.monotonic() - began
        check(quib.stderr.count(b"lost the connection") == 1, f"the loss is said once: {quib.errors()!r}")
        # The path comes back with what it held; Quib has left that connection and signs in again.
        fault.set_mode("pass")
        await quib.said("connected to the XMPP server again", "Quib back after the dead link")
        ann.say("ty")
        await ann.expect(e2e.ANN_ROSTER_NAME + ":) No Problem ", "the reply to ty, the first after the stall")
        check(quib.running(), "Quib keeps running")
        print(f"ok: a stalled path was said as lost after {took:.0f} s, and the held message got no late answer",
              flush=True)
        await ended_by_sigterm(quib, "after the stall")
    finally:
        fault.stop()


async def window_stalled_in_tls(net):
    """The window program signing in through a server stalled in the TLS handshake: SIGTERM ends it at once,
    as a signal to end does in every state, with 0."""
    fault = relay.Relay(net.port)
    await fault.start()
    try:
        fault.set_mode("stall-tls")
        quib = e2e.Quib(net, net.password_file("password", e2e.ME_PASSWORD),
                        extra=["--xmpp-server", f"127.0.0.1:{fault.port}"])
        await quib.start()
        await within(fault.stalled_in_tls.wait(), "the relay holding the TLS handshake at start")
        took = await ended_by_sigterm(quib, "in the TLS handshake at start")
        print(f"ok: stalled in TLS at start, SIGTERM ended the window program in {took:.2f} s", flush=True)
    finally:
        fault.stop()


async def scenario(net, undo):
    undo(net.end)
    net.start()
    await net.listening()
    if e2e.MODE == "window":
        await window_stalled_in_tls(net)
        return
    await refused_connection(net)
    password = net.password_file("password", e2e.ME_PASSWORD)
    ann = e2e.Contact(net)
    undo(ann.disconnect)
    await ann.online()
    quib, phone = await offline_store_kept(net, ann, password)
    undo(phone.disconnect)
    await priorities_followed(ann, phone)
    await kept_across_a_kill(quib, ann, phone)
    await conflict_ends(net, ann, password)
    await stalled_in_tls(net, ann, password)
    journal_printed()
    await stalled_path(net, ann, password)


def main():
    e2e.harness.run(scenario, f"Quib's own XMPP session was left alone safely on {e2e.SERVER}",
                    prefix="quib-xmpp-alone-", network=e2e.Network, deadline=e2e.DEADLINE, started=e2e.Quib.started,
                    diagnose=e2e.diagnose)


if __name__ == "__main__":
    main()
