#include "console/PurpleConsole.h"

#include <unistd.h>

#include <QCoreApplication>
#include <QSocketNotifier>
#include <array>
#include <cerrno>
#include <iostream>
#include <string>
#include <string_view>

#include "console/ConsoleSession.h"
#include "console/JsonLines.h"
#include "console/PlainText.h"
#include "console/PurpleBackend.h"

namespace quib::console {

int runOnPurple(const ConsoleOptions& options) {
    // The client's messages arrive between input lines, so every event leaves at once.
    std::cout << std::unitbuf;
    PurpleBackend backend;
    JsonEvents json(std::cout);
    PlainEvents plain(std::cout);
    EventSink& sink = options.mode == InputMode::Json ? static_cast<EventSink&>(json) : plain;
    ConsoleSession session(backend, sink, options.mode, std::u16string());

    if (const Outcome started = session.start(); !started) {
        std::cerr << "quib-console: " << started.error() << '\n';
        return 1;
    }
    std::cerr << "quib: attached to Pidgin/Finch over D-Bus\n";

    int exitCode = 0;
    std::string pending;
    QSocketNotifier input(STDIN_FILENO, QSocketNotifier::Read);
    const auto finish = [&](int code) {
        exitCode = code;
        input.setEnabled(false);
        QCoreApplication::exit(code);
    };
    // False when the session ends the program.
    const auto handle = [&](std::string_view line) {
        const LineOutcome outcome = session.handleLine(line);
        switch (outcome.next) {
            case LineOutcome::Next::Continue: return true;
            case LineOutcome::Next::Quit: finish(0); return false;
            case LineOutcome::Next::Stop:
                std::cerr << "quib-console: " << outcome.error << '\n';
                finish(1);
                return false;
        }
        return true;
    };
    QObject::connect(&input, &QSocketNotifier::activated, [&] {
        std::array<char, 4096> chunk{};
        const ssize_t got = ::read(STDIN_FILENO, chunk.data(), chunk.size());
        if (got < 0 && (errno == EINTR || errno == EAGAIN)) return;
        if (got <= 0) {
            // A last line without its line break still counts.
            if (!pending.empty() && !handle(pending)) return;
            finish(exitCode);
            return;
        }
        pending.append(chunk.data(), static_cast<std::size_t>(got));
        std::size_t start = 0;
        for (std::size_t end = pending.find('\n'); end != std::string::npos; end = pending.find('\n', start)) {
            if (!handle(std::string_view(pending).substr(start, end - start))) return;
            start = end + 1;
        }
        pending.erase(0, start);
    });
    return QCoreApplication::exec();
}

}  // namespace quib::console
