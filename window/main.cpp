// quib: the program whose start-up object is the main window Quib.
#include <QApplication>
#include <QPointer>
#include <QSocketNotifier>
#include <poll.h>

#include <csignal>
#include <cstdlib>
#include <filesystem>
#include <iostream>
#include <optional>
#include <string>
#include <string_view>
#include <system_error>
#include <vector>

#include "app/AttachingFactory.h"
#include "app/CommandLine.h"
#include "app/ConsoleHint.h"
#include "app/MessengerChoice.h"
#include "app/ProgramExit.h"
#include "app/XmppOptions.h"
#include "messenger/purple/PurpleMessenger.h"
#include "process/CaughtSignals.h"
#include "process/StandardDescriptors.h"
#include "window/BuiltinMessenger.h"
#include "window/FailureBox.h"
#include "window/PlatformChoice.h"
#include "window/PurpleMessenger.h"
#include "window/QuibWindow.h"
#include "window/Startup.h"
#include "window/XmppMessenger.h"

namespace {

std::string usage() {
    return "usage: quib [--messenger builtin|purple|xmpp|auto] [--config FILE]\n"
           "            [--jid USER@DOMAIN --password-file FILE [--xmpp-server HOST:PORT]\n"
           "             [--xmpp-ca FILE]] [--version] [--help]\n"
           "\n"
           "Quib in its own window, on Pidgin or Finch when either is running (over\n"
           "D-Bus), else on its own XMPP session when --jid is given, else on the\n"
           "built-in messenger, whose conversation window opens beside Quib's.\n"
           "Quib answers your contacts as you: on Pidgin, Finch or XMPP its greeting and\n"
           "replies go out from your own account, in your name, as if you had typed them.\n"
           "\n"
           "  --messenger NAME    builtin, purple (Pidgin or Finch), xmpp (Quib's own\n"
           "                      session) or auto (the default)\n"
           "  --config FILE       the settings file, instead of ~/.config/quib/quib.conf\n"
           "  --jid USER@DOMAIN   the XMPP account Quib signs in to, as USER@DOMAIN/quib\n"
           "  --password-file FILE  its password: the first line of a file only you can\n"
           "                      read (mode 0600 or 0400)\n"
           "  --xmpp-server HOST:PORT  the server, when the domain does not name it\n"
           "  --xmpp-ca FILE      a certificate authority to trust beside the system's\n"
           "  --version           show the version and exit\n"
           "  --help, -h          show this and exit\n"
           "\n"
           "The settings file says whom Quib answers, how often and when (mute,\n"
           "answer-only, once-per, quiet-hours), and with what beside its rows: your own\n"
           "replies, rows switched off and an away message (reply, no-reply,\n"
           "away-message, away-once-per); see SETTINGS in quib(1). A line of the reply\n"
           "log offers \"Stop answering NAME\" in its context menu. By default the file\n"
           "is $XDG_CONFIG_HOME/quib/quib.conf (~/.config/quib/quib.conf).\n"
           "\n"
           "An option's value may also follow an equals sign (--messenger=builtin).\n"
           "Quib needs a display (X11 or Wayland); quib-console (scripts/run-console in\n"
           "the project folder) runs it in a terminal.\n"
           "\n"
           "Quib ends when its window is closed (File > Exit) or on SIGINT, SIGTERM or\n"
           "SIGHUP, leaving your nickname as it is: Restore Original Nickname (F5) puts it\n"
           "back, and the next start takes the tag off. With a settings file, SIGHUP\n"
           "reads it again instead.\n"
           "\n"
           "Exit status: 0 when the window is closed or a signal ends Quib, 1 when start-up\n"
           "fails, another Quib runs beside the same Pidgin or Finch, the session bus goes\n"
           "away or there is no display, 2 for a command line not understood, 3 when\n"
           "Quib's own XMPP session cannot go on (another session took it over).\n";
}

// Said when there is no display: Quib in a terminal as this user runs it, worked out before the toolkit starts.
std::string noDisplayText;
void noDisplay() { std::cerr << noDisplayText; }

// While the application object opens the display, what the toolkit says is
// held back: a display that is named but does not answer ends in a fatal
// message, which here becomes the same short word and exit code as no
// display at all, rather than an abort; otherwise it is passed on as usual.
struct HeldMessage {
    QtMsgType type;
    QString text;
};
std::vector<HeldMessage>* heldMessages = nullptr;

void holdMessage(QtMsgType type, const QMessageLogContext& context, const QString& text) {
    if (type == QtFatalMsg) {
        noDisplay();
        std::_Exit(quib::kExitFailure);
    }
    (void)context;
    if (heldMessages != nullptr) heldMessages->push_back({type, text});
}

}  // namespace

