// The D-Bus side of the backend against a scripted stand-in for the client
// (fake_purple_service.py) on a private session bus: answers and their types,
// the call timeout as exact as it says, failing at once after a call ran out
// of time, coming back when the client answers again, which signals are
// passed on and when, only the real client taken for the client, the client
// going away and another one coming, the program's events handled while a
// call waits, start-up bounded as a whole, the user's changes told apart from
// Quib's own, the session bus going away, and one Quib per messenger.
//
// The stand-in runs as the real client would be: a program named finch (a
// copy of the interpreter under that name), since Quib takes nothing else for
// the client.
#include "messenger/purple/DBusPurpleService.h"
#include "messenger/purple/BesidePurpleClaim.h"
#include "messenger/purple/ClientIdentity.h"

#include <gtest/gtest.h>

#include <QCoreApplication>
#include <QDBusConnection>
#include <QDBusMessage>
#include <QDeadlineTimer>
#include <QElapsedTimer>
#include <QFile>
#include <QFileInfo>
#include <QMetaObject>
#include <QProcess>
#include <QTemporaryDir>
#include <QTimer>
#include <cstdio>
#include <cstdlib>
#include <functional>
#include <memory>
#include <string>

namespace quib {
namespace {

using namespace std::chrono_literals;

const char* const kFakeScript = QUIB_FAKE_PURPLE_SERVICE;
constexpr int kSkipped = 77;
// The interpreter, and a copy of it named as the client is.
const QString kPython = QStringLiteral("/usr/bin/python3");
QString finch;

struct Received {
    PurpleId account;
    std::u16string sender;
    std::u16string message;
    PurpleId conversation;
    std::uint32_t flags;
};

class Listener final : public PurpleListener {
public:
    void ReceivedImMsg(PurpleId account, const std::u16string& sender, const std::u16string& message,
                       PurpleId conversation, std::uint32_t flags) override {
        received.push_back({account, sender, message, conversation, flags});
        order.push_back("message");
        if (onMessage) onMessage();
    }
    void clientBack() override { ++backs; }
    void answeringAgain() override { ++answeringAgains; }
    void accountsChanged() override { ++accountChanges; }
    void rosterChanged() override { ++rosterChanges; }
    void aliasChangedElsewhere(PurpleId) override { ++aliasesElsewhere; }
    void statusChangedElsewhere() override { ++statusesElsewhere; }
    void busGone() override { ++busesGone; }
    std::vector<Received> received;
    std::vector<std::string> order;
    std::function<void()> onMessage;
    int backs = 0;
    int answeringAgains = 0;
    int accountChanges = 0;
    int rosterChanges = 0;
    int aliasesElsewhere = 0;
    int statusesElsewhere = 0;
    int busesGone = 0;
};

// Runs the event loop until the condition holds or the time is up.
bool eventually(const std::function<bool()>& condition, std::chrono::milliseconds within = 5000ms) {
    QDeadlineTimer deadline(within);
    while (!condition()) {
        if (deadline.hasExpired()) return false;
        QCoreApplication::processEvents(QEventLoop::AllEvents, 20);
    }
    return true;
}

class FakeClient {
public:
    explicit FakeClient(const QStringList& options = {}, const QString& program = finch) {
        process_.setProcessChannelMode(QProcess::ForwardedErrorChannel);
        process_.start(program, QStringList{QString::fromUtf8(kFakeScript)} + options);
        ready_ = process_.waitForReadyRead(10000) && process_.readLine().trimmed() == "ready";
    }
    ~FakeClient() { quit(); }
    FakeClient(const FakeClient&) = delete;
    FakeClient& operator=(const FakeClient&) = delete;

    bool ready() const { return ready_; }

    QDBusMessage control(const char* method, const QVariantList& arguments = {}) {
        QDBusMessage request = QDBusMessage::createMethodCall(
            QString::fromLatin1(DBusPurpleService::kServiceName), QStringLiteral("/im/pidgin/purple/PurpleObject"),
            QStringLiteral("test.quib.FakePurpleControl"), QString::fromLatin1(method));
        request.setArguments(arguments);
        return QDBusConnection::sessionBus().call(request, QDBus::Block, 10000);
    }
    int answered() { return control("Answered").arguments().value(0).toInt(); }
    QStringList calls() { return control("Calls").arguments().value(0).toStringList(); }
    // Ends a hang started by HangOnNextCall.
    void resume() {
        process_.write("\n");
        process_.waitForBytesWritten(10000);
    }

