#include "console/ConsoleProgram.h"

#include <unistd.h>

#include <iostream>

#include "app/AttachingFactory.h"
#include "app/ProgramExit.h"
#include "console/ConsoleSession.h"
#include "console/JsonEvents.h"
#include "console/PlainText.h"

namespace quib::console {

namespace {

// The backend as the session sees it, attaching as the window does. The
// notice waits for the whole start-up, so that a failed one is a single line.
class Attaching final : public ConsoleBackend {
public:
    Attaching(ConsoleBackend& inner, MessengerKind kind) : inner_(inner), factory_(inner.factory(), kind) {}

    MessengerFactory& factory() override { return factory_; }
    WindowMessages& windows() override { return inner_.windows(); }
    void setEventSink(EventSink* sink) override { inner_.setEventSink(sink); }
    Outcome contactSends(const std::u16string& from, const std::u16string& text) override {
        return inner_.contactSends(from, text);
    }

private:
    ConsoleBackend& inner_;
    AttachingFactory factory_;
};

}  // namespace

int runConsole(ConsoleBackend& backend, MessengerKind kind, const ConsoleOptions& options,
               const std::u16string& contact, const InputDriver& drive) {
    JsonEvents json(std::cout);
    PlainEvents plain(std::cout);
    EventSink& sink = options.mode == InputMode::Json ? static_cast<EventSink&>(json) : plain;
    Attaching attaching(backend, kind);
    ConsoleSession session(attaching, sink, options.mode, contact);
    // Read before the first message can arrive; its problems go to standard error as they are found.
    if (const auto place = settingsPlace(options.config))
        session.useSettings(*place, [](const std::vector<std::string>& problems) {
            for (const std::string& problem : problems) std::cerr << problem << '\n';
        });

    const Outcome started = session.start();
    const bool lost = outputFailed("quib-console", std::cout, std::cerr);
    if (!started) {
        std::cerr << startUpFailure("quib-console", started.error());
        return kExitFailure;
    }
    if (lost) return kExitFailure;
    std::cerr << attachedNotice("quib-console", kind) << '\n';
    LineReader input(STDIN_FILENO);
    InputLoop loop(session, input, std::cout, std::cerr);
    // A person at a terminal is asked for each line as the contact, and sees it once.
    if (options.mode == InputMode::Plain && kind == MessengerKind::Builtin && isatty(STDIN_FILENO) == 1)
        loop.beforeWaiting([&] { plain.prompt(session.currentContact()); });
    return drive(loop);
}

}  // namespace quib::console