int main(int argc, char** argv) {
    using namespace quib;
    // A closed standard error would otherwise be taken by the display's or the bus's socket.
    holdClosedStandardDescriptors();
    // A terminal or pipe that goes away must not end the window with a signal at its next notice.
    signal(SIGPIPE, SIG_IGN);
    // Caught from the start, so that a signal before the event loop runs waits for it in the pipe.
    CaughtSignals caught;
    const std::vector<std::string_view> arguments(argv + 1, argv + argc);
    MessengerChoice choice = MessengerChoice::Auto;
    bool help = false;
    bool version = false;
    std::optional<std::string> config;
    XmppAccountOptions xmpp;
    std::vector<CommandOption> known = {messengerOption(choice), configOption(config), versionOption(version),
                                        helpOption(help)};
    for (CommandOption& option : xmppOptions(xmpp)) known.push_back(std::move(option));
    Outcome parsed = parseCommandLine(arguments, known);
    if (parsed && !help && !version) parsed = readSettingsAccount(xmpp, config);
    if (parsed && !help && !version) parsed = checkXmppAccount(xmpp, choice);
    if (!parsed) {
        std::cerr << "quib: " << parsed.error() << "\n" << helpPointer("quib");
        return kExitUsage;
    }
    if (help || version) {
        std::cout << (help ? usage() : versionLine("quib"));
        return outputFailed("quib", std::cout, std::cerr) ? kExitFailure : kExitSuccess;
    }
    {
        std::error_code unread;
        const char* path = std::getenv("PATH");
        noDisplayText = noDisplayLine(
            programPlace(std::filesystem::read_symlink("/proc/self/exe", unread).string(), path ? path : ""));
    }
    const window::DisplayEnvironment environment = window::displayEnvironment();
    if (!window::displayNamed(environment)) {
        noDisplay();
        return kExitFailure;
    }
    if (const std::string platform = window::chosenPlatform(environment); !platform.empty())
        qputenv("QT_QPA_PLATFORM", QByteArray::fromStdString(platform));

    // Qt is given no arguments of its own: the command line is Quib's.
    int qtArgc = 1;
    std::vector<HeldMessage> held;
    heldMessages = &held;
    const QtMessageHandler previous = qInstallMessageHandler(holdMessage);
    QApplication app(qtArgc, argv);
    qInstallMessageHandler(previous);
    heldMessages = nullptr;
    for (const HeldMessage& message : held) {
        if (previous != nullptr) {
            previous(message.type, QMessageLogContext(), message.text);
        } else {
            std::cerr << message.text.toStdString() << "\n";
        }
    }
    QApplication::setApplicationName(QStringLiteral("Quib"));
    QGuiApplication::setDesktopFileName(QStringLiteral("quib"));
    const MessengerKind kind = chooseMessenger(choice, [] { return purpleServiceOnBus(); }, xmpp.configured());
    // A signal to end quits every event loop, a message box's too, as Exit closes the window: nothing is restored.
    std::optional<QSocketNotifier> signalled;
    QPointer<window::QuibWindow> quibWindow;
    if (caught.installed()) {
        signalled.emplace(caught.fd(), QSocketNotifier::Read);
        QObject::connect(&*signalled, &QSocketNotifier::activated, [&] {
            while (const auto request = caught.next()) {
                switch (*request) {
                    case SignalRequest::End: QCoreApplication::exit(kExitSuccess); break;
                    case SignalRequest::ReadSettings:
                        // Without a settings file to read, SIGHUP ends Quib as the others do.
                        if (quibWindow == nullptr || !quibWindow->readSettingsAgain())
                            QCoreApplication::exit(kExitSuccess);
                        break;
                }
            }
        });
    }
    std::unique_ptr<MessengerBackend> messenger;
    window::PurpleMessenger* purple = nullptr;
    switch (kind) {
        case MessengerKind::Purple: {
            auto made = window::purpleMessenger();
            // One Quib per messenger: a second one beside the same client ends before it does anything there.
            if (const Outcome claimed = made->claim(); !claimed) {
                std::cerr << startUpFailure("quib", claimed.error());
                window::reportFailure(nullptr, claimed);
                return kExitFailure;
            }
            purple = made.get();
            messenger = std::move(made);
            break;
        }
        case MessengerKind::Xmpp: messenger = window::xmppMessenger(xmpp, caught.fd()); break;
        case MessengerKind::Builtin: messenger = window::builtinMessenger(); break;
    }
    AttachingFactory attaching(messenger->factory(), kind, &std::cerr, "quib");
    // A signal already waiting when start-up failed cut it short (signing in to a server, say): Quib ends
    // as a signal ends it later, with 0. One that comes while the failure is shown does not change it.
    bool cutShort = false;
    const int code = window::runQuib(
        attaching, messenger->windows(),
        [&](const Outcome& failed) {
            pollfd waiting{caught.fd(), POLLIN, 0};
            cutShort = caught.installed() && ::poll(&waiting, 1, 0) > 0 && (waiting.revents & POLLIN) != 0;
            std::cerr << startUpFailure("quib", failed.error());
        },
        settingsPlace(config),
        [&](window::QuibWindow& made) {
            quibWindow = &made;
            if (purple != nullptr) purple->showNoticesIn(made);
        });
    return cutShort ? kExitSuccess : code;
}
