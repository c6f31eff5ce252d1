// quib-console on Quib's own XMPP session. One poll() waits on standard input
// and on the session's socket (with the session's own time-out, none while it
// is signed in and idle), so the program sleeps until a line or a stanza
// comes; the input's lines are handled between the server's messages, until
// the input ends.
#pragma once

#include "console/Options.h"
#include "messenger/xmpp/XmppMessenger.h"

namespace quib::console {

// Exit codes as quib-console's: 0 at the end of input or on quit, 1 when start-up (signing in
// included) or Restore Original Nickname fails.
int runOnXmpp(const ConsoleOptions& options);

// The session's account as the command line gave it.
xmpp::XmppAccount xmppAccount(const XmppAccountOptions& options);

}  // namespace quib::console
