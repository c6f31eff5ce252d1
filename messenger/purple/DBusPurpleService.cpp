#include "messenger/purple/DBusPurpleService.h"

#include <unistd.h>

#include <QDBusArgument>
#include <QDBusConnectionInterface>
#include <QDBusPendingCallWatcher>
#include <QDBusReply>
#include <QDBusServiceWatcher>
#include <QEventLoop>
#include <QList>
#include <QMetaObject>
#include <QTimer>
#include <algorithm>
#include <filesystem>
#include <string>
#include <system_error>

namespace quib {

namespace {

const QString kPath = QStringLiteral("/im/pidgin/purple/PurpleObject");
const QString kInterface = QStringLiteral("im.pidgin.purple.PurpleInterface");
const QString kBusService = QStringLiteral("org.freedesktop.DBus");
const QString kBusPath = QStringLiteral("/org/freedesktop/DBus");
// The introspection data gives 'i' for every string argument of a signal; this is what really arrives.
const QString kReceivedImMsgSignature = QStringLiteral("issiu");
// The client's signals after which the user's own accounts may be others.
constexpr const char* kAccountSignals[] = {"AccountAdded", "AccountRemoved", "AccountEnabled", "AccountDisabled",
                                           "AccountSignedOn"};
// A roster server's answer, an alias the user gave, a buddy added or taken away: each comes as one of these.
constexpr const char* kRosterSignals[] = {"BlistNodeAliased", "BlistNodeAdded", "BlistNodeRemoved", "BuddyAdded",
                                          "BuddyRemoved"};

// A signal on the bus and the slot that hears it (as SLOT() names it).
struct Subscription {
    QString path;
    QString interface;
    QString signal;
    const char* slot;
};

constexpr const char* kNotRunning = "Pidgin/Finch is not running";
constexpr const char* kEnding = "Quib is ending";
constexpr const char* kBusGone = "the D-Bus session bus has gone away";

// Qt D-Bus takes an int of milliseconds, where 0 and below mean its own default of 25 s: every wait is kept
// between one millisecond and ten minutes.
constexpr std::chrono::milliseconds kShortestWait{1};
constexpr std::chrono::milliseconds kLongestWait{std::chrono::minutes(10)};

int milliseconds(std::chrono::milliseconds timeout) {
    return static_cast<int>(std::clamp(timeout, kShortestWait, kLongestWait).count());
}

// The D-Bus library's own limit for a call, which runs on a coarse timer and may give up a twentieth
// early: set well past Quib's own, exact one, so that only Quib's decides.
std::chrono::milliseconds libraryLimit(std::chrono::milliseconds wait) {
    return wait + wait / 4 + std::chrono::milliseconds(250);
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

std::string asTime(std::chrono::milliseconds time) {
    if (time.count() % 1000 == 0) return std::to_string(time.count() / 1000) + " s";
    return std::to_string(time.count()) + " ms";
}

template <class T>
Result<T> unexpected(const char* method) {
    return Result<T>::failure(std::string("Pidgin/Finch answered ") + method + " in an unexpected form");
}

QDBusMessage askBus(const QDBusConnection& bus, const char* method, const QString& argument,
                    std::chrono::milliseconds timeout) {
    QDBusMessage request =
        QDBusMessage::createMethodCall(kBusService, kBusPath, kBusService, QString::fromLatin1(method));
    request << argument;
    return bus.call(request, QDBus::Block, milliseconds(timeout));
}

QString ownerOf(const QDBusConnection& bus, std::chrono::milliseconds timeout) {
    const QDBusMessage reply =
        askBus(bus, "GetNameOwner", QString::fromLatin1(DBusPurpleService::kServiceName), timeout);
    if (reply.type() != QDBusMessage::ReplyMessage) return {};
    return reply.arguments().value(0).toString();
}

// Whether the bus connection is the real client's: a process of this user whose executable is Pidgin's
// or Finch's, as the bus and the system tell (an upgrade that replaced the file leaves " (deleted)").
bool isClientProcess(const QDBusConnection& bus, const QString& owner, std::chrono::milliseconds timeout) {
    if (owner.isEmpty()) return false;
    const QDBusMessage credentials = askBus(bus, "GetConnectionCredentials", owner, timeout);
    if (credentials.type() != QDBusMessage::ReplyMessage) return false;
    QVariantMap values;
    credentials.arguments().value(0).value<QDBusArgument>() >> values;
    bool known = false;
    const uint user = values.value(QStringLiteral("UnixUserID")).toUInt(&known);
    if (!known || user != static_cast<uint>(::getuid())) return false;
    const uint process = values.value(QStringLiteral("ProcessID")).toUInt(&known);
    if (!known || process == 0) return false;
    std::error_code failed;
    std::string exe = std::filesystem::read_symlink("/proc/" + std::to_string(process) + "/exe", failed).string();
    if (failed) return false;
    constexpr std::string_view kReplaced = " (deleted)";
    if (exe.ends_with(kReplaced)) exe.resize(exe.size() - kReplaced.size());
    const std::string name = std::filesystem::path(exe).filename().string();
    return name == "pidgin" || name == "finch";
}

// Every signal the service hears (its slots by name): connected when it is made, disconnected when it goes.
std::vector<Subscription> subscriptions() {
    // A slot that takes the whole message accepts any signature; the real one is checked there.
    std::vector<Subscription> all = {{kPath, kInterface, QStringLiteral("ReceivedImMsg"),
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

}  // namespace

DBusPurpleService::DBusPurpleService(std::chrono::milliseconds callTimeout, const QDBusConnection& bus)
    : bus_(bus), timeout_(callTimeout) {
    if (!bus_.isConnected()) return;
    watcher_ = new QDBusServiceWatcher(QString::fromLatin1(kServiceName), bus_,
                                       QDBusServiceWatcher::WatchForOwnerChange, this);
    connect(watcher_, &QDBusServiceWatcher::serviceOwnerChanged, this, &DBusPurpleService::onOwnerChanged);
    for (const Subscription& heard : subscriptions())
        bus_.connect(QString(), heard.path, heard.interface, heard.signal, this, heard.slot);
    // The client already there when Quib attaches needs no greeting.
    const QString owner = askOwner();
    owner_ = Owner{owner, isClientProcess(bus_, owner, timeout_), ClientRun(1)};
    owner_.greeted = true;
}

DBusPurpleService::~DBusPurpleService() {
    if (!bus_.isConnected()) return;
    for (const Subscription& heard : subscriptions())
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

QString DBusPurpleService::askOwner() {
    ++callsMade_;
    return ownerOf(bus_, timeout_);
}

void DBusPurpleService::ownerIs(const QString& owner) {
    if (owner == owner_.name) return;
    const ClientRun next = owner_.run.next();
    owner_ = Owner{owner, isClientProcess(bus_, owner, timeout_), next};
    lateCalls_.clear();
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
    return new QDBusPendingCallWatcher(bus_.asyncCall(ping, milliseconds(timeout_)), this);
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
            if (isTimeout(done->error().name())) greet();
            return;  // gone again; its successor is greeted when it comes
        }
        owner_.greeted = true;
        later([this, greeted] {
            if (listener_ != nullptr && greeted == owner_.run) listener_->clientBack();
        });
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
                later([this, probed] {
                    if (listener_ != nullptr && probed == owner_.run) listener_->answeringAgain();
                });
            }
        } else if (isTimeout(done->error().name())) {
            probe();  // that wait took a whole timeout, so this asks again no faster than that
        } else {
            // Refused, not ignored: whoever owns the name now is answering.
            ownerIs(askOwner());
        }
    });
}

void DBusPurpleService::later(std::function<void()> task) {
    first_.push_back(std::move(task));
    deliverSoon();
}

void DBusPurpleService::deliverSoon() {
    if (deliverySoon_) return;
    deliverySoon_ = true;
    QMetaObject::invokeMethod(
        this,
        [this] {
            deliverySoon_ = false;
            deliver();
        },
        Qt::QueuedConnection);
}

void DBusPurpleService::deliver() {
    // Inside a wait nothing is handed on: the listener would call the client from within another call.
    if (waits_ > 0) return;
    while (!first_.empty()) {
        auto task = std::move(first_.front());
        first_.pop_front();
        task();
    }
    // One message a turn, so that whatever came in meanwhile is handled before the next.
    if (!received_.empty()) {
        const Received next = std::move(received_.front());
        received_.pop_front();
        // A message of a client that has gone cannot be answered: its conversation went with it.
        if (listener_ != nullptr && next.run == owner_.run)
            listener_->ReceivedImMsg(next.account, next.sender, next.message, next.conversation, next.flags);
    }
    if (!first_.empty() || !received_.empty()) deliverSoon();
}

void DBusPurpleService::onReceivedImMsg(const QDBusMessage& message) {
    if (!fromClient(message)) return;
    if (!owner_.answering) {
        // A client that sends is a client that answers.
        owner_.answering = true;
        const ClientRun now = owner_.run;
        later([this, now] {
            if (listener_ != nullptr && now == owner_.run) listener_->answeringAgain();
        });
    }
    if (message.signature() != kReceivedImMsgSignature) return;
    const QVariantList args = message.arguments();
    received_.push_back({owner_.run, args.at(0).toInt(), args.at(1).toString().toStdU16String(),
                         args.at(2).toString().toStdU16String(), args.at(3).toInt(), args.at(4).toUInt()});
    deliverSoon();
}

void DBusPurpleService::onAccountsChanged(const QDBusMessage& message) {
    if (fromClient(message) && listener_ != nullptr) listener_->accountsChanged();
}

void DBusPurpleService::onRosterChanged(const QDBusMessage& message) {
    if (fromClient(message) && listener_ != nullptr) listener_->rosterChanged();
}

bool DBusPurpleService::byQuib(const char* method, PurpleId object) {
    const auto same = [&](const Waiting& w) { return w.method == QLatin1String(method) && w.object == object; };
    if (std::any_of(waitingCalls_.begin(), waitingCalls_.end(), same)) return true;
    const auto late = std::find_if(lateCalls_.begin(), lateCalls_.end(), same);
    if (late == lateCalls_.end()) return false;
    lateCalls_.erase(late);
    return true;
}

void DBusPurpleService::onAliasChanged(const QDBusMessage& message) {
    // Until the client has answered once, what it changes is its own start-up.
    if (!fromClient(message) || !owner_.greeted || message.arguments().isEmpty()) return;
    const PurpleId account = message.arguments().at(0).toInt();
    // The client tells of a change before it answers the call that made it.
    if (byQuib("PurpleAccountSetAlias", account)) return;
    if (listener_ != nullptr) listener_->aliasChangedElsewhere(account);
}

void DBusPurpleService::onStatusChanged(const QDBusMessage& message) {
    if (!fromClient(message) || !owner_.greeted || message.arguments().isEmpty()) return;
    if (byQuib("PurpleSavedstatusActivate", message.arguments().at(0).toInt())) return;
    if (listener_ != nullptr) listener_->statusChangedElsewhere();
}

void DBusPurpleService::onDisconnected() {
    if (busGone_) return;
    busGone_ = true;
    later([this] {
        if (listener_ != nullptr) listener_->busGone();
    });
}

std::optional<QDBusMessage> DBusPurpleService::await(const QDBusMessage& request, std::chrono::milliseconds wait) {
    ++callsMade_;
    QDBusPendingCall pending = bus_.asyncCall(request, milliseconds(libraryLimit(wait)));
    bool expired = false;
    if (!pending.isFinished()) {
        QEventLoop loop;
        QDBusPendingCallWatcher answered(pending);
        connect(&answered, &QDBusPendingCallWatcher::finished, &loop, &QEventLoop::quit);
        QTimer limit;
        limit.setTimerType(Qt::PreciseTimer);
        limit.setSingleShot(true);
        connect(&limit, &QTimer::timeout, &loop, [&] {
            expired = true;
            loop.quit();
        });
        limit.start(wait);
        ++waits_;
        loop.exec();
        --waits_;
    }
    // What was put off while the call waited is handed on now.
    if (waits_ == 0 && (!first_.empty() || !received_.empty())) deliverSoon();
    if (pending.isFinished()) return pending.reply();
    // Neither answered nor out of time: the event loop was told to end, and this wait with it.
    if (!expired) ending_ = true;
    return std::nullopt;
}

Result<QVariant> DBusPurpleService::call(const char* method, const QVariantList& arguments) {
    if (busGone_) return Result<QVariant>::failure(kBusGone);
    if (!bus_.isConnected()) return Result<QVariant>::failure("there is no D-Bus session bus");
    if (ending_) return Result<QVariant>::failure(kEnding);
    if (!owner_.isClient) return Result<QVariant>::failure(kNotRunning);
    if (!owner_.answering) return Result<QVariant>::failure("Pidgin/Finch is not answering");
    std::chrono::milliseconds wait = timeout_;
    bool startUpLimits = false;
    if (startUpEnds_) {
        const auto left =
            std::chrono::ceil<std::chrono::milliseconds>(*startUpEnds_ - std::chrono::steady_clock::now());
        if (left <= std::chrono::milliseconds::zero()) {
            return Result<QVariant>::failure(startUpPassed());
        }
        if (left < wait) {
            wait = left;
            startUpLimits = true;
        }
    }
    // Addressed to the owner itself, so a call can never reach a restarted client with an id of the old one.
    QDBusMessage request = QDBusMessage::createMethodCall(owner_.name, kPath, kInterface, QString::fromLatin1(method));
    request.setArguments(arguments);
    const ClientRun asked = owner_.run;
    const Waiting waiting{QString::fromLatin1(method), arguments.isEmpty() ? 0 : arguments.first().toInt()};
    waitingCalls_.push_back(waiting);
    const std::optional<QDBusMessage> reply = await(request, wait);
    waitingCalls_.erase(std::find_if(waitingCalls_.begin(), waitingCalls_.end(), [&](const Waiting& w) {
        return w.method == waiting.method && w.object == waiting.object;
    }));
    if (busGone_) return Result<QVariant>::failure(kBusGone);
    if (!reply) {
        if (ending_) return Result<QVariant>::failure(kEnding);
        if (asked == owner_.run) {
            owner_.answering = false;
            lateCalls_.push_back(waiting);
            probe();
        }
        if (startUpLimits) return Result<QVariant>::failure(startUpPassed());
        return Result<QVariant>::failure(std::string("Pidgin/Finch did not answer ") + method + " within " +
                                         std::to_string(wait.count()) + " ms");
    }
    if (reply->type() == QDBusMessage::ReplyMessage) return Result<QVariant>::of(reply->arguments().value(0));

    const QString error = reply->errorName();
    // A client that quits with the call unanswered leaves the bus's own no-reply behind: it is gone, not slow.
    if (isGone(error) || (isTimeout(error) && reply->errorMessage().contains(QLatin1String("disconnected")))) {
        ownerIs(askOwner());
        return Result<QVariant>::failure(kNotRunning);
    }
    if (isTimeout(error)) {
        if (asked == owner_.run) {
            owner_.answering = false;
            probe();
        }
        return Result<QVariant>::failure(std::string("Pidgin/Finch did not answer ") + method);
    }
    return Result<QVariant>::failure(std::string("Pidgin/Finch refused ") + method + ": " +
                                     reply->errorMessage().toStdString());
}

Result<PurpleId> DBusPurpleService::callId(const char* method, const QVariantList& arguments) {
    auto answer = call(method, arguments);
    if (!answer) return Result<PurpleId>::failure(answer.error());
    if (answer.value().metaType().id() != QMetaType::Int) return unexpected<PurpleId>(method);
    return Result<PurpleId>::of(answer.value().toInt());
}

Result<bool> DBusPurpleService::callFlag(const char* method, const QVariantList& arguments) {
    auto answer = callId(method, arguments);
    if (!answer) return Result<bool>::failure(answer.error());
    return Result<bool>::of(answer.value() != 0);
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

Result<std::vector<PurpleId>> DBusPurpleService::PurpleAccountsGetAll() { return callIds("PurpleAccountsGetAll", {}); }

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
    return callFlag("PurpleAccountIsConnected", {account});
}

Result<std::u16string> DBusPurpleService::PurpleAccountGetNameForDisplay(PurpleId account) {
    return callText("PurpleAccountGetNameForDisplay", {account});
}

Outcome DBusPurpleService::PurpleAccountSetAlias(PurpleId account, const std::u16string& alias) {
    return call("PurpleAccountSetAlias", {account, toQt(alias)}).outcome();
}

Result<PurpleId> DBusPurpleService::PurpleAccountGetConnection(PurpleId account) {
    return callId("PurpleAccountGetConnection", {account});
}

Result<std::u16string> DBusPurpleService::PurpleConnectionGetDisplayName(PurpleId connection) {
    return callText("PurpleConnectionGetDisplayName", {connection});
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

Result<std::u16string> DBusPurpleService::PurpleConversationGetName(PurpleId conversation) {
    return callText("PurpleConversationGetName", {conversation});
}

Result<PurpleId> DBusPurpleService::PurpleConversationGetAccount(PurpleId conversation) {
    return callId("PurpleConversationGetAccount", {conversation});
}

Result<bool> DBusPurpleService::PurpleConversationHasFocus(PurpleId conversation) {
    return callFlag("PurpleConversationHasFocus", {conversation});
}

Result<std::vector<PurpleId>> DBusPurpleService::PurpleConversationGetMessageHistory(PurpleId conversation) {
    return callIds("PurpleConversationGetMessageHistory", {conversation});
}

Result<PurpleId> DBusPurpleService::PurpleConversationMessageGetTimestamp(PurpleId message) {
    return callId("PurpleConversationMessageGetTimestamp", {message});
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

Result<std::u16string> DBusPurpleService::PurpleBuddyGetLocalBuddyAlias(PurpleId buddy) {
    return callText("PurpleBuddyGetLocalBuddyAlias", {buddy});
}

bool purpleClientOnBus(const QDBusConnection& bus, std::chrono::milliseconds timeout) {
    if (!bus.isConnected()) return false;
    return isClientProcess(bus, ownerOf(bus, timeout), timeout);
}

Outcome claimBesidePurple(const QDBusConnection& bus, std::chrono::milliseconds timeout) {
    if (!bus.isConnected()) return Outcome::failure("there is no D-Bus session bus");
    QDBusMessage request = QDBusMessage::createMethodCall(kBusService, kBusPath, kBusService,
                                                          QStringLiteral("RequestName"));
    // DBUS_NAME_FLAG_DO_NOT_QUEUE: a Quib that is not the first does not wait for the first to end.
    constexpr uint kDoNotQueue = 4;
    request << QString::fromLatin1(kQuibBesidePurple) << kDoNotQueue;
    const QDBusMessage reply = bus.call(request, QDBus::Block, milliseconds(timeout));
    if (reply.type() != QDBusMessage::ReplyMessage)
        return Outcome::failure("the session bus did not give Quib its name: " + reply.errorMessage().toStdString());
    // DBUS_REQUEST_NAME_REPLY_PRIMARY_OWNER, or ALREADY_OWNER for a second claim of the same Quib.
    const uint answer = reply.arguments().value(0).toUInt();
    if (answer == 1 || answer == 4) return Outcome::success();
    return Outcome::failure("Quib is already running beside this messenger");
}

}  // namespace quib
