// Quib on Pidgin or Finch, for the front ends. Both clients offer their
// automation (libpurple's D-Bus interface) on the session bus. Everything here
// needs a QCoreApplication (or QApplication) made first, and its event loop
// running, which is what delivers the client's incoming messages.
//
//   quib::PurpleMessengerFactory purple;
//   if (auto claimed = purple.claim(); !claimed) ...  // one Quib per messenger
//   quib::Quib quib(table, site, purple, purple.windows(), canvas);
//   quib.Form_Load();
//
// Every call to the client waits at most kPurpleCallTimeout, and after one
// call has run out of time the others fail at once until the client answers
// again, so no event handler blocks for longer than that; while a call waits,
// the program's other events are handled. Start-up as a whole takes at most
// kPurpleStartUpBound. When the client quits, Quib keeps running; when it
// comes back, Quib finds its account again and answers as before.
#pragma once

#include <chrono>
#include <memory>

#include "messenger/MessengerClient.h"
#include "messenger/purple/PurpleClient.h"
#include "messenger/purple/PurpleWindows.h"

namespace quib {

class DBusPurpleService;

// How long one call to the client may take before Quib gives up on it.
inline constexpr std::chrono::milliseconds kPurpleCallTimeout{2000};
// How long start-up may take altogether: attaching, the tag, Away and the greeting.
inline constexpr std::chrono::milliseconds kPurpleStartUpBound{10000};

// Whether Pidgin or Finch itself offers its service on the session bus now; what "--messenger auto" goes by.
bool purpleServiceOnBus(std::chrono::milliseconds timeout = kPurpleCallTimeout);

class PurpleMessengerFactory final : public MessengerFactory {
public:
    explicit PurpleMessengerFactory(std::chrono::milliseconds callTimeout = kPurpleCallTimeout,
                                    std::chrono::milliseconds startUpBound = kPurpleStartUpBound);
    ~PurpleMessengerFactory() override;
    PurpleMessengerFactory(const PurpleMessengerFactory&) = delete;
    PurpleMessengerFactory& operator=(const PurpleMessengerFactory&) = delete;

    // Makes this the one Quib beside the messenger of this session bus, before anything is done there;
    // fails with "Quib is already running beside this messenger" when another Quib is.
    Outcome claim();
    // Where the client's notices, what it sets on its own and the end of every way to it are told;
    // set before create(). The greeting's notices go to the same place.
    void setEvents(PurpleClientEvents events);
    // Attaches to the client's first enabled account; the failure says why not (no session bus,
    // no client running, no account enabled, or the client not answering).
    Result<std::shared_ptr<MessengerClient>> create() override;
    // The client's open IM conversations as conversation windows, for typing the greeting.
    PurpleWindows& windows();

private:
    std::shared_ptr<DBusPurpleService> service_;
    std::unique_ptr<PurpleWindows> windows_;
    std::chrono::milliseconds startUpBound_;
    PurpleClientEvents events_;
};

}  // namespace quib
