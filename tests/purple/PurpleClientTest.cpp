#include "messenger/purple/PurpleClient.h"

#include <gtest/gtest.h>

#include <functional>
#include <optional>

#include "tests/fakes/FakePurpleService.h"

namespace quib {
namespace {

using fakes::FakePurpleService;

constexpr PurpleId kAccount = 11;
constexpr PurpleId kIrc = 12;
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
        // A disabled account, then the user's XMPP and IRC accounts in the client's order.
        fake->accounts = {{10, u"old@localhost/finch", u"", false, false},
                          {kAccount, u"me@localhost/finch", u"Me"},
                          {kIrc, u"me@127.0.0.1", u"Other", true, true, u"prpl-irc"}};
        fake->conversations = {{kConversation, kAccount, u"ann@localhost", u"Ann"}};
        fake->buddies = {{70, kAccount, u"ann@localhost", u"Ann"}, {71, kAccount, u"bob@localhost", u""}};
    }

    std::shared_ptr<PurpleClient> attach() {
        auto client = PurpleClient::attach(fake, [this](const std::string& notice) { notices.push_back(notice); });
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

    // Start-up as the main window runs it: the nickname read twice, tagged, Away.
    std::shared_ptr<PurpleClient> started() {
        auto client = attach();
        if (!client) return nullptr;
        text3 = client->localNickname().value();
        EXPECT_EQ(client->localNickname().value(), text3);
        EXPECT_TRUE(client->setNickname(text3 + u" [Quib Loaded]").ok());
        EXPECT_TRUE(client->setStatus(StatusCode::Away).ok());
        return client;
    }
    Outcome restore(PurpleClient& client) {
        if (Outcome set = client.setNickname(text3); !set) return set;
        return client.setStatus(StatusCode::Online);
    }
    FakePurpleService::Account& me() { return *fake->accountNamed(u"me@localhost/finch"); }
    FakePurpleService::Account& irc() { return *fake->accountNamed(u"me@127.0.0.1"); }

    std::shared_ptr<FakePurpleService> fake = std::make_shared<FakePurpleService>();
    Recorder recorder;
    std::vector<std::string> notices;
    std::u16string text3;
};

TEST_F(PurpleClientTest, TheAccountIsTheFirstEnabledOneSignedInOrNot) {
    struct Case {
        const char* behaviour;
        bool xmppSignedIn;
        bool ircSignedIn;
    };
    for (const Case c : {Case{"both signed in", true, true}, Case{"only IRC signed in yet", false, true},
                         Case{"none signed in yet", false, false}}) {
        me().alias = u"Me";
        irc().alias = u"Other";
        me().connected = c.xmppSignedIn;
        irc().connected = c.ircSignedIn;
        auto client = started();
        ASSERT_TRUE(client) << c.behaviour;
        EXPECT_EQ(text3, u"Me") << c.behaviour;
        EXPECT_EQ(me().alias, u"Me [Quib Loaded]") << c.behaviour;
        EXPECT_EQ(irc().alias, u"Other") << c.behaviour;
        EXPECT_EQ(fake->accounts[0].alias, u"") << c.behaviour << ": a disabled account is no choice";
    }
}
TEST_F(PurpleClientTest, TheNicknameIsTheAccountNameWhereNoAliasIsSet) {
    me().alias.clear();
    auto client = attach();
    ASSERT_TRUE(client);
    EXPECT_EQ(client->localNickname().value(), u"me@localhost/finch");
}
TEST_F(PurpleClientTest, AttachingFailsWithAReason) {
    me().enabled = irc().enabled = false;
    auto none = PurpleClient::attach(fake);
    ASSERT_FALSE(none.ok());
    EXPECT_NE(none.error().find("no enabled account"), std::string::npos) << none.error();

    me().enabled = true;
    for (const char* call : {"PurpleAccountsGetAllActive", "PurpleAccountGetProtocolId", "PurpleAccountGetUsername"}) {
        fake->failing = {call};
        auto unanswered = PurpleClient::attach(fake);
        ASSERT_FALSE(unanswered.ok()) << call;
        EXPECT_NE(unanswered.error().find(call), std::string::npos) << unanswered.error();
    }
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
    EXPECT_EQ(receive(*client, u"a &lt; b").events, 0);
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

TEST_F(PurpleClientTest, TheUsersOwnAccountsAreNotAnswered) {
    struct Case {
        const char* behaviour;
        std::u16string sender;
        bool answered;
    };
    const Case cases[] = {
        {"the user's other device", u"me@localhost/phone", false},
        {"the user's own address, echoed to this device", u"me@localhost/finch", false},
        {"the user's bare address", u"me@localhost", false},
        {"the same name in other letters", u"Me@LocalHost/phone", false},
        {"the user's other account", u"me@127.0.0.1", false},
        {"a contact", u"ann@localhost/script", true},
        {"a contact whose name starts like the user's", u"meg@localhost/x", true},
        {"a contact on another server", u"me@localhost.example/x", true},
    };
    auto client = attach();
    ASSERT_TRUE(client);
    client->subscribe(&recorder);
    for (const Case& c : cases) {
        const int before = recorder.events;
        fake->receive(kAccount, c.sender, u"hi", kConversation);
        EXPECT_EQ(recorder.events - before, c.answered ? 1 : 0) << c.behaviour;
    }
    // After a restart the user's accounts are asked again, once.
    fake->restart(1000);
    fake->accounts.push_back({3000, u"you@localhost/desk", u""});
    const int usernamesBefore = fake->callsOf("PurpleAccountGetUsername");
    const int before = recorder.events;
    fake->receive(kAccount + 1000, u"you@localhost/phone", u"hi", kConversation + 1000);
    fake->receive(kAccount + 1000, u"you@localhost/phone", u"hi", kConversation + 1000);
    EXPECT_EQ(recorder.events, before);
    EXPECT_EQ(fake->callsOf("PurpleAccountGetUsername") - usernamesBefore, 3);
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
    receive(*client, u"hi", kConversation, u"dan@localhost/x");
    EXPECT_FALSE(recorder.user->userName().ok()) << "a roster that cannot be read";
}

TEST_F(PurpleClientTest, AMessageCostsAtMostThreeCallsAnsweredAndOneUnanswered) {
    fake->stripped[u"<b>hi</b>"] = u"hi";
    auto client = attach();
    ASSERT_TRUE(client);
    // As the console does it: the sender's name for the incoming text, for the log line and for the sent
    // text, and for an answered message one reply.
    bool answer = true;
    recorder.during = [&answer](Recorder& r) {
        for (int i = 0; i < 3; ++i) ASSERT_TRUE(r.user->userName().ok());
        if (answer) {
            EXPECT_TRUE(r.session->sendText(u"", u"Hello ").ok());
        }
    };
    receive(*client, u"hi");  // the first message of the conversation finds what later ones reuse
    struct Case {
        const char* behaviour;
        std::u16string html;
        bool answered;
        int calls;
    };
    const Case cases[] = {
        {"answered", u"hi", true, 2},
        {"unanswered", u"Hi", false, 1},
        {"answered, in markup", u"<b>hi</b>", true, 3},
    };
    for (const Case& c : cases) {
        answer = c.answered;
        fake->calls.clear();
        receive(*client, c.html);
        EXPECT_EQ(static_cast<int>(fake->calls.size()), c.calls) << c.behaviour;
    }
    EXPECT_EQ(fake->sent.size(), 3u);
}

TEST_F(PurpleClientTest, ABuddyGoneFromTheRosterIsLookedUpAgain) {
    auto client = attach();
    ASSERT_TRUE(client);
    receive(*client, u"hi");
    EXPECT_EQ(recorder.user->userName().value(), u"Ann");
    fake->buddies = {{90, kAccount, u"ann@localhost", u"Ann Again"}};
    receive(*client, u"hi");
    EXPECT_EQ(recorder.user->userName().value(), u"Ann Again");
    fake->buddies.clear();
    receive(*client, u"hi");
    EXPECT_EQ(recorder.user->userName().value(), u"ann@localhost");
    // A contact added to the roster meanwhile is found at once.
    fake->buddies = {{91, kAccount, u"ann@localhost", u"Ann Three"}};
    receive(*client, u"hi");
    EXPECT_EQ(recorder.user->userName().value(), u"Ann Three");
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

TEST_F(PurpleClientTest, AfterTheClientRestartsTheAccountIsFoundAgainByProtocolAndName) {
    auto client = attach();
    ASSERT_TRUE(client);
    // Back with new ids, the IRC account now first in the client's order and the XMPP one not signed in.
    fake->restart(1000);
    std::swap(fake->accounts[1], fake->accounts[2]);
    me().connected = false;
    ASSERT_TRUE(client->setNickname(u"Me again").ok());
    EXPECT_EQ(me().alias, u"Me again");
    EXPECT_EQ(irc().alias, u"Other");
    EXPECT_EQ(client->localNickname().value(), u"Me again");
    // Found once per run, not once per call.
    EXPECT_EQ(fake->callsOf("PurpleAccountsFind"), 1);

    // An IRC account of the same name is another account.
    fake->restart(1000);
    FakePurpleService::Account& ircAccount = irc();
    me().protocol = u"prpl-irc";
    ircAccount.username = u"me@localhost/finch-irc";
    const auto gone = client->localNickname();
    ASSERT_FALSE(gone.ok()) << "a client back without the account";
    EXPECT_NE(gone.error().find("no longer has the account me@localhost/finch"), std::string::npos) << gone.error();
    EXPECT_FALSE(client->setNickname(u"Me").ok());
    EXPECT_EQ(ircAccount.alias, u"Other") << "no other account takes its place";

    // A new session answers in the new run.
    recorder.during = [](Recorder& r) { EXPECT_TRUE(r.session->sendText(u"", u"Hello ").ok()); };
    client->subscribe(&recorder);
    fake->receive(kAccount + 2000, kSender, u"hi", kConversation + 2000);
    ASSERT_EQ(fake->sent.size(), 1u);
    EXPECT_EQ(fake->sent[0].conversation, kConversation + 2000);
}

TEST_F(PurpleClientTest, RestoreWritesTheNicknameReadAtStartToThatAccountAlone) {
    struct Case {
        const char* behaviour;
        std::u16string alias;     // the XMPP account's alias when Quib starts
        std::u16string restored;  // the alias after Restore
    };
    const Case cases[] = {
        {"an alias", u"Me", u"Me"},
        {"no alias: cleared, not the account name", u"", u""},
        {"an alias that is the account name", u"me@localhost/finch", u"me@localhost/finch"},
    };
    for (const Case& c : cases) {
        fake->restart(0);
        me().alias = c.alias;
        irc().alias = u"Other";
        auto client = started();
        ASSERT_TRUE(client) << c.behaviour;
        EXPECT_EQ(me().alias, (c.alias.empty() ? u"me@localhost/finch" : c.alias) + u" [Quib Loaded]") << c.behaviour;
        // The client quits (keeping the tag) and comes back with the IRC account first and XMPP offline.
        fake->restart(1000);
        std::swap(fake->accounts[1], fake->accounts[2]);
        me().connected = false;
        ASSERT_TRUE(restore(*client).ok()) << c.behaviour;
        EXPECT_EQ(me().alias, c.restored) << c.behaviour;
        EXPECT_EQ(irc().alias, u"Other") << c.behaviour;
        EXPECT_EQ(fake->currentStatusType, 2) << c.behaviour;
        std::swap(fake->accounts[1], fake->accounts[2]);
        me().connected = true;
    }
}

TEST_F(PurpleClientTest, WhatQuibSetIsSetAgainOnceWhenTheClientComesBackWithoutIt) {
    struct Case {
        const char* behaviour;
        bool keptTag;
        bool keptAway;
        int notices;
    };
    const Case cases[] = {
        {"a crash: neither kept", false, false, 2},
        {"a quit: both kept", true, true, 0},
        {"the tag kept, Available", true, false, 1},
        {"Away kept, the tag lost", false, true, 1},
    };
    for (const Case& c : cases) {
        notices.clear();
        me().alias = u"Me";
        auto client = started();
        ASSERT_TRUE(client) << c.behaviour;
        fake->restart(1000);
        if (!c.keptTag) me().alias = u"Me";
        if (!c.keptAway) fake->currentStatusType = 2;
        const int aliasesBefore = fake->callsOf("PurpleAccountSetAlias");
        fake->back();
        EXPECT_EQ(me().alias, u"Me [Quib Loaded]") << c.behaviour;
        EXPECT_EQ(fake->currentStatusType, 5) << c.behaviour;
        EXPECT_EQ(irc().alias, u"Other") << c.behaviour;
        EXPECT_EQ(fake->callsOf("PurpleAccountSetAlias") - aliasesBefore, c.keptTag ? 0 : 1) << c.behaviour;
        EXPECT_EQ(static_cast<int>(notices.size()), c.notices) << c.behaviour;

        // Once: what the user changes afterwards stays changed.
        me().alias = u"Mine";
        fake->currentStatusType = 2;
        client->subscribe(&recorder);
        fake->receive(me().id, kSender, u"hi", kConversation + 1000);
        EXPECT_EQ(me().alias, u"Mine") << c.behaviour;
        EXPECT_EQ(fake->currentStatusType, 2) << c.behaviour;
    }
}

TEST_F(PurpleClientTest, AfterRestoreNothingIsSetAgain) {
    auto client = started();
    ASSERT_TRUE(client);
    ASSERT_TRUE(restore(*client).ok());
    fake->restart(1000);
    me().alias = u"Someone";
    const auto callsBefore = fake->calls.size();
    fake->back();
    EXPECT_EQ(me().alias, u"Someone");
    EXPECT_EQ(fake->currentStatusType, 2);
    EXPECT_TRUE(notices.empty());
    for (std::size_t i = callsBefore; i < fake->calls.size(); ++i)
        EXPECT_NE(fake->calls[i].find("Set"), 0u) << "wrote " << fake->calls[i];
}

TEST_F(PurpleClientTest, AChangeThatRanOutOfTimeSaysItMayStillHappen) {
    struct Case {
        const char* behaviour;
        const char* failing;
        bool answering;
        bool mayStillHappen;
    };
    const Case cases[] = {
        {"the alias change ran out of time", "PurpleAccountSetAlias", false, true},
        {"the status change ran out of time", "PurpleSavedstatusActivate", false, true},
        {"a question before the change ran out of time", "PurplePrimitiveGetTypeFromId", false, false},
        {"the client refused the alias", "PurpleAccountSetAlias", true, false},
    };
    for (const Case& c : cases) {
        fake->failing.clear();
        fake->isAnswering = true;
        auto client = started();
        ASSERT_TRUE(client) << c.behaviour;
        fake->failing = {c.failing};
        fake->isAnswering = c.answering;
        const Outcome restored = restore(*client);
        ASSERT_FALSE(restored.ok()) << c.behaviour;
        EXPECT_EQ(restored.error().find("did not answer in time and may still carry out part of the change") !=
                      std::string::npos,
                  c.mayStillHappen)
            << c.behaviour << ": " << restored.error();
        EXPECT_NE(restored.error().find(c.failing), std::string::npos) << c.behaviour << ": " << restored.error();
    }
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
