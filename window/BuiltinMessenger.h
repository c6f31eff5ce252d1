// The built-in messenger as the window program shows it: signed in, with a
// conversation with the contact open in its own window, placed beside Quib's.
#pragma once

#include <QString>
#include <memory>

#include "app/MessengerBackend.h"

namespace quib::window {

std::unique_ptr<MessengerBackend> builtinMessenger();

// What the messenger's window tells a person trying Quib: a few triggers, in quotes, that get an answer.
QString newcomerHint();

}  // namespace quib::window
