// quib-console on Quib's own XMPP session. One poll() waits on standard input,
// the session's socket (with the session's own time-out, none while it is
// signed in and idle), standard output while something waits to be written,
// the caught signals and the settings file's watch, so the program sleeps
// until a line, a stanza, room for its output, a signal or a change of the
// settings comes; the input's lines are handled between the server's
// messages, until the program ends. With --no-input there is no
// input to wait for, and Quib runs as a service does, until a signal ends it.
#pragma once

#include "console/Options.h"
#include "messenger/xmpp/XmppMessenger.h"
#include "process/CaughtSignals.h"

namespace quib::console {

// Exit codes as quib-console's: 0 at the end of input, on quit or a signal to end, 1 when
// start-up (signing in included) or Restore Original Nickname fails or the output is lost,
// kExitSessionEnded when the session ends for good while Quib runs.
int runOnXmpp(const ConsoleOptions& options, CaughtSignals* caught);

}  // namespace quib::console
