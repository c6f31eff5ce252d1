// The D-Bus side of the backend against a scripted stand-in for the client
// (fake_purple_service.py) on a private session bus: answers and their types,
// the call timeout, failing at once after a call ran out of time, coming back
// when the client answers again, which signals are passed on, and the client
// going away and another one coming.
#include "messenger/purple/DBusPurpleService.h"

#include <gtest/gtest.h>

#include <QCoreApplication>
#include <QDBusConnection>
#include <QDBusMessage>
#include <QDeadlineTimer>
#include <QProcess>
#include <cstdio>
#include <cstdlib>
#include <functional>
#include <memory>

namespace quib {
namespace {

using namespace std::chrono_literals;

const char* const kFakeScript = QUIB_FAKE_PURPLE_SERVICE;
constexpr int kSkipped = 77;

struct Received {
    PurpleId account;
    std::u16string sender;
    std::u16string message;
    PurpleId conversation;
};

class Listener final : public PurpleListener {
public:
    void ReceivedImMsg(PurpleId account, const std::u16string& sender, const std::u16string& message,
                       PurpleId conversation, std::uint32_t) override {
        received.push_back({account, sender, message, conversation});
    }
    void clientBack() override { ++backs; }
    std::vector<Received> received;
    int backs = 0;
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
    FakeClient() {
        process_.setProcessChannelMode(QProcess::ForwardedErrorChannel);
        process_.start(QStringLiteral("/usr/bin/python3"), {QString::fromUtf8(kFakeScript)});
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
    // Ends a hang started by HangOnNextCall.
    void resume() {
        process_.write("\n");
        process_.waitForBytesWritten(10000);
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
    const auto mistyped = service_->PurpleBuddyGetAlias(5);
    ASSERT_FALSE(mistyped.ok());
    EXPECT_NE(mistyped.error().find("unexpected form"), std::string::npos) << mistyped.error();
    const auto unknown = service_->PurpleGetIms();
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
    EXPECT_TRUE(service_->PurpleAccountGetNameForDisplay(3).ok());
    // The call that ran out of time reached the client late; the one made meanwhile never went.
    EXPECT_EQ(fake_->answered(), 2);
}

TEST_F(DBusPurpleServiceTest, WhenTheClientGoesAndAnotherComesTheRunMovesOn) {
    const std::uint64_t first = service_->run();
    fake_->quit();
    ASSERT_TRUE(eventually([&] { return !service_->clientPresent(); }));
    EXPECT_GT(service_->run(), first);
    const auto gone = service_->PurpleAccountsGetAllActive();
    ASSERT_FALSE(gone.ok());
    EXPECT_NE(gone.error().find("not running"), std::string::npos) << gone.error();

    const std::uint64_t absent = service_->run();
    fake_ = std::make_unique<FakeClient>();
    ASSERT_TRUE(fake_->ready());
    ASSERT_TRUE(eventually([&] { return service_->clientPresent(); }));
    EXPECT_GT(service_->run(), absent);
    EXPECT_TRUE(service_->PurpleAccountsGetAllActive().ok());
    (void)fake_->control("Emit", {QStringLiteral("real")});
    EXPECT_TRUE(eventually([&] { return listener_.received.size() == 1; })) << "signals of the new client arrive";
    EXPECT_TRUE(eventually([&] { return listener_.backs == 1; })) << "the listener hears that a client is back";
    QCoreApplication::processEvents();
    EXPECT_EQ(listener_.backs, 1) << "once per client";
}

TEST(PurpleOwnerOnBus, TellsWhetherAClientIsThere) {
    const QDBusConnection bus = QDBusConnection::sessionBus();
    EXPECT_FALSE(purpleOwnerOnBus(bus, 1000ms));
    {
        FakeClient fake;
        ASSERT_TRUE(fake.ready());
        EXPECT_TRUE(purpleOwnerOnBus(bus, 1000ms));
    }
    EXPECT_TRUE(eventually([&] { return !purpleOwnerOnBus(bus, 1000ms); }));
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
    if (QProcess::execute(QStringLiteral("/usr/bin/python3"),
                          {QStringLiteral("-c"), QStringLiteral("import dbus, gi")}) != 0) {
        std::fprintf(stderr, "skipped: python3-dbus or python3-gi is not installed\n");
        return quib::kSkipped;
    }
    return RUN_ALL_TESTS();
}
