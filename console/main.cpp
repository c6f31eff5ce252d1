// quib-console: Quib in a terminal on the built-in messenger, on Pidgin or
// Finch over D-Bus, or on its own XMPP session (--messenger; by default
// whichever is there). Reads standard input line by line until it ends; exits
// 0 then, on /quit and on SIGINT, SIGTERM or SIGHUP (which reads the settings
// file again where there is one), 1 when start-up or Restore
// Original Nickname fails (the window's message box goes to standard error) or
// the output is lost, 2 on a bad command line.
#include <signal.h>

#include <iostream>
#include <optional>
#include <string_view>
#include <vector>

#include "app/CommandLine.h"
#include "app/MessengerChoice.h"
#include "app/ProgramExit.h"
#include "console/BuiltinBackend.h"
#include "console/ConsoleProgram.h"
#include "console/InputLoop.h"
#include "console/JournalCommand.h"
#include "console/Options.h"
#include "console/XmppConsole.h"
#include "process/CaughtSignals.h"
#include "process/StandardDescriptors.h"

#ifdef QUIB_CONSOLE_WITH_PURPLE
#include <QCoreApplication>

#include "console/PurpleConsole.h"
#include "messenger/purple/PurpleMessenger.h"
#endif

namespace {

// The contacts of the built-in messenger are typed as; Pidgin or Finch has a user at hand.
int noInputRefused() {
    std::cerr << "quib-console: --no-input runs Quib's own XMPP session only (--messenger xmpp)\n";
    return quib::kExitUsage;
}

}  // namespace

int main(int argc, char** argv) {
    using namespace quib;
    using namespace quib::console;
    holdClosedStandardDescriptors();
    // A reader that goes away is a failed write, said and ended with exit 1, not a silent death.
    signal(SIGPIPE, SIG_IGN);
    CaughtSignals caught;
    // Standard output is written through the C++ streams only, so it may buffer on its own.
    std::ios::sync_with_stdio(false);
    const std::vector<std::string_view> arguments(argv + 1, argv + argc);
    auto parsed = parseArguments(arguments);
    if (!parsed) {
        std::cerr << "quib-console: " << parsed.error() << "\n" << helpPointer("quib-console");
        return kExitUsage;
    }
    const ConsoleOptions& options = parsed.value();
    if (options.help || options.version) {
        std::cout << (options.help ? usage() : versionLine("quib-console"));
        return outputFailed("quib-console", std::cout, std::cerr) ? kExitFailure : kExitSuccess;
    }
    if (options.journal) return printJournalCommand();

#ifdef QUIB_CONSOLE_WITH_PURPLE
    // The session bus is asked through a Qt application. The built-in
    // messenger needs none, so one is made only to ask the bus and to run on
    // Pidgin or Finch, and is gone before the built-in messenger starts.
    std::optional<QCoreApplication> app;
    const auto onBus = [&] {
        app.emplace(argc, argv);
        return purpleServiceOnBus();
    };
    const MessengerKind kind = chooseMessenger(options.messenger, onBus, options.xmpp.configured());
    if (kind == MessengerKind::Purple) {
        if (options.noInput) return noInputRefused();
        if (!app) app.emplace(argc, argv);
        return runOnPurple(options, &caught);
    }
    app.reset();
#else
    if (options.messenger == MessengerChoice::Purple) {
        std::cerr << "quib-console: this build has no Pidgin/Finch support\n";
        return kExitUsage;
    }
    const MessengerKind kind = chooseMessenger(options.messenger, [] { return false; }, options.xmpp.configured());
#endif
    if (kind == MessengerKind::Xmpp) return runOnXmpp(options, &caught);
    if (options.noInput) return noInputRefused();
    BuiltinBackend backend(options.builtin);
    return runConsole(backend, kind, options, options.builtin.contact, &caught,
                      [](InputLoop& loop) { return loop.run(); });
}
