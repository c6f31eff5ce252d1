// What happens when a step that the main window does not catch fails: a
// message box gives the step's reason, and the program ends once it is closed.
#pragma once

#include "common/Outcome.h"

class QWidget;

namespace quib::window {

// Shows the failure's reason in a message box and returns when it is closed.
void reportFailure(QWidget* parent, const Outcome& failed);

}  // namespace quib::window
