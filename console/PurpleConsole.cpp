#include "console/PurpleConsole.h"

#include <unistd.h>

#include <QCoreApplication>
#include <QMetaObject>
#include <QSocketNotifier>
#include <iostream>
#include <ostream>

#include "app/ProgramExit.h"
#include "console/ConsoleProgram.h"
#include "console/PurpleBackend.h"

namespace quib::console {

int runOnPurple(const ConsoleOptions& options, CaughtSignals* caught) {
    PurpleBackend backend;
    // One Quib per messenger: a second one beside the same client ends before it does anything there.
    if (const Outcome claimed = backend.claim(); !claimed) {
        std::cerr << "quib-console: " << claimed.error() << '\n';
        return kExitFailure;
    }
    const auto drive = [&backend, caught](InputLoop& loop) {
        ConsoleOutput& output = loop.output();
        // The client's messages arrive between input lines, so every event leaves at once.
        output.stream() << std::unitbuf;
        QSocketNotifier readable(STDIN_FILENO, QSocketNotifier::Read);
        // Watched only while something waits to be written: a writable descriptor is ready all the time.
        QSocketNotifier writable(output.fd(), QSocketNotifier::Write);
        writable.setEnabled(output.unwritten() > 0);
        std::optional<QSocketNotifier> signalled;
        if (caught != nullptr && caught->installed()) signalled.emplace(caught->fd(), QSocketNotifier::Read);
        std::optional<QSocketNotifier> settingsChanged;
        if (loop.settingsFd() >= 0) {
            settingsChanged.emplace(loop.settingsFd(), QSocketNotifier::Read);
            QObject::connect(&*settingsChanged, &QSocketNotifier::activated, [&] { loop.handleSettingsChange(); });
        }
        bool ending = false;
        const auto endWith = [&](std::optional<int> code) {
            if (!code || ending) return;
            ending = true;
            readable.setEnabled(false);
            writable.setEnabled(false);
            if (signalled) signalled->setEnabled(false);
            if (settingsChanged) settingsChanged->setEnabled(false);
            QCoreApplication::exit(*code);
        };
        QObject::connect(&readable, &QSocketNotifier::activated, [&] {
            // The user's lines are handled in their order: while one waits for the client, the next ones
            // wait their turn. A call for a contact's message holds up none of them, since its wait
            // handles them as they come.
            readable.setEnabled(false);
            (void)loop.input().read();
            endWith(loop.handleWaiting());
            if (!ending) readable.setEnabled(true);
        });
        QObject::connect(&writable, &QSocketNotifier::activated, [&] {
            endWith(loop.handleOutput());
            if (!ending) writable.setEnabled(output.unwritten() > 0);
        });
        if (signalled) QObject::connect(&*signalled, &QSocketNotifier::activated, [&] { endWith(loop.handleSignals()); });
        // Events written while the client's messages are handled may find the
        // output full, or give it up; the loop hears of it once that is done.
        output.onChange([&] {
            if (ending) return;
            writable.setEnabled(output.state() == ConsoleOutput::State::Writing && output.unwritten() > 0);
            if (output.state() != ConsoleOutput::State::Writing)
                QMetaObject::invokeMethod(&writable, [&] { endWith(loop.handleOutput()); }, Qt::QueuedConnection);
        });
        // Without the session bus nothing more can be done; it has been said.
        backend.onLost([&] { endWith(loop.end(kExitFailure)); });
        const int code = QCoreApplication::exec();
        backend.onLost({});
        output.onChange({});
        return code;
    };
    return runConsole(backend, MessengerKind::Purple, options, std::u16string(), caught, drive);
}

}  // namespace quib::console
