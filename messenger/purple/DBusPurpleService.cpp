#include "messenger/purple/DBusPurpleService.h"

#include <QDBusPendingCallWatcher>
#include <QDBusServiceWatcher>
#include <string>
#include <string_view>

namespace quib {

namespace {

const QString kPath = QStringLiteral("/im/pidgin/purple/PurpleObject");
const QString kInterface = QStringLiteral("im.pidgin.purple.PurpleInterface");

constexpr const char* kNotRunning = "Pidgin/Finch is not running";
constexpr const char* kEnding = "Quib is ending";
constexpr const char* kBusGone = "the D-Bus session bus has gone away";

std::string asTime(std::chrono::milliseconds time) {
    if (time.count() % 1000 == 0) return std::to_string(time.count() / 1000) + " s";
    return std::to_string(time.count()) + " ms";
}

}  // namespace

DBusPurpleService::DBusPurpleService(std::chrono::milliseconds callTimeout, const QDBusConnection& bus)
    : bus_(bus),
      timeout_(callTimeout),
      calls_(bus),
      delivery_(
          this, [this] { return calls_.waiting(); }, [this] { return owner_.run; },
          [this](const ReceivedMessage& next) {
              if (listener_ != nullptr)
                  listener_->ReceivedImMsg(next.account, next.sender, next.message, next.conversation, next.flags);
          }) {
    if (!bus_.isConnected()) return;
    watcher_ = new QDBusServiceWatcher(QString::fromLatin1(kServiceName), bus_,
                                       QDBusServiceWatcher::WatchForOwnerChange, this);
    connect(watcher_, &QDBusServiceWatcher::serviceOwnerChanged, this, &DBusPurpleService::onOwnerChanged);
    for (const ClientSignal& heard : clientSignals())
        bus_.connect(QString(), heard.path, heard.interface, heard.signal, this, heard.slot);
    // The client already there when Quib attaches needs no greeting.
    const QString owner = askOwner();
    owner_ = Owner{owner, isClientProcess(bus_, owner, timeout_), ClientRun(1)};
    owner_.greeted = true;
}

DBusPurpleService::~DBusPurpleService() {
    if (!bus_.isConnected()) return;
    for (const ClientSignal& heard : clientSignals())
        bus_.disconnect(QString(), heard.path, heard.interface, heard.signal, this, heard.slot);
}

std::string DBusPurpleService::startUpPassed() const {
    return "Quib's start-up has taken longer than " + asTime(startUpBound_) + ", as Pidgin/Finch answers too slowly";
}

void DBusPurpleService::boundStartUp(std::chrono::milliseconds bound) {
    startUpBound_ = bound;
    startUpEnds_ = std::chrono::steady_clock::now() + bound;
    later([this] { startUpEnds_.reset(); });
}

void DBusPurpleService::later(std::function<void()> task) { delivery_.later(std::move(task)); }

void DBusPurpleService::tellLater(ClientRun run, void (PurpleListener::*told)()) {
    later([this, run, told] {
        if (listener_ != nullptr && run == owner_.run) (listener_->*told)();
    });
}

QString DBusPurpleService::askOwner() {
    calls_.askedBus();
    return ownerOfClientName(bus_, timeout_);
}

void DBusPurpleService::ownerIs(const QString& owner) {
    if (owner == owner_.name) return;
    const ClientRun next = owner_.run.next();
    owner_ = Owner{owner, isClientProcess(bus_, owner, timeout_), next};
    calls_.forgetChanges();
    greet();
}

bool DBusPurpleService::fromClient(const QDBusMessage& message) const {
    // The bus tells of a new owner before it passes on anything the new owner sends.
    return owner_.isClient && message.service() == owner_.name;
}

QDBusPendingCallWatcher* DBusPurpleService::pingOwner() {
    const QDBusMessage ping = QDBusMessage::createMethodCall(owner_.name, kPath,
                                                             QStringLiteral("org.freedesktop.DBus.Peer"),
                                                             QStringLiteral("Ping"));
    return new QDBusPendingCallWatcher(bus_.asyncCall(ping, busMilliseconds(timeout_)), this);
}

// A client that has just taken the name may still be setting itself up: the listener hears of it once it
// answers, without this waiting for it. What it says before (its own start-up) is no change of the user's.
void DBusPurpleService::greet() {
    if (owner_.greeting || owner_.greeted || !owner_.isClient) return;
    owner_.greeting = true;
    const ClientRun greeted = owner_.run;
    auto* pending = pingOwner();
    connect(pending, &QDBusPendingCallWatcher::finished, this, [this, greeted](QDBusPendingCallWatcher* done) {
        done->deleteLater();
        if (greeted != owner_.run) return;  // another client by now, greeted on its own
        owner_.greeting = false;
        if (done->isError()) {
            if (isTimeoutError(done->error().name())) greet();
            return;  // gone again; its successor is greeted when it comes
        }
        owner_.greeted = true;
        tellLater(greeted, &PurpleListener::clientBack);
    });
}

void DBusPurpleService::onOwnerChanged(const QString& name, const QString& /*oldOwner*/, const QString& newOwner) {
    if (name == QLatin1String(kServiceName)) ownerIs(newOwner);
}

void DBusPurpleService::probe() {
    if (owner_.probing || !owner_.isClient) return;
    owner_.probing = true;
    const ClientRun probed = owner_.run;
    auto* pending = pingOwner();
    connect(pending, &QDBusPendingCallWatcher::finished, this, [this, probed](QDBusPendingCallWatcher* done) {
        done->deleteLater();
        if (probed != owner_.run) return;  // another client by now; it starts out answering
        owner_.probing = false;
        if (!done->isError()) {
            if (!owner_.answering) {
                owner_.answering = true;
                tellLater(probed, &PurpleListener::answeringAgain);
            }
        } else if (isTimeoutError(done->error().name())) {
            probe();  // that wait took a whole timeout, so this asks again no faster than that
        } else {
            // Refused, not ignored: whoever owns the name now is answering.
            ownerIs(askOwner());
        }
    });
}

void DBusPurpleService::onReceivedImMsg(const QDBusMessage& message) {
    if (!fromClient(message)) return;
    if (!owner_.answering) {
        // A client that sends is a client that answers.
        owner_.answering = true;
        tellLater(owner_.run, &PurpleListener::answeringAgain);
    }
    if (message.signature() != receivedImMsgSignature()) return;
    const QVariantList args = message.arguments();
    delivery_.received({owner_.run, args.at(0).toInt(), args.at(1).toString().toStdU16String(),
                        args.at(2).toString().toStdU16String(), args.at(3).toInt(), args.at(4).toUInt()});
}

void DBusPurpleService::onAccountsChanged(const QDBusMessage& message) {
    if (fromClient(message) && listener_ != nullptr) listener_->accountsChanged();
}

void DBusPurpleService::onRosterChanged(const QDBusMessage& message) {
    if (fromClient(message) && listener_ != nullptr) listener_->rosterChanged();
}

void DBusPurpleService::onAliasChanged(const QDBusMessage& message) {
    // Until the client has answered once, what it changes is its own start-up.
    if (!fromClient(message) || !owner_.greeted || message.arguments().isEmpty()) return;
    const PurpleId account = message.arguments().at(0).toInt();
    // The alias it had: Quib's change is one to an alias that is not the one it had.
    const QString old = message.arguments().value(1).toString();
    if (calls_.byQuib("PurpleAccountSetAlias", account,
                      [&](const QVariantList& call) { return call.value(1).toString() != old; }))
        return;
    if (listener_ != nullptr) listener_->aliasChangedElsewhere(account);
}

void DBusPurpleService::onStatusChanged(const QDBusMessage& message) {
    if (!fromClient(message) || !owner_.greeted || message.arguments().isEmpty()) return;
    // The status now: Quib's change is one to the status Quib activated.
    const PurpleId now = message.arguments().at(0).toInt();
    if (calls_.byQuib("PurpleSavedstatusActivate", -1,
                      [&](const QVariantList& call) { return call.value(0).toInt() == now; }))
        return;
    if (listener_ != nullptr) listener_->statusChangedElsewhere();
}

void DBusPurpleService::onDisconnected() {
    if (busGone_) return;
    busGone_ = true;
    later([this] {
        if (listener_ != nullptr) listener_->busGone();
    });
}

Result<QVariant> DBusPurpleService::call(const char* method, const QVariantList& arguments) {
    if (busGone_) return Result<QVariant>::failure(kBusGone);
    if (!bus_.isConnected()) return Result<QVariant>::failure("there is no D-Bus session bus");
    if (calls_.ending()) return Result<QVariant>::failure(kEnding);
    if (!owner_.isClient) return Result<QVariant>::failure(kNotRunning);
    if (!owner_.answering) return Result<QVariant>::failure("Pidgin/Finch is not answering");
    std::chrono::milliseconds wait = timeout_;
    bool startUpLimits = false;
    if (startUpEnds_) {
        const auto left =
            std::chrono::ceil<std::chrono::milliseconds>(*startUpEnds_ - std::chrono::steady_clock::now());
        if (left <= std::chrono::milliseconds::zero()) return Result<QVariant>::failure(startUpPassed());
        if (left < wait) {
            wait = left;
            startUpLimits = true;
        }
    }
    // Addressed to the owner itself, so a call can never reach a restarted client with an id of the old one.
    QDBusMessage request = QDBusMessage::createMethodCall(owner_.name, kPath, kInterface, QString::fromLatin1(method));
    request.setArguments(arguments);
    const ClientRun asked = owner_.run;
    // The changes the client tells of, as AccountAliasChanged and SavedstatusChanged.
    const bool toldOf = std::string_view(method) == "PurpleAccountSetAlias" ||
                        std::string_view(method) == "PurpleSavedstatusActivate";
    const std::optional<QDBusMessage> reply = calls_.answer(request, wait, toldOf);
    // What was put off while the call waited is handed on now.
    if (!calls_.waiting()) delivery_.deliverSoon();
    if (busGone_) return Result<QVariant>::failure(kBusGone);
    if (!reply) {
        if (calls_.ending()) return Result<QVariant>::failure(kEnding);
        if (asked == owner_.run) {
            owner_.answering = false;
            probe();
        }
        if (startUpLimits) return Result<QVariant>::failure(startUpPassed());
        return Result<QVariant>::failure(std::string("Pidgin/Finch did not answer ") + method + " within " +
                                         std::to_string(wait.count()) + " ms");
    }
    if (reply->type() == QDBusMessage::ReplyMessage) return Result<QVariant>::of(reply->arguments().value(0));

    const QString error = reply->errorName();
    // A client that quits with the call unanswered leaves the bus's own no-reply behind: it is gone, not slow.
    const bool disconnected = reply->errorMessage().contains(QLatin1String("disconnected"));
    if (isGoneError(error) || (isTimeoutError(error) && disconnected)) {
        ownerIs(askOwner());
        return Result<QVariant>::failure(kNotRunning);
    }
    if (isTimeoutError(error)) {
        if (asked == owner_.run) {
            owner_.answering = false;
            probe();
        }
        return Result<QVariant>::failure(std::string("Pidgin/Finch did not answer ") + method);
    }
    return Result<QVariant>::failure(std::string("Pidgin/Finch refused ") + method + ": " +
                                     reply->errorMessage().toStdString());
}

}  // namespace quib
