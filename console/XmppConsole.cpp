#include "console/XmppConsole.h"

#include <poll.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <climits>
#include <iostream>

#include "console/ConsoleProgram.h"
#include "console/XmppBackend.h"

namespace quib::console {

xmpp::XmppAccount xmppAccount(const XmppAccountOptions& options) {
    xmpp::XmppAccount account;
    account.address = options.jid;
    account.passwordFile = options.passwordFile;
    account.host = options.host;
    account.port = options.port;
    account.caFile = options.caFile;
    return account;
}

int runOnXmpp(const ConsoleOptions& options) {
    // The server's messages arrive between input lines, so every event leaves at once.
    std::cout << std::unitbuf;
    XmppBackend backend(xmppAccount(options.xmpp));
    return runConsole(backend, MessengerKind::Xmpp, options, std::u16string(), [&backend](InputLoop& loop) {
        bool inputOpen = true;
        for (;;) {
            const xmpp::XmppWait wait = backend.messenger().waiting();
            pollfd watched[2] = {{STDIN_FILENO, POLLIN, 0}, {wait.fd, 0, 0}};
            if (wait.read) watched[1].events |= POLLIN;
            if (wait.write) watched[1].events |= POLLOUT;
            const int timeout =
                wait.timeout ? static_cast<int>(std::min<long long>(wait.timeout->count(), INT_MAX)) : -1;
            // Standard input is left out once it has ended; its descriptor would be readable for ever.
            pollfd* first = inputOpen ? &watched[0] : &watched[1];
            const nfds_t count = static_cast<nfds_t>((inputOpen ? 1 : 0) + (wait.fd >= 0 ? 1 : 0));
            if (::poll(first, count, timeout) < 0 && errno != EINTR) return 1;
            backend.messenger().run();
            if (inputOpen && (watched[0].revents & (POLLIN | POLLHUP | POLLERR)) != 0) {
                inputOpen = loop.input().read();
                if (const auto code = loop.handleWaiting()) return *code;
            }
        }
    });
}

}  // namespace quib::console
