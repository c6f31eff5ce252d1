// Starting Quib as its main window, and what happens when a step that the
// window does not catch fails: a message box reports it and the program ends.
#pragma once

#include "app/Quib.h"
#include "common/Outcome.h"

class QWidget;

namespace quib::window {

// Shows the failure's reason in a message box and returns when it is closed.
void reportFailure(QWidget* parent, const Outcome& failed);

// Creates and loads the main window, shows it, and runs until the program's
// last window closes. A failed load is reported and ends the program at once,
// with whatever the earlier steps did left as it is. Gives the exit code.
int runQuib(MessengerFactory& messenger, WindowMessages& windows);

}  // namespace quib::window
