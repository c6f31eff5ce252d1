// PurpleService over the session bus with Qt D-Bus.
//
// Only the real client is the client: the process that owns the service name
// must be a Pidgin or Finch executable of the same user, as the bus reports
// the owner's process (its /proc/PID/exe); any other owner (a process queued
// for the name that got it when the client quit, say) counts as no client at
// all, its signals are not heard and nothing is asked of it.
//
// Every call waits for its answer at most the call timeout, measured exactly
// (Qt D-Bus's own timeout runs on a coarse timer that gives up early), and
// reports a failure as a value. While a call waits, the program's other
// events are handled (its input is read, its window drawn); the client's
// incoming messages are queued meanwhile and handed on one at a time once no
// call waits, each after a turn of the event loop, so that a command that
// came in (a Restore, an Exit) is handled before the next queued message.
// When the program's event loop is told to end, every waiting call gives up
// at once and every later one fails.
//
// The owner is watched: when the client quits or is restarted, the run moves
// on, so that no id of the old run is used again, and calls fail at once
// while no client is there. Signals are matched without a sender, so a
// restarted client's messages arrive without subscribing again; only those of
// the present client are heard.
#pragma once

#include <QDBusConnection>
#include <QDBusMessage>
#include <QObject>
#include <QString>
#include <QVariant>
#include <chrono>
#include <deque>
#include <functional>
#include <optional>
#include <vector>

#include "messenger/purple/PurpleService.h"

class QDBusPendingCallWatcher;
class QDBusServiceWatcher;

namespace quib {

class DBusPurpleService final : public QObject, public PurpleService {
    Q_OBJECT

public:
    static constexpr const char* kServiceName = "im.pidgin.purple.PurpleService";

    explicit DBusPurpleService(std::chrono::milliseconds callTimeout,
                               const QDBusConnection& bus = QDBusConnection::sessionBus());
    ~DBusPurpleService() override;

    bool busConnected() const { return bus_.isConnected() && !busGone_; }
    // Whether the real client owns the service name now.
    bool clientPresent() const { return owner_.isClient; }

    // From now on, the calls of start-up together take at most the bound: past it they fail at once,
    // saying so. Start-up ends when the program's event loop first runs.
    void boundStartUp(std::chrono::milliseconds bound);

    ClientRun run() const override { return owner_.run; }
    bool present() const override { return owner_.isClient && !busGone_; }
    bool answering() const override { return owner_.answering; }
    bool ending() const override { return ending_; }
    bool pastStartUp() const override {
        return startUpEnds_ && std::chrono::steady_clock::now() >= *startUpEnds_;
    }
    bool waiting() const override { return waits_ > 0; }
    void later(std::function<void()> task) override;
    std::chrono::milliseconds callTimeout() const override { return timeout_; }
    void setCallTimeout(std::chrono::milliseconds timeout) override { timeout_ = timeout; }
    void setListener(PurpleListener* listener) override { listener_ = listener; }

    // Every call to the client or the bus that waited for its answer, for counting what a message costs.
    std::uint64_t callsMade() const { return callsMade_; }

