// quib: the program whose start-up object is the main window Quib.
#include <QApplication>
#include <cstdlib>
#include <iostream>
#include <string>
#include <string_view>
#include <vector>

#include "app/AttachingFactory.h"
#include "app/CommandLine.h"
#include "app/MessengerChoice.h"
#include "app/ProgramExit.h"
#include "messenger/purple/PurpleMessenger.h"
#include "window/BuiltinMessenger.h"
#include "window/Startup.h"

namespace {

// Pidgin or Finch over D-Bus; the greeting goes into the client's open IM conversation.
class PurpleMessenger final : public quib::MessengerBackend {
public:
    quib::MessengerFactory& factory() override { return factory_; }
    quib::WindowMessages& windows() override { return factory_.windows(); }

private:
    quib::PurpleMessengerFactory factory_;
};

std::string usage() {
    return "usage: quib [--messenger builtin|purple|auto] [--version] [--help]\n"
           "\n"
           "Quib in its own window, on Pidgin or Finch when either is running (over\n"
           "D-Bus), else on the built-in messenger, whose conversation window opens\n"
           "beside Quib's.\n"
           "\n"
           "  --messenger NAME    builtin, purple (Pidgin or Finch) or auto (the default)\n"
           "  --version           show the version and exit\n"
           "  --help, -h          show this and exit\n"
           "\n"
           "An option's value may also follow an equals sign (--messenger=builtin).\n"
           "Quib needs a display (X11 or Wayland); quib-console runs it in a terminal.\n"
           "\n"
           "Exit status: 0 when the window is closed, 1 when start-up fails or there is\n"
           "no display, 2 for a command line not understood.\n";
}

bool set(const char* name) {
    const char* value = std::getenv(name);
    return value != nullptr && *value != '\0';
}

// Whether Qt can open the platform it would choose, asked before the
// application object is made: without one Qt aborts the program. Platforms
// that draw without a display server (offscreen, the frame buffer) are taken
// on trust; a display that is named but does not answer still ends in Qt.
bool displayUsable() {
    const char* chosen = std::getenv("QT_QPA_PLATFORM");
    if (chosen == nullptr || *chosen == '\0') return set("DISPLAY") || set("WAYLAND_DISPLAY");
    // A list such as "wayland;xcb" is tried in order, so one usable entry is enough.
    std::string_view platforms = chosen;
    while (!platforms.empty()) {
        const std::size_t end = platforms.find(';');
        std::string_view platform = platforms.substr(0, end);
        platform = platform.substr(0, platform.find(':'));  // "xcb:option=value"
        if (platform == "xcb" ? set("DISPLAY") : platform.starts_with("wayland") ? set("WAYLAND_DISPLAY") : true)
            return true;
        if (end == std::string_view::npos) break;
        platforms.remove_prefix(end + 1);
    }
    return false;
}

}  // namespace

int main(int argc, char** argv) {
    using namespace quib;
    const std::vector<std::string_view> arguments(argv + 1, argv + argc);
    MessengerChoice choice = MessengerChoice::Auto;
    bool help = false;
    bool version = false;
    const CommandOption known[] = {messengerOption(choice), versionOption(version), helpOption(help)};
    if (const Outcome parsed = parseCommandLine(arguments, known); !parsed) {
        std::cerr << "quib: " << parsed.error() << "\n\n" << usage();
        return kExitUsage;
    }
    if (help || version) {
        std::cout << (help ? usage() : versionLine("quib"));
        return outputFailed("quib", std::cout, std::cerr) ? kExitFailure : kExitSuccess;
    }
    if (!displayUsable()) {
        std::cerr << "quib: cannot open a display; quib-console runs Quib in a terminal\n";
        return kExitFailure;
    }

    // Qt is given no arguments of its own: the command line is Quib's.
    int qtArgc = 1;
    QApplication app(qtArgc, argv);
    QApplication::setApplicationName(QStringLiteral("Quib"));
    QGuiApplication::setDesktopFileName(QStringLiteral("quib"));
    const MessengerKind kind = chooseMessenger(choice, [] { return purpleServiceOnBus(); });
    const std::unique_ptr<MessengerBackend> messenger =
        kind == MessengerKind::Purple ? std::make_unique<PurpleMessenger>() : window::builtinMessenger();
    AttachingFactory attaching(messenger->factory(), kind, &std::cerr);
    return window::runQuib(attaching, messenger->windows(),
                           [](const Outcome& failed) { std::cerr << startUpFailure("quib", failed.error()); });
}
