#include "messenger/purple/PurpleClient.h"

#include <gtest/gtest.h>

#include <functional>
#include <optional>

#include "tests/fakes/FakePurpleService.h"

namespace quib {
namespace {

using fakes::FakePurpleService;

constexpr PurpleId kAccount = 11;
constexpr PurpleId kConversation = 40;
const std::u16string kSender = u"ann@localhost/script";

// Keeps what the event brought and runs a step inside it, as the dispatcher does.
class Recorder final : public TextReceivedHandler {
public:
    Outcome MSN_OnTextReceived(std::shared_ptr<ImSession> pIMSession, std::shared_ptr<MessengerUser> pSourceUser,
                               const std::u16string& bstrMsgHeader, const std::u16string* bstrMsgText,
                               bool*) override {
        ++events;
        header = bstrMsgHeader;
        text = bstrMsgText == nullptr ? std::nullopt : std::optional<std::u16string>(*bstrMsgText);
        session = std::move(pIMSession);
        user = std::move(pSourceUser);
        if (during) during(*this);
        return Outcome::success();
    }
    int events = 0;
    std::u16string header;
    std::optional<std::u16string> text;
    std::shared_ptr<ImSession> session;
    std::shared_ptr<MessengerUser> user;
    std::function<void(Recorder&)> during;
};

class PurpleClientTest : public ::testing::Test {
protected:
    PurpleClientTest() {
        fake->accounts = {{10, u"old@localhost/finch", u"", false}, {kAccount, u"me@localhost/finch", u"Me"},
                          {12, u"other@localhost/finch", u"Other"}};
        fake->conversations = {{kConversation, kAccount, u"ann@localhost", u"Ann"}};
        fake->buddies = {{70, kAccount, u"ann@localhost", u"Ann"}, {71, kAccount, u"bob@localhost", u""}};
    }

    std::shared_ptr<PurpleClient> attach() {
        auto client = PurpleClient::attach(fake);
        EXPECT_TRUE(client.ok()) << client.error();
        return client ? client.value() : nullptr;
    }

    // Delivers a message and hands back what the handler saw.
    Recorder& receive(PurpleClient& client, const std::u16string& html, PurpleId conversation = kConversation,
                      const std::u16string& sender = kSender) {
        client.subscribe(&recorder);
        fake->receive(kAccount, sender, html, conversation);
        return recorder;
    }