    Result<std::vector<PurpleId>> PurpleAccountsGetAllActive() override;
    Result<std::vector<PurpleId>> PurpleAccountsGetAll() override;
    Result<PurpleId> PurpleAccountsFind(const std::u16string& name, const std::u16string& protocol) override;
    Result<bool> PurpleAccountIsConnected(PurpleId account) override;
    Result<std::u16string> PurpleAccountGetUsername(PurpleId account) override;
    Result<std::u16string> PurpleAccountGetProtocolId(PurpleId account) override;
    Result<std::u16string> PurpleAccountGetAlias(PurpleId account) override;
    Result<std::u16string> PurpleAccountGetNameForDisplay(PurpleId account) override;
    Outcome PurpleAccountSetAlias(PurpleId account, const std::u16string& alias) override;
    Result<PurpleId> PurpleAccountGetConnection(PurpleId account) override;
    Result<std::u16string> PurpleConnectionGetDisplayName(PurpleId connection) override;
    Result<PurpleId> PurplePrimitiveGetTypeFromId(const std::u16string& id) override;
    Result<PurpleId> PurpleSavedstatusNew(const std::u16string& title, PurpleId type) override;
    Outcome PurpleSavedstatusActivate(PurpleId savedStatus) override;
    Result<PurpleId> PurpleSavedstatusGetCurrent() override;
    Result<PurpleId> PurpleSavedstatusGetType(PurpleId savedStatus) override;
    Result<std::u16string> PurpleMarkupStripHtml(const std::u16string& html) override;
    Result<std::vector<PurpleId>> PurpleGetIms() override;
    Result<std::u16string> PurpleConversationGetTitle(PurpleId conversation) override;
    Result<std::u16string> PurpleConversationGetName(PurpleId conversation) override;
    Result<PurpleId> PurpleConversationGetAccount(PurpleId conversation) override;
    Result<bool> PurpleConversationHasFocus(PurpleId conversation) override;
    Result<std::vector<PurpleId>> PurpleConversationGetMessageHistory(PurpleId conversation) override;
    Result<PurpleId> PurpleConversationMessageGetTimestamp(PurpleId message) override;
    Result<PurpleId> PurpleFindConversationWithAccount(PurpleId type, const std::u16string& name,
                                                       PurpleId account) override;
    Result<PurpleId> PurpleConversationNew(PurpleId type, PurpleId account, const std::u16string& name) override;
    Result<PurpleId> PurpleConvIm(PurpleId conversation) override;
    Outcome PurpleConvImSend(PurpleId im, const std::u16string& html) override;
    Result<PurpleId> PurpleFindBuddy(PurpleId account, const std::u16string& name) override;
    Result<std::u16string> PurpleBuddyGetLocalBuddyAlias(PurpleId buddy) override;

private Q_SLOTS:
    void onOwnerChanged(const QString& name, const QString& oldOwner, const QString& newOwner);
    void onReceivedImMsg(const QDBusMessage& message);
    void onAccountsChanged(const QDBusMessage& message);
    void onRosterChanged(const QDBusMessage& message);
    void onAliasChanged(const QDBusMessage& message);
    void onStatusChanged(const QDBusMessage& message);
    void onDisconnected();

private:
    // Who holds the service name in the present run, and how that run stands.
    struct Owner {
        QString name;          // the owner's unique bus name; empty when nobody holds the service
        bool isClient = false;  // the owner is the real client
        ClientRun run;
        bool answering = true;  // false from a call that ran out of time until the client answers again
        bool probing = false;   // a ping is out to see whether it answers again
        bool greeting = false;  // a ping is out to see whether a new client answers yet
        bool greeted = false;   // the new client has answered once
    };
    // A call that is waiting for its answer: what the client says meanwhile about the same object is
    // what the call did.
    struct Waiting {
        QString method;
        PurpleId object = 0;
    };
    struct Received {
        ClientRun run;
        PurpleId account;
        std::u16string sender;
        std::u16string message;
        PurpleId conversation;
        std::uint32_t flags;
    };

    Result<QVariant> call(const char* method, const QVariantList& arguments);
    std::string startUpPassed() const;
    Result<PurpleId> callId(const char* method, const QVariantList& arguments);
    Result<bool> callFlag(const char* method, const QVariantList& arguments);
    Result<std::u16string> callText(const char* method, const QVariantList& arguments);
    Result<std::vector<PurpleId>> callIds(const char* method, const QVariantList& arguments);
    // Waits for the call's answer, handling the program's events meanwhile; the answer, or nothing when
    // the wait ran out or the program is ending.
    std::optional<QDBusMessage> await(const QDBusMessage& request, std::chrono::milliseconds wait);
    QString askOwner();
    void ownerIs(const QString& owner);
    void probe();
    void greet();
    // Asks the client, without waiting, whether it answers at all.
    QDBusPendingCallWatcher* pingOwner();
    bool fromClient(const QDBusMessage& message) const;
    // Hands on what is queued, once no call waits.
    void deliverSoon();
    void deliver();
    // A change the client tells of is Quib's own while Quib's call for it waits, or just ran out of time.
    bool byQuib(const char* method, PurpleId object);

    QDBusConnection bus_;
    QDBusServiceWatcher* watcher_ = nullptr;
    std::chrono::milliseconds timeout_;
    std::optional<std::chrono::steady_clock::time_point> startUpEnds_;
    std::chrono::milliseconds startUpBound_{0};
    Owner owner_;
    int waits_ = 0;
    bool ending_ = false;
    bool busGone_ = false;
    std::vector<Waiting> waitingCalls_;
    std::vector<Waiting> lateCalls_;  // ran out of time: the client may still carry them out
    std::deque<std::function<void()>> first_;
    std::deque<Received> received_;
    bool deliverySoon_ = false;
    std::uint64_t callsMade_ = 0;
    PurpleListener* listener_ = nullptr;
};

// Whether the real client owns the service name on the session bus, asked with a bounded wait.
bool purpleClientOnBus(const QDBusConnection& bus, std::chrono::milliseconds timeout);

// The name a Quib holds on the session bus while it runs beside Pidgin/Finch there: one per messenger.
inline constexpr const char* kQuibBesidePurple = "org.example.quib.BesidePurple";
// Takes the name for this Quib; fails with "Quib is already running beside this messenger" when
// another Quib holds it.
Outcome claimBesidePurple(const QDBusConnection& bus, std::chrono::milliseconds timeout);

}  // namespace quib
