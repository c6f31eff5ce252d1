// quib-console: Quib in a terminal on the built-in messenger, or on Pidgin or
// Finch over D-Bus (--messenger; by default whichever is there). Reads standard
// input line by line until it ends; exits 0 then, 1 when start-up or Restore
// Original Nickname fails (the window's message box goes to standard error),
// 2 on a bad command line.
#include <iostream>
#include <string>
#include <string_view>
#include <vector>

#include "console/BuiltinBackend.h"
#include "console/ConsoleSession.h"
#include "console/JsonLines.h"
#include "console/Options.h"
#include "console/PlainText.h"

#ifdef QUIB_CONSOLE_WITH_PURPLE
#include <QCoreApplication>

#include "console/PurpleConsole.h"
#include "messenger/purple/PurpleMessenger.h"
#endif

int main(int argc, char** argv) {
    using namespace quib::console;
    const std::vector<std::string_view> arguments(argv + 1, argv + argc);
    auto parsed = parseArguments(arguments);
    if (!parsed) {
        std::cerr << "quib-console: " << parsed.error() << "\n\n" << usage();
        return 2;
    }
    const ConsoleOptions& options = parsed.value();
    if (options.help) {
        std::cout << usage();
        return 0;
    }

#ifdef QUIB_CONSOLE_WITH_PURPLE
    // The session bus is asked through the Qt application, so it comes first.
    QCoreApplication app(argc, argv);
    if (options.messenger == MessengerChoice::Purple ||
        (options.messenger == MessengerChoice::Auto && quib::purpleServiceOnBus()))
        return runOnPurple(options);
#else
    if (options.messenger == MessengerChoice::Purple) {
        std::cerr << "quib-console: this build has no Pidgin/Finch support\n";
        return 2;
    }
#endif

    BuiltinBackend backend(options.builtin);
    JsonEvents json(std::cout);
    PlainEvents plain(std::cout);
    EventSink& sink = options.mode == InputMode::Json ? static_cast<EventSink&>(json) : plain;
    ConsoleSession session(backend, sink, options.mode, options.builtin.contact);

    const quib::Outcome started = session.start();
    std::cout.flush();
    if (!started) {
        std::cerr << "quib-console: " << started.error() << '\n';
        return 1;
    }
    std::cerr << "quib: attached to the built-in messenger\n";
    std::string line;
    while (std::getline(std::cin, line)) {
        const LineOutcome outcome = session.handleLine(line);
        std::cout.flush();
        switch (outcome.next) {
            case LineOutcome::Next::Continue: break;
            case LineOutcome::Next::Quit: return 0;
            case LineOutcome::Next::Stop: std::cerr << "quib-console: " << outcome.error << '\n'; return 1;
        }
    }
    return 0;
}
