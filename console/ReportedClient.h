// A real client as the console shows it: what Quib did there (nickname,
// status, each reply) and what a contact said are told to the event sink once
// the client has taken it, naming the contact as Quib knows them. For the
// backends whose contacts are people at their own programs. A contact's
// message longer than an input line may be (kLongestLine bytes of UTF-8) is
// dropped, with an error event naming the contact, and never answered.
#pragma once

#include <cstdint>
#include <memory>

#include "console/EventSink.h"
#include "messenger/MessengerClient.h"

namespace quib::console {

// Who tells of the nickname and status set: this, as soon as the client has taken them, or the client
// itself, which may set them later than asked (a Restore kept for when it is back) or not at all (a
// nickname the user set that stays).
enum class ChangesTold : std::uint8_t { WhenTaken, ByTheClient };

// The sink is read at each event, so it may be set after the client is made; null: nowhere.
std::shared_ptr<MessengerClient> reportedClient(std::shared_ptr<MessengerClient> inner, EventSink* const& sink,
                                                ChangesTold changes = ChangesTold::WhenTaken);

}  // namespace quib::console
