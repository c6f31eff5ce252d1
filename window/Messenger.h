// The messenger that Quib attaches to: how its client is created and the
// window system that the greeting is typed into. Each kind of messenger
// brings along whatever else it needs while Quib runs (a window, a connection).
#pragma once

#include <memory>

#include "app/Quib.h"
#include "messenger/WindowMessages.h"

namespace quib::window {

class Messenger {
public:
    virtual ~Messenger() = default;
    virtual MessengerFactory& factory() = 0;
    virtual WindowMessages& windows() = 0;
};

// The built-in messenger, signed in, with a conversation with the contact
// open in its own window, shown.
std::unique_ptr<Messenger> builtinMessenger();

}  // namespace quib::window
