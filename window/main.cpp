// quib: the program whose start-up object is the main window Quib.
#include <QApplication>
#include <QStringList>
#include <iostream>
#include <string>
#include <string_view>
#include <vector>

#include "app/CommandLine.h"
#include "app/MessengerChoice.h"
#include "app/ProgramExit.h"
#include "messenger/purple/PurpleMessenger.h"
#include "window/Messenger.h"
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

// Says on standard error which messenger Quib attached to, once it has.
class Announced final : public quib::MessengerFactory {
public:
    Announced(quib::MessengerFactory& inner, std::string notice) : inner_(inner), notice_(std::move(notice)) {}
    quib::Result<std::shared_ptr<quib::MessengerClient>> create() override {
        auto client = inner_.create();
        if (client) std::cerr << notice_ << '\n';
        return client;
    }

private:
    quib::MessengerFactory& inner_;
    std::string notice_;
};

}  // namespace

int main(int argc, char** argv) {
    using namespace quib;
    QApplication app(argc, argv);
    QApplication::setApplicationName(QStringLiteral("Quib"));
    QGuiApplication::setDesktopFileName(QStringLiteral("quib"));
    // The arguments Qt has not taken for itself.
    std::vector<std::string> texts;
    for (const QString& argument : QApplication::arguments().mid(1)) texts.push_back(argument.toStdString());
    const std::vector<std::string_view> arguments(texts.begin(), texts.end());
    MessengerChoice choice = MessengerChoice::Auto;
    const CommandOption known[] = {messengerOption(choice)};
    if (!parseCommandLine(arguments, known)) {
        std::cerr << "usage: quib [--messenger builtin|purple|auto]\n";
        return kExitUsage;
    }
    const MessengerKind kind = chooseMessenger(choice, [] { return purpleServiceOnBus(); });
    const std::unique_ptr<MessengerBackend> messenger =
        kind == MessengerKind::Purple ? std::make_unique<PurpleMessenger>() : window::builtinMessenger();
    Announced announced(messenger->factory(), attachedNotice(kind));
    return window::runQuib(announced, messenger->windows());
}
