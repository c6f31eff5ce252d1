// The messenger that Quib attaches to: how its client is created and the
// window system that the greeting is typed into. Each kind of messenger
// brings along whatever else it needs while Quib runs (a window, a connection).
#pragma once

#include "messenger/MessengerClient.h"
#include "messenger/WindowMessages.h"

namespace quib {

class MessengerBackend {
public:
    virtual ~MessengerBackend() = default;
    // Creates the client Quib attaches to at start-up.
    virtual MessengerFactory& factory() = 0;
    // The windows the greeting is typed into.
    virtual WindowMessages& windows() = 0;
};

}  // namespace quib
