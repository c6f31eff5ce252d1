#include "console/PurpleConsole.h"

#include <unistd.h>

#include <QCoreApplication>
#include <QSocketNotifier>
#include <iostream>

#include "console/ConsoleProgram.h"
#include "console/PurpleBackend.h"

namespace quib::console {

int runOnPurple(const ConsoleOptions& options) {
    // The client's messages arrive between input lines, so every event leaves at once.
    std::cout << std::unitbuf;
    PurpleBackend backend;
    return runConsole(backend, MessengerKind::Purple, options, std::u16string(), [](InputLoop& loop) {
        QSocketNotifier readable(STDIN_FILENO, QSocketNotifier::Read);
        QObject::connect(&readable, &QSocketNotifier::activated, [&] {
            (void)loop.input().read();
            if (const auto code = loop.handleWaiting()) {
                readable.setEnabled(false);
                QCoreApplication::exit(*code);
            }
        });
        return QCoreApplication::exec();
    });
}

}  // namespace quib::console
