// The seam between the console and a messenger backend. The session runs Quib
// on whatever client and windows the backend gives and hears from it what the
// client did; the built-in messenger is one backend, a real client another.
#pragma once

#include <string>

#include "app/MessengerBackend.h"
#include "common/Outcome.h"
#include "console/EventSink.h"

namespace quib::console {

class ConsoleBackend : public MessengerBackend {
public:
    // Where to tell nickname, status, typing and sending from now on; null: nowhere.
    virtual void setEventSink(EventSink* sink) = 0;
    // A contact writes to the user, as if at the far end; a backend whose contacts
    // are real people may refuse.
    virtual Outcome contactSends(const std::u16string& from, const std::u16string& text) = 0;
};

}  // namespace quib::console
