#include "messenger/purple/ClientSignals.h"

#include <QMetaObject>

namespace quib {

namespace {

const QString kPath = QStringLiteral("/im/pidgin/purple/PurpleObject");
const QString kInterface = QStringLiteral("im.pidgin.purple.PurpleInterface");
// The client's signals after which the user's own accounts may be others.
constexpr const char* kAccountSignals[] = {"AccountAdded", "AccountRemoved", "AccountEnabled", "AccountDisabled",
                                           "AccountSignedOn"};
// A roster server's answer, an alias the user gave, a buddy added or taken away: each comes as one of these.
constexpr const char* kRosterSignals[] = {"BlistNodeAliased", "BlistNodeAdded", "BlistNodeRemoved", "BuddyAdded",
                                          "BuddyRemoved"};

}  // namespace

QString receivedImMsgSignature() { return QStringLiteral("issiu"); }

std::vector<ClientSignal> clientSignals() {
    // A slot that takes the whole message accepts any signature; the real one is checked there.
    std::vector<ClientSignal> all = {{kPath, kInterface, QStringLiteral("ReceivedImMsg"),
                                      SLOT(onReceivedImMsg(QDBusMessage))}};
    for (const char* signal : kAccountSignals)
        all.push_back({kPath, kInterface, QString::fromLatin1(signal), SLOT(onAccountsChanged(QDBusMessage))});
    for (const char* signal : kRosterSignals)
        all.push_back({kPath, kInterface, QString::fromLatin1(signal), SLOT(onRosterChanged(QDBusMessage))});
    all.push_back({kPath, kInterface, QStringLiteral("AccountAliasChanged"), SLOT(onAliasChanged(QDBusMessage))});
    all.push_back({kPath, kInterface, QStringLiteral("SavedstatusChanged"), SLOT(onStatusChanged(QDBusMessage))});
    all.push_back({QStringLiteral("/org/freedesktop/DBus/Local"), QStringLiteral("org.freedesktop.DBus.Local"),
                   QStringLiteral("Disconnected"), SLOT(onDisconnected())});
    return all;
}

void SignalDelivery::later(std::function<void()> task) {
    tasks_.push_back(std::move(task));
    deliverSoon();
}

void SignalDelivery::received(ReceivedMessage message) {
    messages_.push_back(std::move(message));
    deliverSoon();
}

void SignalDelivery::deliverSoon() {
    if (soon_ || (tasks_.empty() && messages_.empty())) return;
    soon_ = true;
    QMetaObject::invokeMethod(
        context_,
        [this] {
            soon_ = false;
            deliver();
        },
        Qt::QueuedConnection);
}

void SignalDelivery::deliver() {
    // Inside a wait nothing is handed on: the listener would call the client from within another call.
    // The wait's end asks again.
    if (waiting_()) return;
    while (!tasks_.empty()) {
        auto task = std::move(tasks_.front());
        tasks_.pop_front();
        task();
    }
    // One message a turn, so that whatever came in meanwhile is handled before the next.
    if (!messages_.empty()) {
        const ReceivedMessage next = std::move(messages_.front());
        messages_.pop_front();
        if (next.run == presentRun_()) receiver_(next);
    }
    deliverSoon();
}

}  // namespace quib
