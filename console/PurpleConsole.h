// quib-console on Pidgin or Finch. The client's messages arrive through Qt's
// event loop, so the input loop is driven from there: standard input is read
// as it becomes readable and its lines handled between the client's messages,
// standard output written as it takes more, the caught signals and changes of
// the settings file handled as they come, until the program ends. Needs the
// QCoreApplication made first.
#pragma once

#include "console/Options.h"
#include "process/CaughtSignals.h"

namespace quib::console {

// Exit codes as quib-console's: 0 at the end of input, on quit or a signal to
// end, 1 when start-up or Restore Original Nickname fails or the output is lost.
int runOnPurple(const ConsoleOptions& options, CaughtSignals* caught);

}  // namespace quib::console
