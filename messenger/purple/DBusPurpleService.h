// PurpleService over the session bus with Qt D-Bus: who the client is and
// whether it answers, the calls made of it and what it tells, each job in a
// file of its own (ClientIdentity, DBusCalls, ClientSignals, and the typed
// method list in DBusPurpleMethods.cpp), brought together here.
//
// Only the real client is the client (ClientIdentity): any other owner of the
// service name counts as no client at all, its signals are not heard and
// nothing is asked of it.
//
// Every call waits for its answer at most the call timeout (DBusCalls) and
// reports a failure as a value. The client's incoming messages are queued
// while a call waits and handed on one at a time once none does
// (ClientSignals).
//
// The owner is watched: when the client quits or is restarted, the run moves
// on, so that no id of the old run is used again, and calls fail at once
// while no client is there. After a call ran out of time, every call fails at
// once until a ping shows the client answers again.
#pragma once

#include <QDBusConnection>
#include <QDBusMessage>
#include <QObject>
#include <QString>
#include <QVariant>
#include <chrono>
#include <functional>
#include <optional>
#include <utility>
#include <vector>

#include "messenger/purple/ClientIdentity.h"
#include "messenger/purple/ClientSignals.h"
#include "messenger/purple/DBusCalls.h"
#include "messenger/purple/PurpleService.h"

class QDBusPendingCallWatcher;
class QDBusServiceWatcher;

namespace quib {

class DBusPurpleService final : public QObject, public PurpleService {
    Q_OBJECT

public:
    static constexpr const char* kServiceName = kClientServiceName;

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
    bool ending() const override { return calls_.ending(); }
    bool pastStartUp() const override {
        return startUpEnds_ && std::chrono::steady_clock::now() >= *startUpEnds_;
    }
    bool waiting() const override { return calls_.waiting(); }
    void later(std::function<void()> task) override;
    std::chrono::milliseconds callTimeout() const override { return timeout_; }
    void setCallTimeout(std::chrono::milliseconds timeout) override { timeout_ = timeout; }
    void setListener(PurpleListener* listener) override { listener_ = listener; }

    // Runs once each call is sent, before its wait: where a test has the answer come first.
    void beforeEachWait(std::function<void()> hook) { calls_.beforeEachWait(std::move(hook)); }
    // Every call to the client or the bus that waited for its answer, for counting what a message costs.
    std::uint64_t callsMade() const { return calls_.made(); }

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

    // The one way to call the client: refused at once where it cannot be reached, else waited for in
    // calls_; what the answer (or its lack) tells of the client changes the owner's state.
    Result<QVariant> call(const char* method, const QVariantList& arguments);
    std::string startUpPassed() const;
    Result<PurpleId> callId(const char* method, const QVariantList& arguments);
    Result<bool> callFlag(const char* method, const QVariantList& arguments);
    Result<std::u16string> callText(const char* method, const QVariantList& arguments);
    Result<std::vector<PurpleId>> callIds(const char* method, const QVariantList& arguments);
    QString askOwner();
    void ownerIs(const QString& owner);
    void probe();
    void greet();
    // Asks the client, without waiting, whether it answers at all.
    QDBusPendingCallWatcher* pingOwner();
    bool fromClient(const QDBusMessage& message) const;
    // Tells the listener, once no call waits, provided the client's run is still the one given.
    void tellLater(ClientRun run, void (PurpleListener::*told)());

    QDBusConnection bus_;
    QDBusServiceWatcher* watcher_ = nullptr;
    std::chrono::milliseconds timeout_;
    std::optional<std::chrono::steady_clock::time_point> startUpEnds_;
    std::chrono::milliseconds startUpBound_{0};
    Owner owner_;
    bool busGone_ = false;
    DBusCalls calls_;
    SignalDelivery delivery_;
    PurpleListener* listener_ = nullptr;
};

}  // namespace quib
