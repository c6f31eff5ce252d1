// Quib's own XMPP session as the window program runs it: Qt's event loop
// drives the session through its socket (a notifier for reading, another for
// writing while something waits to go out) and a timer only while the
// session wants one (signing in, a sign-in attempt due), so an idle Quib
// sleeps until the server writes.
#pragma once

#include <memory>

#include "app/MessengerBackend.h"
#include "app/XmppOptions.h"

namespace quib::window {

// interruptFd: the caught signals' descriptor, which ends any wait for the server (sign-in included).
std::unique_ptr<MessengerBackend> xmppMessenger(const XmppAccountOptions& account, int interruptFd = -1);

}  // namespace quib::window
