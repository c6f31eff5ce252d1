// quib-console's start-up and end, the same on every messenger: the events go
// to standard output in the chosen form, the session starts (a failure ends
// the program with one line on standard error), the attached notice is said,
// and the input lines are handed on until the program ends.
#pragma once

#include <functional>
#include <string>

#include "app/MessengerChoice.h"
#include "console/ConsoleBackend.h"
#include "console/InputLoop.h"
#include "console/Options.h"
#include "process/CaughtSignals.h"

namespace quib::console {

// Drives the input loop until the program ends (a plain loop, or an event
// loop that hands on what it reads); gives the exit code.
using InputDriver = std::function<int(InputLoop&)>;

// The contact is whom plain lines are written as; none on a real messenger.
// The signals, if caught, end the program as the input loop says.
int runConsole(ConsoleBackend& backend, MessengerKind kind, const ConsoleOptions& options,
               const std::u16string& contact, CaughtSignals* caught, const InputDriver& drive);

}  // namespace quib::console
