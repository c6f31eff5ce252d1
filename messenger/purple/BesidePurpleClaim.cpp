#include "messenger/purple/BesidePurpleClaim.h"

#include <QDBusMessage>
#include <QString>

#include "messenger/purple/DBusCalls.h"

namespace quib {

Outcome claimBesidePurple(const QDBusConnection& bus, std::chrono::milliseconds timeout) {
    if (!bus.isConnected()) return Outcome::failure("there is no D-Bus session bus");
    // DBUS_NAME_FLAG_DO_NOT_QUEUE: a Quib that is not the first does not wait for the first to end.
    constexpr uint kDoNotQueue = 4;
    const QDBusMessage reply =
        askBus(bus, "RequestName", {QString::fromLatin1(kQuibBesidePurple), kDoNotQueue}, timeout);
    if (reply.type() != QDBusMessage::ReplyMessage)
        return Outcome::failure("the session bus did not give Quib its name: " + reply.errorMessage().toStdString());
    // DBUS_REQUEST_NAME_REPLY_PRIMARY_OWNER, or ALREADY_OWNER for a second claim of the same Quib.
    const uint answer = reply.arguments().value(0).toUInt();
    if (answer == 1 || answer == 4) return Outcome::success();
    return Outcome::failure("Quib is already running beside this messenger");
}

}  // namespace quib
