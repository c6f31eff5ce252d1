"""A scripted XMPP client for the end-to-end scenarios (slixmpp): someone at
their own program, or the user's other device. Once signed in it sends its
presence and reads its roster; what it receives and the presence it sees are
queued as the scenario's own kind of contact picks them out of the stanzas
(on_message and on_presence put them into received and shows)."""

import asyncio

import slixmpp


class ScriptedContact(slixmpp.ClientXMPP):
    def __init__(self, jid, password, plugins, wait):
        super().__init__(jid, password)
        self.wait = wait  # the longest any one step may take, in seconds
        for plugin in ("xep_0199", *plugins):
            self.register_plugin(plugin)
        self.started = asyncio.Event()
        self.received = asyncio.Queue()
        self.shows = asyncio.Queue()
        self.add_event_handler("session_start", self.on_start)
        self.add_event_handler("message", self.on_message)
        self.add_event_handler("presence", self.on_presence)

    async def on_start(self, _):
        self.send_presence()
        await self.get_roster()
        self.started.set()

    def on_message(self, message):
        pass

    def on_presence(self, presence):
        pass

    async def round_trip(self):
        """A ping to the server: whatever the server had for this contact before its answer is in."""
        await self.plugin["xep_0199"].ping(jid=self.boundjid.domain, timeout=self.wait)

    def drained(self):
        """What was received and not taken yet, taken now."""
        got = []
        while not self.received.empty():
            got.append(self.received.get_nowait())
        return got
