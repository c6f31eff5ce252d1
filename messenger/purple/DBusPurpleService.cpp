#include "messenger/purple/DBusPurpleService.h"

#include <QDBusArgument>
#include <QDBusPendingCallWatcher>
#include <QDBusServiceWatcher>
#include <QList>
#include <algorithm>
#include <string>

namespace quib {

namespace {

const QString kPath = QStringLiteral("/im/pidgin/purple/PurpleObject");
const QString kInterface = QStringLiteral("im.pidgin.purple.PurpleInterface");
const QString kBusService = QStringLiteral("org.freedesktop.DBus");
const QString kBusPath = QStringLiteral("/org/freedesktop/DBus");
// The introspection data gives 'i' for every string argument of a signal; this is what really arrives.
const QString kReceivedImMsgSignature = QStringLiteral("issiu");

constexpr const char* kNotRunning = "Pidgin/Finch is not running";

// Qt D-Bus takes an int of milliseconds, where 0 and below mean its own default of 25 s: every wait is kept
// between one millisecond and ten minutes.
constexpr std::chrono::milliseconds kShortestWait{1};
constexpr std::chrono::milliseconds kLongestWait{std::chrono::minutes(10)};

int milliseconds(std::chrono::milliseconds timeout) {
    return static_cast<int>(std::clamp(timeout, kShortestWait, kLongestWait).count());
}

bool isTimeout(const QString& errorName) {
    return errorName == QLatin1String("org.freedesktop.DBus.Error.NoReply") ||
           errorName == QLatin1String("org.freedesktop.DBus.Error.Timeout") ||
           errorName == QLatin1String("org.freedesktop.DBus.Error.TimedOut");
}

bool isGone(const QString& errorName) {
    return errorName == QLatin1String("org.freedesktop.DBus.Error.ServiceUnknown") ||
           errorName == QLatin1String("org.freedesktop.DBus.Error.NameHasNoOwner") ||
           errorName == QLatin1String("org.freedesktop.DBus.Error.Disconnected");
}

QString toQt(const std::u16string& text) { return QString::fromStdU16String(text); }

template <class T>
Result<T> unexpected(const char* method) {
    return Result<T>::failure(std::string("Pidgin/Finch answered ") + method + " in an unexpected form");
}

}  // namespace

DBusPurpleService::DBusPurpleService(std::chrono::milliseconds callTimeout, const QDBusConnection& bus)
    : bus_(bus), timeout_(callTimeout) {
    if (!bus_.isConnected()) return;
    watcher_ = new QDBusServiceWatcher(QString::fromLatin1(kServiceName), bus_,
                                       QDBusServiceWatcher::WatchForOwnerChange, this);
    connect(watcher_, &QDBusServiceWatcher::serviceOwnerChanged, this, &DBusPurpleService::onOwnerChanged);
    // A slot that takes the whole message accepts any signature; the real one is checked there.
    bus_.connect(QString(), kPath, kInterface, QStringLiteral("ReceivedImMsg"), this,
                 SLOT(onReceivedImMsg(QDBusMessage)));
    owner_ = askOwner();
}

DBusPurpleService::~DBusPurpleService() {
    if (bus_.isConnected())
        bus_.disconnect(QString(), kPath, kInterface, QStringLiteral("ReceivedImMsg"), this,
                        SLOT(onReceivedImMsg(QDBusMessage)));
}

QString DBusPurpleService::askOwner() {
    QDBusMessage request = QDBusMessage::createMethodCall(kBusService, kBusPath, kBusService,
                                                          QStringLiteral("GetNameOwner"));
    request << QString::fromLatin1(kServiceName);
    ++callsMade_;
    const QDBusMessage reply = bus_.call(request, QDBus::Block, milliseconds(timeout_));
    if (reply.type() != QDBusMessage::ReplyMessage) return {};
    return reply.arguments().value(0).toString();
}

void DBusPurpleService::ownerIs(const QString& owner) {
    if (owner == owner_) return;
    owner_ = owner;
    ++run_;
    stalled_ = false;
    greet();
}

QDBusPendingCallWatcher* DBusPurpleService::pingOwner() {
    const QDBusMessage ping = QDBusMessage::createMethodCall(owner_, kPath, QStringLiteral("org.freedesktop.DBus.Peer"),
                                                             QStringLiteral("Ping"));
    return new QDBusPendingCallWatcher(bus_.asyncCall(ping, milliseconds(timeout_)), this);
}

// A client that has just taken the name may still be setting itself up: the listener hears of it once it
// answers, without this waiting for it.
void DBusPurpleService::greet() {
    if (greeting_ || owner_.isEmpty()) return;
    greeting_ = true;
    const std::uint64_t greetedRun = run_;
    auto* pending = pingOwner();
    connect(pending, &QDBusPendingCallWatcher::finished, this, [this, greetedRun](QDBusPendingCallWatcher* done) {
        done->deleteLater();
        greeting_ = false;
        if (greetedRun != run_) {
            greet();  // another client by now: that one is greeted instead
            return;
        }
        if (done->isError() && isTimeout(done->error().name())) {
            greet();
            return;
        }
        if (done->isError()) return;  // gone again; its successor is greeted when it comes
        if (listener_ != nullptr) listener_->clientBack();
    });
}

void DBusPurpleService::onOwnerChanged(const QString& name, const QString& /*oldOwner*/, const QString& newOwner) {
    if (name == QLatin1String(kServiceName)) ownerIs(newOwner);
}

void DBusPurpleService::probe() {
    if (probing_ || owner_.isEmpty()) return;
    probing_ = true;
    const std::uint64_t probedRun = run_;
    auto* pending = pingOwner();
    connect(pending, &QDBusPendingCallWatcher::finished, this, [this, probedRun](QDBusPendingCallWatcher* done) {
        done->deleteLater();
        probing_ = false;
        if (probedRun != run_) return;  // another client by now; it starts out answering
        if (!done->isError()) {
            stalled_ = false;
        } else if (isTimeout(done->error().name())) {
            probe();  // that wait took a whole timeout, so this asks again no faster than that
        } else {
            // Refused, not ignored: whoever owns the name now is answering.
            ownerIs(askOwner());
            stalled_ = false;
        }
    });
}

void DBusPurpleService::onReceivedImMsg(const QDBusMessage& message) {
    // The bus tells of a new owner before it passes on anything the new owner sends.
    if (owner_.isEmpty() || message.service() != owner_) return;
    stalled_ = false;  // a client that sends is a client that answers
    if (listener_ == nullptr || message.signature() != kReceivedImMsgSignature) return;
    const QVariantList args = message.arguments();
    listener_->ReceivedImMsg(args.at(0).toInt(), args.at(1).toString().toStdU16String(),
                             args.at(2).toString().toStdU16String(), args.at(3).toInt(), args.at(4).toUInt());
}

Result<QVariant> DBusPurpleService::call(const char* method, const QVariantList& arguments) {
    if (!bus_.isConnected()) return Result<QVariant>::failure("there is no D-Bus session bus");
    if (owner_.isEmpty()) return Result<QVariant>::failure(kNotRunning);
    if (stalled_) return Result<QVariant>::failure("Pidgin/Finch is not answering");
    // Addressed to the owner itself, so a call can never reach a restarted client with an id of the old one.
    QDBusMessage request = QDBusMessage::createMethodCall(owner_, kPath, kInterface, QString::fromLatin1(method));
    request.setArguments(arguments);
    const int wait = milliseconds(timeout_);
    ++callsMade_;
    const QDBusMessage reply = bus_.call(request, QDBus::Block, wait);
    if (reply.type() == QDBusMessage::ReplyMessage) return Result<QVariant>::of(reply.arguments().value(0));

    const QString error = reply.errorName();
    if (isTimeout(error)) {
        stalled_ = true;
        probe();
        return Result<QVariant>::failure(std::string("Pidgin/Finch did not answer ") + method + " within " +
                                         std::to_string(wait) + " ms");
    }
    if (isGone(error)) {
        ownerIs(askOwner());
        return Result<QVariant>::failure(kNotRunning);
    }
    return Result<QVariant>::failure(std::string("Pidgin/Finch refused ") + method + ": " +
                                     reply.errorMessage().toStdString());
}

Result<PurpleId> DBusPurpleService::callId(const char* method, const QVariantList& arguments) {
    auto answer = call(method, arguments);
    if (!answer) return Result<PurpleId>::failure(answer.error());
    if (answer.value().metaType().id() != QMetaType::Int) return unexpected<PurpleId>(method);
    return Result<PurpleId>::of(answer.value().toInt());
}

Result<std::u16string> DBusPurpleService::callText(const char* method, const QVariantList& arguments) {
    auto answer = call(method, arguments);
    if (!answer) return Result<std::u16string>::failure(answer.error());
    if (answer.value().metaType().id() != QMetaType::QString) return unexpected<std::u16string>(method);
    return Result<std::u16string>::of(answer.value().toString().toStdU16String());
}

Result<std::vector<PurpleId>> DBusPurpleService::callIds(const char* method, const QVariantList& arguments) {
    auto answer = call(method, arguments);
    if (!answer) return Result<std::vector<PurpleId>>::failure(answer.error());
    if (answer.value().metaType() != QMetaType::fromType<QDBusArgument>())
        return unexpected<std::vector<PurpleId>>(method);
    const auto argument = answer.value().value<QDBusArgument>();
    if (argument.currentSignature() != QLatin1String("ai")) return unexpected<std::vector<PurpleId>>(method);
    const auto ids = qdbus_cast<QList<int>>(argument);
    return Result<std::vector<PurpleId>>::of(std::vector<PurpleId>(ids.begin(), ids.end()));
}

Result<std::vector<PurpleId>> DBusPurpleService::PurpleAccountsGetAllActive() {
    return callIds("PurpleAccountsGetAllActive", {});
}

Result<PurpleId> DBusPurpleService::PurpleAccountsFind(const std::u16string& name, const std::u16string& protocol) {
    return callId("PurpleAccountsFind", {toQt(name), toQt(protocol)});
}

Result<std::u16string> DBusPurpleService::PurpleAccountGetUsername(PurpleId account) {
    return callText("PurpleAccountGetUsername", {account});
}

Result<std::u16string> DBusPurpleService::PurpleAccountGetProtocolId(PurpleId account) {
    return callText("PurpleAccountGetProtocolId", {account});
}

Result<std::u16string> DBusPurpleService::PurpleAccountGetAlias(PurpleId account) {
    return callText("PurpleAccountGetAlias", {account});
}

Result<bool> DBusPurpleService::PurpleAccountIsConnected(PurpleId account) {
    auto connected = callId("PurpleAccountIsConnected", {account});
    if (!connected) return Result<bool>::failure(connected.error());
    return Result<bool>::of(connected.value() != 0);
}

Result<std::u16string> DBusPurpleService::PurpleAccountGetNameForDisplay(PurpleId account) {
    return callText("PurpleAccountGetNameForDisplay", {account});
}

Outcome DBusPurpleService::PurpleAccountSetAlias(PurpleId account, const std::u16string& alias) {
    return call("PurpleAccountSetAlias", {account, toQt(alias)}).outcome();
}

Result<PurpleId> DBusPurpleService::PurplePrimitiveGetTypeFromId(const std::u16string& id) {
    return callId("PurplePrimitiveGetTypeFromId", {toQt(id)});
}

Result<PurpleId> DBusPurpleService::PurpleSavedstatusNew(const std::u16string& title, PurpleId type) {
    return callId("PurpleSavedstatusNew", {toQt(title), type});
}

Outcome DBusPurpleService::PurpleSavedstatusActivate(PurpleId savedStatus) {
    return call("PurpleSavedstatusActivate", {savedStatus}).outcome();
}

Result<PurpleId> DBusPurpleService::PurpleSavedstatusGetCurrent() {
    return callId("PurpleSavedstatusGetCurrent", {});
}

Result<PurpleId> DBusPurpleService::PurpleSavedstatusGetType(PurpleId savedStatus) {
    return callId("PurpleSavedstatusGetType", {savedStatus});
}

Result<std::u16string> DBusPurpleService::PurpleMarkupStripHtml(const std::u16string& html) {
    if (html.empty()) return Result<std::u16string>::failure("an empty text would stop Pidgin/Finch");
    return callText("PurpleMarkupStripHtml", {toQt(html)});
}

Result<std::vector<PurpleId>> DBusPurpleService::PurpleGetIms() { return callIds("PurpleGetIms", {}); }

Result<std::u16string> DBusPurpleService::PurpleConversationGetTitle(PurpleId conversation) {
    return callText("PurpleConversationGetTitle", {conversation});
}

Result<PurpleId> DBusPurpleService::PurpleConversationGetAccount(PurpleId conversation) {
    return callId("PurpleConversationGetAccount", {conversation});
}

Result<PurpleId> DBusPurpleService::PurpleFindConversationWithAccount(PurpleId type, const std::u16string& name,
                                                                      PurpleId account) {
    return callId("PurpleFindConversationWithAccount", {type, toQt(name), account});
}

Result<PurpleId> DBusPurpleService::PurpleConversationNew(PurpleId type, PurpleId account,
                                                          const std::u16string& name) {
    return callId("PurpleConversationNew", {type, account, toQt(name)});
}

Result<PurpleId> DBusPurpleService::PurpleConvIm(PurpleId conversation) {
    return callId("PurpleConvIm", {conversation});
}

Outcome DBusPurpleService::PurpleConvImSend(PurpleId im, const std::u16string& html) {
    if (html.empty()) return Outcome::failure("Pidgin/Finch sends no empty text");
    return call("PurpleConvImSend", {im, toQt(html)}).outcome();
}

Result<PurpleId> DBusPurpleService::PurpleFindBuddy(PurpleId account, const std::u16string& name) {
    return callId("PurpleFindBuddy", {account, toQt(name)});
}

Result<std::u16string> DBusPurpleService::PurpleBuddyGetAlias(PurpleId buddy) {
    return callText("PurpleBuddyGetAlias", {buddy});
}

bool purpleOwnerOnBus(const QDBusConnection& bus, std::chrono::milliseconds timeout) {
    if (!bus.isConnected()) return false;
    QDBusMessage request = QDBusMessage::createMethodCall(kBusService, kBusPath, kBusService,
                                                          QStringLiteral("NameHasOwner"));
    request << QString::fromLatin1(DBusPurpleService::kServiceName);
    const QDBusMessage reply = bus.call(request, QDBus::Block, milliseconds(timeout));
    return reply.type() == QDBusMessage::ReplyMessage && reply.arguments().value(0).toBool();
}

}  // namespace quib