    // Ends the client as a crash does, without a word on the bus.
    void kill() {
        process_.kill();
        process_.waitForFinished(5000);
    }

    void quit() {
        if (process_.state() == QProcess::NotRunning) return;
        (void)control("Quit");
        if (!process_.waitForFinished(5000)) {
            process_.kill();
            process_.waitForFinished(5000);
        }
    }

private:
    QProcess process_;
    bool ready_ = false;
};

class DBusPurpleServiceTest : public ::testing::Test {
protected:
    void SetUp() override {
        fake_ = std::make_unique<FakeClient>();
        ASSERT_TRUE(fake_->ready()) << "the stand-in for the client did not start";
        service_ = std::make_unique<DBusPurpleService>(300ms);
        service_->setListener(&listener_);
    }
    void TearDown() override {
        if (service_) service_->setListener(nullptr);
        service_.reset();
        fake_.reset();
    }

    std::unique_ptr<FakeClient> fake_;
    std::unique_ptr<DBusPurpleService> service_;
    Listener listener_;
};

TEST_F(DBusPurpleServiceTest, CallsGiveTheClientsAnswersAsValues) {
    ASSERT_TRUE(service_->clientPresent());
    const auto accounts = service_->PurpleAccountsGetAllActive();
    ASSERT_TRUE(accounts.ok()) << accounts.error();
    EXPECT_EQ(accounts.value(), (std::vector<PurpleId>{3, 4}));
    EXPECT_EQ(service_->PurpleAccountGetNameForDisplay(3).value(), u"Me \u263a");
    EXPECT_TRUE(service_->PurpleAccountIsConnected(3).value());
    EXPECT_FALSE(service_->PurpleAccountIsConnected(4).value());
    EXPECT_TRUE(service_->PurpleAccountSetAlias(3, u"Me [Quib Loaded]").ok());

    const Outcome refused = service_->PurpleAccountSetAlias(8, u"x");
    ASSERT_FALSE(refused.ok());
    EXPECT_NE(refused.error().find("not found"), std::string::npos) << refused.error();
    const auto mistyped = service_->PurpleBuddyGetLocalBuddyAlias(5);
    ASSERT_FALSE(mistyped.ok());
    EXPECT_NE(mistyped.error().find("unexpected form"), std::string::npos) << mistyped.error();
    const auto unknown = service_->PurpleConnectionGetDisplayName(7);
    EXPECT_FALSE(unknown.ok()) << "a call the client does not have";
    EXPECT_TRUE(service_->answering()) << "a refusal is an answer";
}

TEST_F(DBusPurpleServiceTest, OnlyTheOwnersMessagesWithTheRealSignatureArePassedOn) {
    (void)fake_->control("Emit", {QStringLiteral("as-introspected")});
    (void)fake_->control("Emit", {QStringLiteral("stranger")});
    (void)fake_->control("Emit", {QStringLiteral("real")});
    ASSERT_TRUE(eventually([&] { return !listener_.received.empty(); }));
    // One more round trip, so anything sent before the real one has been seen too.
    (void)fake_->answered();
    QCoreApplication::processEvents();
    ASSERT_EQ(listener_.received.size(), 1u);
    const Received& got = listener_.received[0];
    EXPECT_EQ(got.account, 3);
    EXPECT_EQ(got.sender, u"ann@localhost/script");
    EXPECT_EQ(got.message, u"a &lt; b");
    EXPECT_EQ(got.conversation, 0);
}

TEST_F(DBusPurpleServiceTest, SignalsFromAnyoneButTheOwnerCostNoCall) {
    const std::uint64_t before = service_->callsMade();
    constexpr int kStrangers = 50;
    for (int i = 0; i < kStrangers; ++i) (void)fake_->control("Emit", {QStringLiteral("stranger")});
    (void)fake_->control("Emit", {QStringLiteral("real")});
    ASSERT_TRUE(eventually([&] { return !listener_.received.empty(); }));
    EXPECT_EQ(listener_.received.size(), 1u);
    EXPECT_EQ(service_->callsMade(), before) << "a signal from a stranger made Quib wait for an answer";
}

TEST_F(DBusPurpleServiceTest, AfterOneCallRunsOutOfTimeTheOthersFailAtOnceUntilTheClientAnswers) {
    (void)fake_->control("HangOnNextCall");
    const auto late = service_->PurpleAccountsGetAllActive();
    ASSERT_FALSE(late.ok());
    EXPECT_NE(late.error().find("did not answer PurpleAccountsGetAllActive within 300 ms"), std::string::npos)
        << late.error();
    EXPECT_FALSE(service_->answering());
    const auto meanwhile = service_->PurpleAccountGetNameForDisplay(3);
    ASSERT_FALSE(meanwhile.ok());
    EXPECT_NE(meanwhile.error().find("not answering"), std::string::npos) << meanwhile.error();

    fake_->resume();
    ASSERT_TRUE(eventually([&] { return service_->answering(); })) << "the client answers again after its pause";
    EXPECT_TRUE(eventually([&] { return listener_.answeringAgains == 1; })) << "the listener hears of it";
    EXPECT_TRUE(service_->PurpleAccountGetNameForDisplay(3).ok());
    // The call that ran out of time reached the client late; the one made meanwhile never went.
    EXPECT_EQ(fake_->answered(), 2);
}

TEST_F(DBusPurpleServiceTest, ACallIsGivenUpNoEarlierThanItsTimeoutAndAnAnswerBeforeItCounts) {
    // The stand-in answers every call only after ten seconds, and goes on meanwhile: each call runs out.
    (void)fake_->control("SetDelay", {10000});
    for (int i = 0; i < 5; ++i) {
        ASSERT_TRUE(eventually([&] { return service_->answering(); }));
        QElapsedTimer took;
        took.start();
        const auto late = service_->PurpleGetIms();
        const qint64 elapsed = took.elapsed();
        ASSERT_FALSE(late.ok());
        EXPECT_GE(elapsed, 300) << "given up after " << elapsed << " ms of a 300 ms timeout";
    }
    // An answer that comes well inside the timeout is an answer.
    (void)fake_->control("SetDelay", {100});
    service_->setCallTimeout(1500ms);
    ASSERT_TRUE(eventually([&] { return service_->answering(); }));
    EXPECT_TRUE(service_->PurpleGetIms().ok());
}

TEST_F(DBusPurpleServiceTest, WhileACallWaitsTheProgramsEventsAreHandledAndMessagesWait) {
    (void)fake_->control("SetDelay", {2000});
    service_->setCallTimeout(10000ms);
    bool handledMeanwhile = false;
    // Another event of the program's (its input, say), and three messages, while the call waits.
    QTimer::singleShot(50ms, [&] {
        handledMeanwhile = true;
        (void)fake_->control("Receive", {QStringLiteral("ann@localhost/script"), QStringLiteral("hi"), 2u, 3});
    });
    const auto ims = service_->PurpleGetIms();
    ASSERT_TRUE(ims.ok()) << ims.error();
    EXPECT_TRUE(handledMeanwhile);
    EXPECT_TRUE(listener_.received.empty()) << "nothing is handed on inside a call";
    // What is left for later goes ahead of the waiting messages; between two messages the loop turns.
    service_->later([&] { listener_.order.push_back("task"); });
    listener_.onMessage = [&] {
        if (listener_.order.size() == 2)
            QMetaObject::invokeMethod(qApp, [&] { listener_.order.push_back("turn"); }, Qt::QueuedConnection);
    };
    ASSERT_TRUE(eventually([&] { return listener_.received.size() == 3; }));
    ASSERT_TRUE(eventually([&] { return listener_.order.size() == 5; }));
    EXPECT_EQ(listener_.order, (std::vector<std::string>{"task", "message", "turn", "message", "message"}));
}

TEST_F(DBusPurpleServiceTest, StartUpAsAWholeIsBoundedAndSaysSo) {
    (void)fake_->control("SetDelay", {300});
    service_->setCallTimeout(2000ms);
    QElapsedTimer took;
    took.start();
    service_->boundStartUp(1500ms);
    int answered = 0;
    Result<std::vector<PurpleId>> last = Result<std::vector<PurpleId>>::failure("not asked");
    for (int i = 0; i < 20; ++i) {
        last = service_->PurpleGetIms();
        if (!last) break;
        ++answered;
    }
    const qint64 elapsed = took.elapsed();
    ASSERT_FALSE(last.ok());
    EXPECT_NE(last.error().find("start-up has taken longer than 1500 ms"), std::string::npos) << last.error();
    EXPECT_GE(answered, 1);
    EXPECT_GE(elapsed, 1500) << "the bound ran out early";
    // Once the event loop has run, start-up is over and calls wait as long as they may again.
    ASSERT_TRUE(eventually([&] { return service_->answering(); }));
    QCoreApplication::processEvents();
    const auto after = service_->PurpleGetIms();
    EXPECT_TRUE(after.ok()) << after.error();
}

TEST_F(DBusPurpleServiceTest, TheUsersChangesAreToldApartFromQuibsOwn) {
    // Quib's own changes: the client tells of them before it answers the call that made them.
    ASSERT_TRUE(service_->PurpleAccountSetAlias(3, u"Me [Quib Loaded]").ok());
    const auto saved = service_->PurpleSavedstatusNew(u"", 5);
    ASSERT_TRUE(saved.ok());
    ASSERT_TRUE(service_->PurpleSavedstatusActivate(saved.value()).ok());
    (void)fake_->control("UserSetsAlias", {QStringLiteral("Me At Work")});
    ASSERT_TRUE(eventually([&] { return listener_.aliasesElsewhere == 1; }));
    (void)fake_->answered();
    QCoreApplication::processEvents();
    EXPECT_EQ(listener_.aliasesElsewhere, 1);
    EXPECT_EQ(listener_.statusesElsewhere, 0);

    // A client setting itself up after a restart changes things of its own before it first answers.
    fake_.reset();
    ASSERT_TRUE(eventually([&] { return !service_->clientPresent(); }));
    fake_ = std::make_unique<FakeClient>(QStringList{QStringLiteral("--changes-at-start")});
    ASSERT_TRUE(fake_->ready());
    ASSERT_TRUE(eventually([&] { return listener_.backs == 1; }));
    EXPECT_EQ(listener_.aliasesElsewhere, 1);
    EXPECT_EQ(listener_.statusesElsewhere, 0);

    (void)fake_->control("Emit", {QStringLiteral("account-added")});
    EXPECT_TRUE(eventually([&] { return listener_.accountChanges == 1; }));
}

// The answer may be in before the wait for it begins (a busy machine runs
// the call's sender late): what the client told before answering is Quib's
// own all the same.
TEST_F(DBusPurpleServiceTest, QuibsOwnChangesAreQuibsAlsoWhenTheAnswerCameBeforeTheWait) {
    // A round trip on the same connection, after the call: its answer is in once this returns.
    service_->beforeEachWait([&] { (void)fake_->answered(); });
    ASSERT_TRUE(service_->PurpleAccountSetAlias(3, u"Me [Quib Loaded]").ok());
    const auto saved = service_->PurpleSavedstatusNew(u"", 5);
    ASSERT_TRUE(saved.ok());
    ASSERT_TRUE(service_->PurpleSavedstatusActivate(saved.value()).ok());
    service_->beforeEachWait({});
    (void)fake_->answered();
    QCoreApplication::processEvents();
    EXPECT_EQ(listener_.aliasesElsewhere, 0);
    EXPECT_EQ(listener_.statusesElsewhere, 0);
    // The user's own, later, is still the user's, also after a change of Quib's the client had no word
    // for (the alias it already had).
    ASSERT_TRUE(service_->PurpleAccountSetAlias(3, u"Me [Quib Loaded]").ok());
    (void)fake_->control("UserSetsAlias", {QStringLiteral("Me At Work")});
    EXPECT_TRUE(eventually([&] { return listener_.aliasesElsewhere == 1; }));
}

TEST_F(DBusPurpleServiceTest, ARosterChangeIsToldFromTheClientAlone) {
    (void)fake_->control("Emit", {QStringLiteral("stranger-renames")});
    (void)fake_->control("Emit", {QStringLiteral("buddy-renamed")});
    ASSERT_TRUE(eventually([&] { return listener_.rosterChanges >= 1; }));
    // One more round trip, so anything sent before the client's word has been seen too.
    (void)fake_->answered();
    QCoreApplication::processEvents();
    EXPECT_EQ(listener_.rosterChanges, 1);
}

TEST_F(DBusPurpleServiceTest, AClientThatDiesWithACallUnansweredIsGoneNotSlow) {
    (void)fake_->control("SetDelay", {5000});
    service_->setCallTimeout(10000ms);
    QTimer::singleShot(50ms, [&] { fake_->kill(); });
    const auto cut = service_->PurpleGetIms();
    ASSERT_FALSE(cut.ok());
    EXPECT_NE(cut.error().find("not running"), std::string::npos) << cut.error();
    EXPECT_TRUE(service_->answering()) << "no client is not a client that does not answer";
    EXPECT_FALSE(service_->clientPresent());
}

TEST_F(DBusPurpleServiceTest, WhenTheClientGoesAndAnotherComesTheRunMovesOn) {
    const ClientRun first = service_->run();
    fake_->quit();
    ASSERT_TRUE(eventually([&] { return !service_->clientPresent(); }));
    EXPECT_NE(service_->run(), first);
    const auto gone = service_->PurpleAccountsGetAllActive();
    ASSERT_FALSE(gone.ok());
    EXPECT_NE(gone.error().find("not running"), std::string::npos) << gone.error();

    const ClientRun absent = service_->run();
    fake_ = std::make_unique<FakeClient>();
    ASSERT_TRUE(fake_->ready());
    ASSERT_TRUE(eventually([&] { return service_->clientPresent(); }));
    EXPECT_NE(service_->run(), absent);
    EXPECT_TRUE(service_->PurpleAccountsGetAllActive().ok());
    (void)fake_->control("Emit", {QStringLiteral("real")});
    EXPECT_TRUE(eventually([&] { return listener_.received.size() == 1; })) << "signals of the new client arrive";
    EXPECT_TRUE(eventually([&] { return listener_.backs == 1; })) << "the listener hears that a client is back";
    QCoreApplication::processEvents();
    EXPECT_EQ(listener_.backs, 1) << "once per client";
}

TEST_F(DBusPurpleServiceTest, OnlyTheRealClientIsTheClient) {
    // Another process of the user's waits for the client's name, and gets it when the client quits.
    FakeClient impostor({QStringLiteral("--queued")}, kPython);
    ASSERT_TRUE(impostor.ready());
    const ClientRun withClient = service_->run();
    fake_->quit();
    ASSERT_TRUE(eventually([&] { return service_->run() != withClient; }));
    EXPECT_FALSE(service_->clientPresent());
    EXPECT_FALSE(service_->present());
    const auto asked = service_->PurpleAccountsGetAllActive();
    ASSERT_FALSE(asked.ok());
    EXPECT_NE(asked.error().find("not running"), std::string::npos) << asked.error();
    (void)impostor.control("Emit", {QStringLiteral("real")});
    (void)impostor.answered();
    QCoreApplication::processEvents();
    EXPECT_TRUE(listener_.received.empty()) << "what the impostor says is not heard";
    EXPECT_EQ(impostor.calls().filter(QStringLiteral("Purple")).size(), 0) << "nothing is asked of it";
    EXPECT_FALSE(purpleClientOnBus(QDBusConnection::sessionBus(), 1000ms));
}

TEST_F(DBusPurpleServiceTest, TheEventLoopToldToEndEndsEveryWait) {
    (void)fake_->control("SetDelay", {3000});
    service_->setCallTimeout(10000ms);
    QTimer::singleShot(50ms, [] { QCoreApplication::exit(0); });
    const auto cut = service_->PurpleGetIms();
    ASSERT_FALSE(cut.ok());
    EXPECT_NE(cut.error().find("Quib is ending"), std::string::npos) << cut.error();
    EXPECT_TRUE(service_->ending());
    const std::uint64_t calls = service_->callsMade();
    EXPECT_FALSE(service_->PurpleGetIms().ok());
    EXPECT_EQ(service_->callsMade(), calls) << "nothing more is asked";
}

TEST(PurpleClientOnBus, TellsWhetherTheClientIsThere) {
    const QDBusConnection bus = QDBusConnection::sessionBus();
    EXPECT_FALSE(purpleClientOnBus(bus, 1000ms));
    {
        FakeClient fake;
        ASSERT_TRUE(fake.ready());
        EXPECT_TRUE(purpleClientOnBus(bus, 1000ms));
    }
    EXPECT_TRUE(eventually([&] { return !purpleClientOnBus(bus, 1000ms); }));
    {
        FakeClient other({}, kPython);
        ASSERT_TRUE(other.ready());
        EXPECT_FALSE(purpleClientOnBus(bus, 1000ms)) << "a program of another name holding the service";
    }
}

TEST(ClaimBesidePurple, OneQuibPerMessenger) {
    // Two Quibs' connections to the same bus.
    QDBusConnection second = QDBusConnection::connectToBus(QDBusConnection::SessionBus, QStringLiteral("second"));
    {
        QDBusConnection first = QDBusConnection::connectToBus(QDBusConnection::SessionBus, QStringLiteral("first"));
        ASSERT_TRUE(claimBesidePurple(first, 1000ms).ok());
        EXPECT_TRUE(claimBesidePurple(first, 1000ms).ok()) << "claimed again by the same Quib";
        const Outcome refused = claimBesidePurple(second, 1000ms);
        ASSERT_FALSE(refused.ok());
        EXPECT_EQ(refused.error(), "Quib is already running beside this messenger");
    }
    QDBusConnection::disconnectFromBus(QStringLiteral("first"));
    EXPECT_TRUE(eventually([&] { return claimBesidePurple(second, 1000ms).ok(); })) << "once the first has ended";
    second = QDBusConnection(QString());
    QDBusConnection::disconnectFromBus(QStringLiteral("second"));
}

TEST(SessionBusGone, IsHeardAndEndsEveryCall) {
    // A bus of this test's own, to take away.
    QTemporaryDir folder;
    ASSERT_TRUE(folder.isValid());
    const QString address = QStringLiteral("unix:path=") + folder.filePath(QStringLiteral("bus"));
    QProcess daemon;
    daemon.setProcessChannelMode(QProcess::ForwardedErrorChannel);
    daemon.start(QStringLiteral("dbus-daemon"),
                 {QStringLiteral("--session"), QStringLiteral("--nofork"), QStringLiteral("--address=") + address,
                  QStringLiteral("--print-address")});
    ASSERT_TRUE(daemon.waitForReadyRead(10000)) << "dbus-daemon did not start";
    {
        QDBusConnection bus = QDBusConnection::connectToBus(address, QStringLiteral("private"));
        ASSERT_TRUE(bus.isConnected());
        DBusPurpleService service(300ms, bus);
        Listener listener;
        service.setListener(&listener);
        daemon.kill();
        daemon.waitForFinished(5000);
        ASSERT_TRUE(eventually([&] { return listener.busesGone == 1; }));
        const auto after = service.PurpleAccountsGetAllActive();
        ASSERT_FALSE(after.ok());
        EXPECT_NE(after.error().find("session bus has gone away"), std::string::npos) << after.error();
        EXPECT_FALSE(service.busConnected());
        service.setListener(nullptr);
    }
    QDBusConnection::disconnectFromBus(QStringLiteral("private"));
}

}  // namespace
}  // namespace quib

int main(int argc, char** argv) {
    QCoreApplication app(argc, argv);
    ::testing::InitGoogleTest(&argc, argv);
    const char* bus = std::getenv("DBUS_SESSION_BUS_ADDRESS");
    if (bus == nullptr || *bus == '\0') {
        std::fprintf(stderr, "skipped: needs a private session bus (run under dbus-run-session)\n");
        return quib::kSkipped;
    }
    if (QProcess::execute(quib::kPython, {QStringLiteral("-c"), QStringLiteral("import dbus, gi")}) != 0) {
        std::fprintf(stderr, "skipped: python3-dbus or python3-gi is not installed\n");
        return quib::kSkipped;
    }
    // The interpreter under the client's name: a copy, since the system names a process by its file.
    QTemporaryDir programs;
    if (!programs.isValid()) return 1;
    quib::finch = programs.filePath(QStringLiteral("finch"));
    if (!QFile::copy(QFileInfo(quib::kPython).canonicalFilePath(), quib::finch) ||
        !QFile::setPermissions(quib::finch, QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner)) {
        std::fprintf(stderr, "could not copy the interpreter\n");
        return 1;
    }
    return RUN_ALL_TESTS();
}
