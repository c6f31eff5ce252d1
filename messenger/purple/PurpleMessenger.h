// Quib on Pidgin or Finch, for the front ends. Both clients offer their
// automation (libpurple's D-Bus interface) on the session bus. Everything here
// needs a QCoreApplication (or QApplication) made first, and its event loop
// running, which is what delivers the client's incoming messages.
//
//   quib::PurpleMessengerFactory purple;
//   quib::Quib quib(table, site, purple, purple.windows(), canvas);
//   quib.Form_Load();
//
// Every call to the client waits at most kPurpleCallTimeout, and after one
// call has run out of time the others fail at once until the client answers
// again, so no event handler blocks for longer than that. When the client
// quits, Quib keeps running; when it comes back, Quib finds its account again
// and answers as before.
#pragma once

#include <chrono>
#include <memory>
#include <string>

#include "messenger/MessengerClient.h"
#include "messenger/purple/PurpleWindows.h"

namespace quib {

class DBusPurpleService;

// How long one call to the client may take before Quib gives up on it.
inline constexpr std::chrono::milliseconds kPurpleCallTimeout{2000};

// Whether Pidgin or Finch offers its service on the session bus now; what "--messenger auto" goes by.
bool purpleServiceOnBus(std::chrono::milliseconds timeout = kPurpleCallTimeout);

class PurpleMessengerFactory final : public MessengerFactory {
public:
    // What Quib does on its own (setting the tag again on a client that came back) goes to standard error in
    // the name of the program.
    explicit PurpleMessengerFactory(std::string program, std::chrono::milliseconds callTimeout = kPurpleCallTimeout);
    ~PurpleMessengerFactory() override;
    PurpleMessengerFactory(const PurpleMessengerFactory&) = delete;
    PurpleMessengerFactory& operator=(const PurpleMessengerFactory&) = delete;

    // Attaches to the client's first enabled account; the failure says why not (no session bus,
    // no client running, no account enabled, or the client not answering).
    Result<std::shared_ptr<MessengerClient>> create() override;
    // The client's open IM conversations as conversation windows, for typing the greeting.
    PurpleWindows& windows();

private:
    std::string program_;
    std::shared_ptr<DBusPurpleService> service_;
    std::unique_ptr<PurpleWindows> windows_;
};

}  // namespace quib
