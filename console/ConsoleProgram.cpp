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
    std::cout.flush();
    if (!started) {
        std::cerr << "quib-console: " << started.error() << '\n';
        return kExitFailure;
    }
    std::cerr << attachedNotice(kind) << '\n';
    LineReader input(STDIN_FILENO);
    InputLoop loop(session, input, std::cout, std::cerr);
    return drive(loop);
}

}  // namespace quib::console
