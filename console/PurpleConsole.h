// quib-console on Pidgin or Finch. The client's messages arrive through Qt's
// event loop, so the input loop is driven from there: standard input is read
// as it becomes readable and its lines handled between the client's messages,
// until it ends. Needs the QCoreApplication made first.
#pragma once

#include "console/Options.h"

namespace quib::console {

// Exit codes as quib-console's: 0 at the end of input or on quit, 1 when
// start-up or Restore Original Nickname fails.
int runOnPurple(const ConsoleOptions& options);

}  // namespace quib::console
