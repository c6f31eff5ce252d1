#include "console/ConsoleProgram.h"

#include <unistd.h>

#include <iostream>
#include <optional>

#include "app/AttachingFactory.h"
#include "app/ProgramExit.h"
#include "console/ConsoleOutput.h"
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
               const std::u16string& contact, CaughtSignals* caught, const InputDriver& drive) {
    ConsoleOutput output(STDOUT_FILENO);
    JsonEvents json(output.stream());
    PlainEvents plain(output.stream());
    EventSink& sink = options.mode == InputMode::Json ? static_cast<EventSink&>(json) : plain;
    Attaching attaching(backend, kind);
    ConsoleSession session(attaching, sink, options.mode, contact);
    if (options.noInput) session.readNoInput();
    // Read before the first message can arrive; its problems go to standard error as they are found.
    const auto place = settingsPlace(options.config);
    if (place)
        session.useSettings(*place, [](const std::vector<std::string>& problems) {
            for (const std::string& problem : problems) std::cerr << problem << '\n';
        });
    LineReader input(STDIN_FILENO);
    InputLoop loop(session, input, output, std::cerr, caught);
    std::optional<FileWatch> watch;
    if (place) {
        watch.emplace(place->path);
        loop.watchSettings(&*watch);
        // A change between the first reading and the watch's start would go unseen.
        session.settingsMayHaveChanged();
    }

    if (const Outcome started = session.start(); !started) {
        // A signal that cut start-up short (signing in to a server, say) ends the program as it would later.
        if (const auto code = loop.handleSignals()) return *code;
        // What start-up did is shown before why it stopped.
        (void)loop.end(kExitFailure);
        std::cerr << startUpFailure("quib-console", started.error());
        return kExitFailure;
    }
    if (const auto lost = loop.handleOutput()) return *lost;
    std::cerr << attachedNotice("quib-console", kind) << '\n';
    // A person at a terminal is asked for each line as the contact, and sees it once.
    if (options.mode == InputMode::Plain && kind == MessengerKind::Builtin && isatty(STDIN_FILENO) == 1)
        loop.beforeWaiting([&] { plain.prompt(session.currentContact()); });
    return drive(loop);
}

}  // namespace quib::console
