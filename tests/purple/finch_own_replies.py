"""quib-console on a real Finch, on the network of finch_e2e.py, with a settings
file that gives the user's own replies:

1. A row of the user's answers its whole message, with the contact's roster
   name where the row says {name}; the console's events are those of a
   built-in row (sent, log, mood, the mood unchanged).
2. A built-in row switched off is answered by the away message, whose line
   break crosses XMPP as one.
3. The away message goes to a contact once an hour: the next message that no
   row answers gets nothing, and the next thing the contact receives is the
   answer to a built-in row.

Every wait is bounded; every process started here is stopped at the end.
"""

import asyncio
import pathlib

import finch_e2e as e2e
from finch_e2e import ANN_ROSTER_NAME, GREETING, check

AWAY_MESSAGE = "Away from my desk\nBack soon"


class Console(e2e.Quib):
    """quib-console --json --messenger purple with the settings file given."""

    def __init__(self, settings):
        super().__init__()
        self.settings = settings

    async def start(self):
        self.process = await asyncio.create_subprocess_exec(
            e2e.CONSOLE, "--json", "--messenger", "purple", "--config", self.settings,
            stdin=asyncio.subprocess.PIPE, stdout=asyncio.subprocess.PIPE, stderr=asyncio.subprocess.PIPE)
        asyncio.ensure_future(self.read_events())
        asyncio.ensure_future(self.read_errors())


async def scenario(net, undo):
    contact = e2e.Contact(net.port)
    undo(contact.disconnect)
    await e2e.conversation_open(net, contact)
    settings = pathlib.Path(net.root) / "quib.conf"
    settings.write_text("reply = call me => Later, {name}\n"
                        "no-reply = hi\n"
                        "away-message = Away from my desk\\nBack soon\n")
    quib = Console(str(settings))
    await quib.start()
    await contact.expect(GREETING, "the greeting's first line")
    await contact.next_message("the greeting's second line")
    await quib.until_event(lambda event: event["event"] == "mood", "the first mood")

    await e2e.answers(contact, quib, "call me", "Later, " + ANN_ROSTER_NAME, "the user's own reply")
    await quib.expect({"event": "sent", "to": ANN_ROSTER_NAME, "text": "Later, " + ANN_ROSTER_NAME},
                      {"event": "log", "line": ANN_ROSTER_NAME + ": Later, " + ANN_ROSTER_NAME},
                      {"event": "mood", "level": 0})

    await e2e.answers(contact, quib, "hi", AWAY_MESSAGE, "the away message for the switched-off row")
    await quib.expect({"event": "sent", "to": ANN_ROSTER_NAME, "text": AWAY_MESSAGE},
                      {"event": "log", "line": ANN_ROSTER_NAME + ": " + AWAY_MESSAGE}, {"event": "mood", "level": 0})

    contact.say("are you there?")
    await quib.expect({"event": "skipped", "from": ANN_ROSTER_NAME, "reason": "once-per"})
    await e2e.answers(contact, quib, "ty", ANN_ROSTER_NAME + ":) No Problem ",
                      "the reply to ty, with no second away message before it")

    code = await quib.end()
    check(code == 0, f"Quib ended with {code}: {quib.stderr.decode(errors='replace')}")


if __name__ == "__main__":
    e2e.run("quib-own-replies-", scenario, "Quib answered on Finch from the user's own rows and away message")
