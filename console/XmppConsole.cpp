#include "console/XmppConsole.h"

#include <poll.h>
#include <unistd.h>

#include <algorithm>
#include <array>
#include <cerrno>
#include <climits>
#include <iostream>
#include <ostream>

#include "console/ConsoleProgram.h"
#include "app/ProgramExit.h"
#include "console/XmppBackend.h"

namespace quib::console {

int runOnXmpp(const ConsoleOptions& options, CaughtSignals* caught) {
    XmppBackend backend(xmpp::xmppAccount(options.xmpp));
    if (caught != nullptr) backend.messenger().setInterrupt(caught->fd());
    const bool noInput = options.noInput;
    const int ended = runConsole(backend, MessengerKind::Xmpp, options, std::u16string(), caught,
                      [&backend, caught, noInput](InputLoop& loop) {
        // The server's messages arrive between input lines, so every event leaves at once.
        ConsoleOutput& output = loop.output();
        output.stream() << std::unitbuf;
        // Without input (a service), the loop waits on the session and the signals alone.
        bool inputOpen = !noInput;
        for (;;) {
            const xmpp::XmppWait wait = backend.messenger().waiting();
            // Standard input is left out once it has ended (its descriptor would be readable for
            // ever), standard output while nothing waits to be written; poll() skips a -1.
            std::array<pollfd, 5> watched{{{inputOpen ? STDIN_FILENO : -1, POLLIN, 0},
                                           {wait.fd, 0, 0},
                                           {output.unwritten() > 0 ? output.fd() : -1, POLLOUT, 0},
                                           {caught != nullptr ? caught->fd() : -1, POLLIN, 0},
                                           {loop.settingsFd(), POLLIN, 0}}};
            if (wait.read) watched[1].events |= POLLIN;
            if (wait.write) watched[1].events |= POLLOUT;
            const int timeout =
                wait.timeout ? static_cast<int>(std::min<long long>(wait.timeout->count(), INT_MAX)) : -1;
            if (::poll(watched.data(), watched.size(), timeout) < 0 && errno != EINTR) return loop.waitFailed(errno);
            if (watched[3].revents != 0)
                if (const auto code = loop.handleSignals()) return *code;
            if (watched[4].revents != 0) loop.handleSettingsChange();
            backend.messenger().run();
            // Said on standard error by the session already.
            if (backend.messenger().endedForGood()) return loop.end(kExitSessionEnded);
            // What the server's messages printed may have found the output full, or given it up.
            if (const auto code = loop.handleOutput()) return *code;
            if (inputOpen && (watched[0].revents & (POLLIN | POLLHUP | POLLERR)) != 0) {
                inputOpen = loop.input().read();
                if (const auto code = loop.handleWaiting()) return *code;
            }
        }
    });
    // A service's run ends with what it kept for the user.
    if (noInput)
        if (const std::string waiting = backend.messenger().journalNotice(); !waiting.empty())
            std::cerr << "quib-console: " << waiting << '\n';
    return ended;
}

}  // namespace quib::console
