#include "console/ConsoleProgram.h"

#include <unistd.h>

#include <iostream>

#include "app/ProgramExit.h"
#include "console/ConsoleSession.h"
#include "console/JsonEvents.h"
#include "console/PlainText.h"

namespace quib::console {

int runConsole(ConsoleBackend& backend, MessengerKind kind, const ConsoleOptions& options,
               const std::u16string& contact, const InputDriver& drive) {
    JsonEvents json(std::cout);
    PlainEvents plain(std::cout);
    EventSink& sink = options.mode == InputMode::Json ? static_cast<EventSink&>(json) : plain;
    ConsoleSession session(backend, sink, options.mode, contact);

    const Outcome started = session.start();
    const bool lost = outputFailed(std::cout, std::cerr);
    if (!started) {
        std::cerr << startUpFailure("quib-console", started.error(), kind);
        return kExitFailure;
    }
    if (lost) return kExitFailure;
    std::cerr << attachedNotice(kind) << '\n';
    LineReader input(STDIN_FILENO);
    InputLoop loop(session, input, std::cout, std::cerr);
    // A person at a terminal is asked for each line as the contact, and sees it once.
    if (options.mode == InputMode::Plain && kind == MessengerKind::Builtin && isatty(STDIN_FILENO) == 1)
        loop.beforeWaiting([&] { plain.prompt(session.currentContact()); });
    return drive(loop);
}

}  // namespace quib::console
