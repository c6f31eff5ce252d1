// Starting Quib as its main window.
#pragma once

#include "app/Quib.h"
#include "common/Outcome.h"

namespace quib::window {

// Creates and loads the main window, shows it, and runs until the program's
// last window closes. A failed load is reported and ends the program at once,
// with whatever the earlier steps did left as it is. Gives the exit code.
int runQuib(MessengerFactory& messenger, WindowMessages& windows);

}  // namespace quib::window
