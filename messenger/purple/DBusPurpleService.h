// PurpleService over the session bus with Qt D-Bus. Every call waits at most
// the call timeout and reports a failure as a value. The service's owner is
// watched: when the client quits or is restarted, the run count moves on so
// that no id of the old run is used again, and calls fail at once while no
// client is there. Signals are matched without a sender, so a restarted
// client's messages arrive without subscribing again; only those of the
// current owner are passed on, the owner being followed through the bus's
// owner-change signal, so a signal from anyone else costs no call.
#pragma once

#include <QDBusConnection>
#include <QDBusMessage>
#include <QObject>
#include <QString>
#include <QVariant>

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

    bool busConnected() const { return bus_.isConnected(); }
    // Whether a client owns the service name now.
    bool clientPresent() const { return !owner_.isEmpty(); }

    std::uint64_t run() const override { return run_; }
    bool answering() const override { return !stalled_; }
    std::chrono::milliseconds callTimeout() const override { return timeout_; }
    void setCallTimeout(std::chrono::milliseconds timeout) override { timeout_ = timeout; }
    void setListener(PurpleListener* listener) override { listener_ = listener; }

    // Every call to the client or the bus that waited for its answer, for counting what a message costs.
    std::uint64_t callsMade() const { return callsMade_; }

    Result<std::vector<PurpleId>> PurpleAccountsGetAllActive() override;
    Result<PurpleId> PurpleAccountsFind(const std::u16string& name, const std::u16string& protocol) override;
    Result<bool> PurpleAccountIsConnected(PurpleId account) override;
    Result<std::u16string> PurpleAccountGetUsername(PurpleId account) override;
    Result<std::u16string> PurpleAccountGetProtocolId(PurpleId account) override;
    Result<std::u16string> PurpleAccountGetAlias(PurpleId account) override;
    Result<std::u16string> PurpleAccountGetNameForDisplay(PurpleId account) override;
    Outcome PurpleAccountSetAlias(PurpleId account, const std::u16string& alias) override;
    Result<PurpleId> PurplePrimitiveGetTypeFromId(const std::u16string& id) override;
    Result<PurpleId> PurpleSavedstatusNew(const std::u16string& title, PurpleId type) override;
    Outcome PurpleSavedstatusActivate(PurpleId savedStatus) override;
    Result<PurpleId> PurpleSavedstatusGetCurrent() override;
    Result<PurpleId> PurpleSavedstatusGetType(PurpleId savedStatus) override;
    Result<std::u16string> PurpleMarkupStripHtml(const std::u16string& html) override;
    Result<std::vector<PurpleId>> PurpleGetIms() override;
    Result<std::u16string> PurpleConversationGetTitle(PurpleId conversation) override;
    Result<PurpleId> PurpleConversationGetAccount(PurpleId conversation) override;
    Result<PurpleId> PurpleFindConversationWithAccount(PurpleId type, const std::u16string& name,
                                                       PurpleId account) override;
    Result<PurpleId> PurpleConversationNew(PurpleId type, PurpleId account, const std::u16string& name) override;
    Result<PurpleId> PurpleConvIm(PurpleId conversation) override;
    Outcome PurpleConvImSend(PurpleId im, const std::u16string& html) override;
    Result<PurpleId> PurpleFindBuddy(PurpleId account, const std::u16string& name) override;
    Result<std::u16string> PurpleBuddyGetAlias(PurpleId buddy) override;

private Q_SLOTS:
    void onOwnerChanged(const QString& name, const QString& oldOwner, const QString& newOwner);
    void onReceivedImMsg(const QDBusMessage& message);

private:
    Result<QVariant> call(const char* method, const QVariantList& arguments);
    Result<PurpleId> callId(const char* method, const QVariantList& arguments);
    Result<std::u16string> callText(const char* method, const QVariantList& arguments);
    Result<std::vector<PurpleId>> callIds(const char* method, const QVariantList& arguments);
    QString askOwner();
    void ownerIs(const QString& owner);
    void probe();
    void greet();
    // Asks the client, without waiting, whether it answers at all.
    QDBusPendingCallWatcher* pingOwner();

    QDBusConnection bus_;
    QDBusServiceWatcher* watcher_ = nullptr;
    std::chrono::milliseconds timeout_;
    QString owner_;
    std::uint64_t run_ = 1;
    bool stalled_ = false;
    bool probing_ = false;
    bool greeting_ = false;
    std::uint64_t callsMade_ = 0;
    PurpleListener* listener_ = nullptr;
};

// Whether a client owns the service name on the session bus, asked with a bounded wait.
bool purpleOwnerOnBus(const QDBusConnection& bus, std::chrono::milliseconds timeout);

}  // namespace quib