    std::shared_ptr<FakePurpleService> fake = std::make_shared<FakePurpleService>();
    Recorder recorder;
};

TEST_F(PurpleClientTest, AttachesToTheFirstSignedInAccount) {
    auto client = attach();
    ASSERT_TRUE(client);
    const auto nickname = client->localNickname();
    ASSERT_TRUE(nickname.ok());
    EXPECT_EQ(nickname.value(), u"Me");
    ASSERT_TRUE(client->setNickname(u"Me [Quib Loaded]").ok());
    EXPECT_EQ(fake->accounts[1].alias, u"Me [Quib Loaded]");
    EXPECT_EQ(fake->accounts[2].alias, u"Other");
}

TEST_F(PurpleClientTest, TheNicknameIsTheAccountNameWhereNoAliasIsSet) {
    fake->accounts[1].alias.clear();
    auto client = attach();
    ASSERT_TRUE(client);
    EXPECT_EQ(client->localNickname().value(), u"me@localhost/finch");
}

TEST_F(PurpleClientTest, AttachingFailsWithAReason) {
    fake->accounts[1].connected = fake->accounts[2].connected = false;
    auto none = PurpleClient::attach(fake);
    ASSERT_FALSE(none.ok());
    EXPECT_NE(none.error().find("no account signed in"), std::string::npos) << none.error();

    fake->failing = {"PurpleAccountsGetAllActive"};
    auto unanswered = PurpleClient::attach(fake);
    ASSERT_FALSE(unanswered.ok());
    EXPECT_NE(unanswered.error().find("PurpleAccountsGetAllActive"), std::string::npos) << unanswered.error();
}

TEST_F(PurpleClientTest, StatusCodesBecomeTheClientsSavedStatuses) {
    auto client = attach();
    ASSERT_TRUE(client);
    ASSERT_TRUE(client->setStatus(StatusCode::Away).ok());
    ASSERT_TRUE(client->setStatus(StatusCode::Online).ok());
    EXPECT_EQ(fake->activatedTypes, (std::vector<PurpleId>{5, 2}));
    // Untitled, so the client makes its transient status rather than a named one.
    for (const auto& [title, type] : fake->savedStatuses) EXPECT_EQ(title, u"");
}

TEST_F(PurpleClientTest, AStatusStepThatFailsActivatesNothing) {
    for (const char* step : {"PurplePrimitiveGetTypeFromId", "PurpleSavedstatusNew", "PurpleSavedstatusActivate"}) {
        FakePurpleService& f = *fake;
        f.activatedTypes.clear();
        f.failing = {step};
        auto client = attach();
        ASSERT_TRUE(client);
        EXPECT_FALSE(client->setStatus(StatusCode::Away).ok()) << step;
        EXPECT_TRUE(f.activatedTypes.empty()) << step;
    }
    fake->failing.clear();
    fake->primitives.erase(u"away");
    auto client = attach();
    ASSERT_TRUE(client);
    EXPECT_FALSE(client->setStatus(StatusCode::Away).ok()) << "a client without an away status";
}

TEST_F(PurpleClientTest, TheHandlerGetsThePlainTextTheContactTyped) {
    fake->stripped[u"<html><body><p><strong>hi</strong></p></body></html>"] = u"hi";
    fake->stripped[u"a &lt; b"] = u"a < b";
    auto client = attach();
    ASSERT_TRUE(client);
    for (const auto& [html, plain] : fake->stripped) {
        Recorder& got = receive(*client, html);
        ASSERT_TRUE(got.text.has_value());
        EXPECT_EQ(*got.text, plain);
        EXPECT_EQ(got.header, u"");
    }
    EXPECT_EQ(recorder.events, 2);
}

TEST_F(PurpleClientTest, AnEmptyMessageIsNeverSentToTheClientToStrip) {
    auto client = attach();
    ASSERT_TRUE(client);
    Recorder& got = receive(*client, u"");
    EXPECT_EQ(got.events, 1);
    EXPECT_EQ(got.text, std::u16string());
    EXPECT_EQ(fake->callsOf("PurpleMarkupStripHtml"), 0);
}

TEST_F(PurpleClientTest, AMessageWhoseTextCannotBeReadRaisesNoEvent) {
    auto client = attach();
    ASSERT_TRUE(client);
    fake->failing = {"PurpleMarkupStripHtml"};
    EXPECT_EQ(receive(*client, u"hi").events, 0);
}

TEST_F(PurpleClientTest, TheUsersOwnEchoedMessagesAreNotAnswered) {
    struct Case {
        const char* behaviour;
        std::uint32_t flags;
        bool answered;
    };
    const Case cases[] = {
        // The client's own numbers, written out, so a wrong constant shows.
        {"sent by the user", 0x1, false},
        {"sent from the user's other device", 0x10000, false},
        {"received, and sent from the user's other device", 0x2 | 0x10000, false},
        {"a contact's message", 0x2, true},
        {"a contact's auto-reply is still text", 0x2 | 0x8, true},
    };
    auto client = attach();
    ASSERT_TRUE(client);
    client->subscribe(&recorder);
    for (const Case& c : cases) {
        const int before = recorder.events;
        fake->receive(kAccount, kSender, u"hi", kConversation, c.flags);
        EXPECT_EQ(recorder.events - before, c.answered ? 1 : 0) << c.behaviour;
    }
}

TEST_F(PurpleClientTest, WithoutAHandlerNothingIsAsked) {
    auto client = attach();
    ASSERT_TRUE(client);
    const auto before = fake->calls.size();
    client->subscribe(nullptr);
    fake->receive(kAccount, kSender, u"hi", kConversation);
    EXPECT_EQ(fake->calls.size(), before);
}

TEST_F(PurpleClientTest, AReplyGoesEscapedIntoTheMessagesConversationWithoutTheHeader) {
    auto client = attach();
    ASSERT_TRUE(client);
    recorder.during = [](Recorder& r) {
        EXPECT_TRUE(r.session->sendText(u"MIME-Version: 1.0\r\n\r\n", u"I Love You Too :> ").ok());
    };
    receive(*client, u"i (l) quib");
    ASSERT_EQ(fake->sent.size(), 1u);
    EXPECT_EQ(fake->sent[0].conversation, kConversation);
    EXPECT_EQ(fake->sent[0].html, u"I Love You Too :&gt; ");
}

TEST_F(PurpleClientTest, TheFirstMessagesConversationIsTheOneTheClientMadeForIt) {
    struct Case {
        const char* behaviour;
        bool alreadyMade;
    };
    for (const Case c : {Case{"found", true}, Case{"made when the client has none yet", false}}) {
        fake->sent.clear();
        fake->conversations.clear();
        if (c.alreadyMade) fake->conversations = {{77, kAccount, u"bob@localhost", u"bob"}};
        auto client = attach();
        ASSERT_TRUE(client);
        recorder.during = [](Recorder& r) { EXPECT_TRUE(r.session->sendText(u"", u"Hello ").ok()); };
        receive(*client, u"hi", 0, u"bob@localhost/phone");
        ASSERT_EQ(fake->sent.size(), 1u) << c.behaviour;
        const PurpleId expected = c.alreadyMade ? 77 : fake->nextConversation - 1;
        EXPECT_EQ(fake->sent[0].conversation, expected) << c.behaviour;
        EXPECT_EQ(fake->callsOf("PurpleConversationNew"), c.alreadyMade ? 0 : 1) << c.behaviour;
        fake->calls.clear();
    }
}

TEST_F(PurpleClientTest, AnEmptyReplySendsNothingAndSucceeds) {
    auto client = attach();
    ASSERT_TRUE(client);
    recorder.during = [](Recorder& r) { EXPECT_TRUE(r.session->sendText(u"", u"").ok()); };
    receive(*client, u"hi");
    EXPECT_TRUE(fake->sent.empty());
}

TEST_F(PurpleClientTest, AReplyIntoAClosedConversationFails) {
    auto client = attach();
    ASSERT_TRUE(client);
    recorder.during = [this](Recorder& r) {
        fake->conversations.clear();
        EXPECT_FALSE(r.session->sendText(u"", u"Hello ").ok());
    };
    receive(*client, u"hi");
    EXPECT_TRUE(fake->sent.empty());
}

TEST_F(PurpleClientTest, TheSendersNameIsTheRosterNameElseTheBareAccountName) {
    struct Case {
        const char* behaviour;
        std::u16string sender;
        std::u16string name;
    };
    const Case cases[] = {
        {"in the roster with a name", u"ann@localhost/script", u"Ann"},
        {"in the roster without a name", u"bob@localhost/phone", u"bob@localhost"},
        {"not in the roster", u"carl@localhost/desk", u"carl@localhost"},
    };
    auto client = attach();
    ASSERT_TRUE(client);
    for (const Case& c : cases) {
        receive(*client, u"hi", kConversation, c.sender);
        const auto name = recorder.user->userName();
        ASSERT_TRUE(name.ok()) << c.behaviour;
        EXPECT_EQ(name.value(), c.name) << c.behaviour;
    }
    fake->failing = {"PurpleFindBuddy"};
    EXPECT_FALSE(recorder.user->userName().ok()) << "a roster that cannot be read";
}

TEST_F(PurpleClientTest, AfterTheClientRestartsOldIdsAreNeverUsed) {
    auto client = attach();
    ASSERT_TRUE(client);
    receive(*client, u"hi");
    auto oldSession = recorder.session;
    auto oldUser = recorder.user;
    // The same numbers, another run: they name other objects now, or none.
    fake->restart(0);
    fake->calls.clear();
    EXPECT_FALSE(oldSession->sendText(u"", u"Hello ").ok());
    EXPECT_FALSE(oldUser->userName().ok());
    EXPECT_TRUE(fake->calls.empty());
    EXPECT_TRUE(fake->sent.empty());
}

TEST_F(PurpleClientTest, AfterTheClientRestartsTheAccountIsFoundAgain) {
    auto client = attach();
    ASSERT_TRUE(client);
    fake->restart(1000);
    ASSERT_TRUE(client->setNickname(u"Me").ok());
    EXPECT_EQ(fake->callsOf("PurpleAccountsGetAllActive"), 2);
    EXPECT_EQ(fake->accounts[1].id, kAccount + 1000);
    EXPECT_EQ(client->localNickname().value(), u"Me");
    // Found once per run, not once per call.
    EXPECT_EQ(fake->callsOf("PurpleAccountsGetAllActive"), 2);

    fake->restart(1000);
    for (auto& account : fake->accounts) account.connected = false;
    EXPECT_FALSE(client->localNickname().ok()) << "a client back without a signed-in account";

    // A new session answers in the new run.
    for (auto& account : fake->accounts) account.connected = true;
    recorder.during = [](Recorder& r) { EXPECT_TRUE(r.session->sendText(u"", u"Hello ").ok()); };
    client->subscribe(&recorder);
    fake->receive(kAccount + 2000, kSender, u"hi", kConversation + 2000);
    ASSERT_EQ(fake->sent.size(), 1u);
    EXPECT_EQ(fake->sent[0].conversation, kConversation + 2000);
}

TEST_F(PurpleClientTest, TheClientStopsListeningWhenItGoes) {
    auto client = attach();
    ASSERT_TRUE(client);
    EXPECT_NE(fake->listener, nullptr);
    client.reset();
    EXPECT_EQ(fake->listener, nullptr);
}

}  // namespace
}  // namespace quib
