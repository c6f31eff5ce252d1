// quib-console: Quib in a terminal on the built-in messenger, or on Pidgin or
// Finch over D-Bus (--messenger; by default whichever is there). Reads standard
// input line by line until it ends; exits 0 then, 1 when start-up or Restore
// Original Nickname fails (the window's message box goes to standard error),
// 2 on a bad command line.
#include <unistd.h>

#include <array>
#include <cerrno>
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

namespace {

// Standard input split into lines, read in large blocks. It says whether a
// whole line is waiting, so output is flushed only before the program would
// wait for more input: a peer waiting for the answer to its line gets it then.
class LineReader {
public:
    // The next line without its line break; false at the end of input. A last
    // line without a line break still counts.
    bool next(std::string_view& line) {
        for (;;) {
            if (const std::size_t end = pending_.find('\n', scanned_); end != std::string::npos) {
                line = std::string_view(pending_).substr(start_, end - start_);
                start_ = scanned_ = end + 1;
                return true;
            }
            scanned_ = pending_.size();
            if (ended_ || !fill()) {
                ended_ = true;
                if (start_ == pending_.size()) return false;
                line = std::string_view(pending_).substr(start_);
                start_ = scanned_ = pending_.size();
                return true;
            }
        }
    }

    bool lineWaiting() const { return pending_.find('\n', scanned_) != std::string::npos; }

private:
    void compact() {
        pending_.erase(0, start_);
        scanned_ -= start_;
        start_ = 0;
    }
    bool fill() {
        compact();
        std::array<char, 65536> chunk{};
        for (;;) {
            const ssize_t got = ::read(STDIN_FILENO, chunk.data(), chunk.size());
            if (got < 0 && errno == EINTR) continue;
            if (got <= 0) return false;
            pending_.append(chunk.data(), static_cast<std::size_t>(got));
            return true;
        }
    }

    std::string pending_;
    std::size_t start_ = 0;    // where the next line begins
    std::size_t scanned_ = 0;  // no line break before this, from start_ on
    bool ended_ = false;
};

}  // namespace

int main(int argc, char** argv) {
    using namespace quib::console;
    // Standard output is written through the C++ streams only, so it may buffer on its own.
    std::ios::sync_with_stdio(false);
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
    LineReader input;
    std::string_view line;
    // A person at a terminal is asked for each line, and sees it once.
    const bool prompting = options.mode == InputMode::Plain && isatty(STDIN_FILENO) == 1;
    for (;;) {
        if (prompting) plain.prompt(session.currentContact());
        if (!input.next(line)) break;
        const LineOutcome outcome = session.handleLine(line);
        if (outcome.next != LineOutcome::Next::Continue || !input.lineWaiting()) std::cout.flush();
        switch (outcome.next) {
            case LineOutcome::Next::Continue: break;
            case LineOutcome::Next::Quit: return 0;
            case LineOutcome::Next::Stop: std::cerr << "quib-console: " << outcome.error << '\n'; return 1;
        }
    }
    std::cout.flush();
    return 0;
}
