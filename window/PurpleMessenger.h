// Pidgin or Finch as the window program shows it: the greeting goes into the
// client's conversation in front; what the user should know about the client
// goes into the reply log (and standard error), where a desktop user looks;
// once the session bus is gone, a message box says so and the program ends.
#pragma once

#include <memory>

#include "app/MessengerBackend.h"
#include "common/Outcome.h"

namespace quib::window {

class QuibWindow;

class PurpleMessenger : public MessengerBackend {
public:
    // Makes this the one Quib beside the messenger; fails with "Quib is already running beside this
    // messenger" when another is.
    virtual Outcome claim() = 0;
    // The window whose reply log shows the notices from now on.
    virtual void showNoticesIn(QuibWindow& window) = 0;
};

std::unique_ptr<PurpleMessenger> purpleMessenger();

}  // namespace quib::window
