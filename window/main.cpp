// quib: the program whose start-up object is the main window Quib.
#include <QApplication>
#include <QStringList>
#include <iostream>

#include "window/Messenger.h"
#include "window/Startup.h"
#include "messenger/purple/PurpleMessenger.h"

namespace {

// Pidgin or Finch over D-Bus; the greeting goes into the client's open IM conversation.
class PurpleMessenger final : public quib::window::Messenger {
public:
    quib::MessengerFactory& factory() override { return factory_; }
    quib::WindowMessages& windows() override { return factory_.windows(); }

private:
    quib::PurpleMessengerFactory factory_;
};

// Says on standard error which messenger Quib attached to, once it has.
class Announced final : public quib::MessengerFactory {
public:
    Announced(quib::MessengerFactory& inner, const char* notice) : inner_(inner), notice_(notice) {}
    quib::Result<std::shared_ptr<quib::MessengerClient>> create() override {
        auto client = inner_.create();
        if (client) std::cerr << notice_ << '\n';
        return client;
    }

private:
    quib::MessengerFactory& inner_;
    const char* notice_;
};

// --messenger builtin|purple|auto; auto, the default, takes Pidgin or Finch when
// its service is on the session bus. Null for a command line not understood.
std::unique_ptr<quib::window::Messenger> chooseMessenger(const QStringList& arguments, const char*& notice) {
    QString choice = QStringLiteral("auto");
    for (qsizetype i = 1; i < arguments.size(); ++i) {
        if (arguments[i] == QLatin1String("--messenger") && i + 1 < arguments.size()) choice = arguments[++i];
        else if (arguments[i].startsWith(QLatin1String("--messenger="))) choice = arguments[i].mid(12);
        else return nullptr;
    }
    const bool purple = choice == QLatin1String("purple") ||
                        (choice == QLatin1String("auto") && quib::purpleServiceOnBus());
    if (purple) {
        notice = "quib: attached to Pidgin/Finch over D-Bus";
        return std::make_unique<PurpleMessenger>();
    }
    if (choice != QLatin1String("builtin") && choice != QLatin1String("auto")) return nullptr;
    notice = "quib: attached to the built-in messenger";
    return quib::window::builtinMessenger();
}

}  // namespace

int main(int argc, char** argv) {
    QApplication app(argc, argv);
    QApplication::setApplicationName(QStringLiteral("Quib"));
    QGuiApplication::setDesktopFileName(QStringLiteral("quib"));
    const char* notice = "";
    const auto messenger = chooseMessenger(QApplication::arguments(), notice);
    if (!messenger) {
        std::cerr << "usage: quib [--messenger builtin|purple|auto]\n";
        return 2;
    }
    Announced announced(messenger->factory(), notice);
    return quib::window::runQuib(announced, messenger->windows());
}
