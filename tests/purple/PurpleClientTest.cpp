#include "messenger/purple/PurpleClient.h"

#include <gtest/gtest.h>

#include <functional>
#include <optional>
#include <set>
#include <string>

#include "tests/fakes/FakePurpleService.h"

namespace quib {
namespace {

using fakes::FakePurpleService;

// A restart of the fake with 1000 adds that much to the ids, so this account is 1011 after one
// such restart and 2011 after two. Tests add the same offset when they deliver later messages.
constexpr PurpleId kAccount = 11;
constexpr PurpleId kIrc = 12;
constexpr PurpleId kConversation = 40;
// The sender carries a device part after the slash while the roster and the conversation hold the
// bare address, so finding either depends on cutting that part off.
const std::u16string kSender = u"ann@localhost/script";

// Keeps what the event brought and runs a step inside it, as the dispatcher does.
class Recorder final : public TextReceivedHandler {
public:
    // The text comes as a pointer, and a null one is kept as an empty optional. A test can so tell
    // a message without text from one whose text is empty.
    Outcome MSN_OnTextReceived(std::shared_ptr<ImSession> pIMSession, std::shared_ptr<MessengerUser> pSourceUser,
                               const std::u16string& bstrMsgHeader, const std::u16string* bstrMsgText,
                               bool*) override {
        ++events;
        header = bstrMsgHeader;
        text = bstrMsgText == nullptr ? std::nullopt : std::optional<std::u16string>(*bstrMsgText);
        // The session and user are kept beyond the event, which lets tests use them later, for
        // example after the client has restarted.
        session = std::move(pIMSession);
        user = std::move(pSourceUser);
        // Runs last, so the step already finds the session, user and text of this event in the
        // recorder.
        if (during) during(*this);
        return Outcome::success();
    }
    int events = 0;
    std::u16string header;
    std::optional<std::u16string> text;
    std::shared_ptr<ImSession> session;
    std::shared_ptr<MessengerUser> user;
    // Stays in place for later events until a test replaces it. When none is set the event is only
    // recorded.
    std::function<void(Recorder&)> during;
};

class PurpleClientTest : public ::testing::Test {
protected:
    // Account 10 stands first but is disabled, so taking the first account instead of the first
    // enabled one would show at once.
    PurpleClientTest() {
        // A disabled account, then the user's XMPP and IRC accounts in the client's order.
        fake->accounts = {{10, u"old@localhost/finch", u"", false, false},
                          {kAccount, u"me@localhost/finch", u"Me"},
                          {kIrc, u"me@127.0.0.1", u"Other", true, true, u"prpl-irc"}};
        fake->conversations = {{kConversation, kAccount, u"ann@localhost", u"Ann"}};
        // Ann has a roster name and Bob an empty one, which gives the two outcomes of a name
        // lookup for contacts in the roster.
        fake->buddies = {{70, kAccount, u"ann@localhost", u"Ann"}, {71, kAccount, u"bob@localhost", u""}};
    }

    // Attaches with callbacks that append to the fixture's lists, so the client must not outlive
    // the fixture. A failure is reported here and comes back as null, which callers check with an
    // assertion of their own, since a function that returns a value cannot use ASSERT_TRUE.
    std::shared_ptr<PurpleClient> attach() {
        PurpleClientEvents events;
        events.notice = [this](const std::string& notice) { notices.push_back(notice); };
        events.nicknameSet = [this](const std::u16string& nickname) { nicknamesSet.push_back(nickname); };
        events.statusSet = [this](StatusCode code) { statusesSet.push_back(code); };
        events.lost = [this](const std::string& why) { lost.push_back(why); };
        auto client = PurpleClient::attach(fake, std::move(events));
        EXPECT_TRUE(client.ok()) << client.error();
        return client ? client.value() : nullptr;
    }
    // Whether any notice holds the text.
    bool noticed(const std::string& text) const {
        for (const std::string& n : notices)
            if (n.find(text) != std::string::npos) return true;
        return false;
    }

    // Delivers a message and hands back what the handler saw.
    Recorder& receive(PurpleClient& client, const std::u16string& html, PurpleId conversation = kConversation,
                      const std::u16string& sender = kSender) {
        // Subscribing again before each message is harmless. The returned reference is the
        // fixture's one recorder, so the next message overwrites what an earlier call returned.
        client.subscribe(&recorder);
        fake->receive(kAccount, sender, html, conversation);
        return recorder;
    }

    // Start-up as the main window runs it: the nickname read twice, tagged, Away.
    std::shared_ptr<PurpleClient> started() {
        auto client = attach();
        if (!client) return nullptr;
        // Keeps the nickname as it was before the tag, because restore later hands this same text
        // back. Reading it a second time must give the same answer.
        text3 = client->localNickname().value();
        EXPECT_EQ(client->localNickname().value(), text3);
        EXPECT_TRUE(client->setNickname(text3 + u" [Quib Loaded]").ok());
        EXPECT_TRUE(client->setStatus(StatusCode::Away).ok());
        return client;
    }
    // The nickname goes first, and when it fails the status is not attempted, so the error
    // returned is that of the nickname.
    Outcome restore(PurpleClient& client) {
        if (Outcome set = client.setNickname(text3); !set) return set;
        return client.setStatus(StatusCode::Online);
    }
    // Looks the account up by name on each call, because restarts change the ids and some tests
    // swap the order. The account must exist under that name, as the result is dereferenced
    // unchecked.
    FakePurpleService::Account& me() { return *fake->accountNamed(u"me@localhost/finch"); }
    FakePurpleService::Account& irc() { return *fake->accountNamed(u"me@127.0.0.1"); }

    // Shared with each client a test attaches, so aliases, status and recorded calls carry over
    // when a loop attaches anew. Such loops reset what they depend on.
    std::shared_ptr<FakePurpleService> fake = std::make_shared<FakePurpleService>();
    Recorder recorder;
    std::vector<std::string> notices;
    std::vector<std::u16string> nicknamesSet;
    std::vector<StatusCode> statusesSet;
    std::vector<std::string> lost;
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
        // The previous pass left the tag on the alias, so both aliases are put back before the
        // next client reads them.
        me().alias = u"Me";
        irc().alias = u"Other";
        me().connected = c.xmppSignedIn;
        irc().connected = c.ircSignedIn;
        auto client = started();
        ASSERT_TRUE(client) << c.behaviour;
        // All three cases expect the XMPP account. In the second one IRC alone is signed in, so a
        // choice by connection would read Other here and tag the wrong account.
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
    // With account 10 already disabled, this leaves no account to choose.
    me().enabled = irc().enabled = false;
    auto none = PurpleClient::attach(fake);
    ASSERT_FALSE(none.ok());
    EXPECT_NE(none.error().find("no enabled account"), std::string::npos) << none.error();

    me().enabled = true;
    // Makes one of the calls needed for attaching fail at a time, and expects the error to name
    // that call, so the user learns which question went unanswered.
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
    // Away was asked for first and gave type 5, then Online gave type 2. Later tests compare the
    // fake's current status with these two numbers.
    EXPECT_EQ(fake->activatedTypes, (std::vector<PurpleId>{5, 2}));
    // Untitled, so the client makes its transient status rather than a named one.
    for (const auto& [title, type] : fake->savedStatuses) EXPECT_EQ(title, u"");
}

TEST_F(PurpleClientTest, AStatusStepThatFailsActivatesNothing) {
    // The three calls a status change is made of. Whichever of them fails, the activation list
    // must stay empty, so a half-done change never alters the user's status.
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
    // Here no call fails, but the fake no longer knows a type for away. That must be an error too,
    // not the activation of some other status.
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
    // The map holds the fake's answers for stripping, so each pass delivers one entry's markup and
    // expects the plain text beside it: hi for the first message, and a < b for the one with an
    // entity.
    for (const auto& [html, plain] : fake->stripped) {
        Recorder& got = receive(*client, html);
        ASSERT_TRUE(got.text.has_value());
        EXPECT_EQ(*got.text, plain);
        // Messages from this client reach the handler with an empty header, not with one made up.
        EXPECT_EQ(got.header, u"");
    }
    EXPECT_EQ(recorder.events, 2);
}

TEST_F(PurpleClientTest, AnEmptyMessageIsNeverSentToTheClientToStrip) {
    auto client = attach();
    ASSERT_TRUE(client);
    Recorder& got = receive(*client, u"");
    EXPECT_EQ(got.events, 1);
    // The text must be present and empty, not null, so an empty message is still a message to the
    // handler.
    EXPECT_EQ(got.text, std::u16string());
    EXPECT_EQ(fake->callsOf("PurpleMarkupStripHtml"), 0);
}

TEST_F(PurpleClientTest, AMessageWhoseTextCannotBeReadRaisesNoEvent) {
    auto client = attach();
    ASSERT_TRUE(client);
    fake->failing = {"PurpleMarkupStripHtml"};
    // The markup is not handed on in place of the text. When stripping fails the message is
    // dropped, and the handler cannot answer words the contact did not type.
    EXPECT_EQ(receive(*client, u"a &lt; b").events, 0);
}

// The flags are bits that can come together. A message with 0x2 alone is answered, while the same
// bit joined by 0x10000 or by 0x8 is not, so testing for the received bit alone would let Quib
// answer itself or another automatic reply.
TEST_F(PurpleClientTest, TheUsersOwnWordsAndAutomaticRepliesAreNotAnswered) {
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
        {"a contact's automatic reply, which no one typed", 0x2 | 0x8, false},
    };
    auto client = attach();
    ASSERT_TRUE(client);
    client->subscribe(&recorder);
    for (const Case& c : cases) {
        const int before = recorder.events;
        fake->receive(kAccount, kSender, u"hi", kConversation, c.flags);
        // The recorder's count runs on through the loop, so each case looks at the difference its
        // own message made.
        EXPECT_EQ(recorder.events - before, c.answered ? 1 : 0) << c.behaviour;
    }
}

// What counts as the same name depends on the protocol. For XMPP the bare addresses are compared
// without regard to case, so me@localhost/phone matches me@localhost/finch but meg@localhost does
// not. For IRC the sender is a bare nick, compared with the nicks of the user's accounts on the
// same network. An answer to one of the user's own accounts could otherwise set Quib talking to
// itself.
TEST_F(PurpleClientTest, TheUsersOwnAccountsAreNotAnsweredAsEachProtocolNamesThem) {
    constexpr PurpleId kOtherNetwork = 14;
    // A second IRC account on the same network, disabled here; one on another network, whose server
    // gave it another nick than its user name's.
    fake->accounts.push_back({13, u"me2@127.0.0.1", u"", false, false, u"prpl-irc"});
    // Its last value is the nick the server gave, which differs from the user name. A message from
    // me_ on this account is thus the user's own, while on the first IRC network the same nick
    // belongs to someone else.
    fake->accounts.push_back({kOtherNetwork, u"me@irc.example", u"", true, true, u"prpl-irc", u"me_"});
    struct Case {
        const char* behaviour;
        PurpleId account;  // the account the message arrived on
        std::u16string sender;
        bool answered;
    };
    const Case cases[] = {
        {"the user's other device", kAccount, u"me@localhost/phone", false},
        {"the user's own address, echoed to this device", kAccount, u"me@localhost/finch", false},
        {"the user's bare address", kAccount, u"me@localhost", false},
        {"the same name in other letters", kAccount, u"Me@LocalHost/phone", false},
        {"an account the user disabled here", kAccount, u"old@localhost/elsewhere", false},
        {"a contact", kAccount, u"ann@localhost/script", true},
        {"a contact whose name starts like the user's", kAccount, u"meg@localhost/x", true},
        {"a contact on another server", kAccount, u"me@localhost.example/x", true},
        {"an IRC account's name taken for an XMPP address", kAccount, u"me@127.0.0.1", true},
        {"the IRC account's own nick", kIrc, u"me", false},
        {"the nick in other letters", kIrc, u"ME", false},
        {"the user's second IRC account on the network", kIrc, u"me2", false},
        {"that nick as IRC compares nicks", kIrc, u"Me2", false},
        {"an IRC contact", kIrc, u"bob", true},
        {"the user's nick on another network", kIrc, u"me_", true},
        {"the nick the other network's server gave", kOtherNetwork, u"me_", false},
        {"a nick of the user's on another network", kOtherNetwork, u"me2", true},
    };
    auto client = attach();
    ASSERT_TRUE(client);
    client->subscribe(&recorder);
    for (const Case& c : cases) {
        const int before = recorder.events;
        fake->receive(c.account, c.sender, u"hi", kConversation);
        EXPECT_EQ(recorder.events - before, c.answered ? 1 : 0) << c.behaviour;
    }
    // After a restart the user's accounts are asked again, once.
    fake->restart(1000);
    // Added after the restart and without telling the listener, so the client can know of it only
    // by asking for the accounts again in the new run.
    fake->accounts.push_back({3000, u"you@localhost/desk", u""});
    const int listsBefore = fake->callsOf("PurpleAccountsGetAll");
    const int before = recorder.events;
    fake->receive(kAccount + 1000, u"you@localhost/phone", u"hi", kConversation + 1000);
    fake->receive(kAccount + 1000, u"you@localhost/phone", u"hi", kConversation + 1000);
    EXPECT_EQ(recorder.events, before);
    // Two messages arrived but the list was fetched once, so the answer is kept for the rest of
    // the run.
    EXPECT_EQ(fake->callsOf("PurpleAccountsGetAll") - listsBefore, 1);
}

TEST_F(PurpleClientTest, AccountsAddedOrRenamedWhileQuibRunsAreTheUsersAtOnce) {
    auto client = attach();
    ASSERT_TRUE(client);
    client->subscribe(&recorder);
    // Delivers one message on the IRC account and tells whether the handler was called for it.
    const auto answered = [&](const std::u16string& sender) {
        const int before = recorder.events;
        fake->receive(kIrc, sender, u"hi", kConversation);
        return recorder.events > before;
    };
    // Before the account exists, me3 is a contact like others. This also fills what the client
    // keeps about accounts, so the next steps show that it is renewed.
    ASSERT_TRUE(answered(u"me3"));
    // The client tells of an account added, or of one renamed, when it is added, enabled or signs on.
    fake->accounts.push_back({15, u"me3@127.0.0.1", u"", true, true, u"prpl-irc"});
    fake->listener->accountsChanged();
    EXPECT_FALSE(answered(u"me3")) << "an account added meanwhile";
    fake->accountNamed(u"me3@127.0.0.1")->username = u"me4@127.0.0.1";
    // The kept names must be replaced, not added to: after the rename me4 is the user's and me3 no
    // longer is.
    fake->listener->accountsChanged();
    EXPECT_FALSE(answered(u"me4")) << "the account under its new name";
    EXPECT_TRUE(answered(u"me3")) << "its old name is someone else's now";
}

TEST_F(PurpleClientTest, WithoutAHandlerNothingIsAsked) {
    auto client = attach();
    ASSERT_TRUE(client);
    const auto before = fake->calls.size();
    client->subscribe(nullptr);
    fake->receive(kAccount, kSender, u"hi", kConversation);
    // The message is dropped before its text is stripped or its sender looked up, so with no
    // handler subscribed it costs the client nothing.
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
    // The greater-than sign is escaped because the client takes markup, the trailing space is
    // kept, and no part of the header is in front.
    EXPECT_EQ(fake->sent[0].html, u"I Love You Too :&gt; ");
}

TEST_F(PurpleClientTest, TheFirstMessagesConversationIsTheOneTheClientMadeForIt) {
    struct Case {
        const char* behaviour;
        bool alreadyMade;
    };
    for (const Case c : {Case{"found", true}, Case{"made when the client has none yet", false}}) {
        // Each case starts with no sent messages and no conversation, then adds one for Bob if the
        // client is to have made it already.
        fake->sent.clear();
        fake->conversations.clear();
        if (c.alreadyMade) fake->conversations = {{77, kAccount, u"bob@localhost", u"bob"}};
        auto client = attach();
        ASSERT_TRUE(client);
        recorder.during = [](Recorder& r) { EXPECT_TRUE(r.session->sendText(u"", u"Hello ").ok()); };
        // The message brings 0 for its conversation. The reply has to find one by Bob's bare
        // address, without the device part, or have it made.
        receive(*client, u"hi", 0, u"bob@localhost/phone");
        ASSERT_EQ(fake->sent.size(), 1u) << c.behaviour;
        // The fake counts up as it makes conversations, so the one just made is one below its next
        // number.
        const PurpleId expected = c.alreadyMade ? 77 : fake->nextConversation - 1;
        EXPECT_EQ(fake->sent[0].conversation, expected) << c.behaviour;
        EXPECT_EQ(fake->callsOf("PurpleConversationNew"), c.alreadyMade ? 0 : 1) << c.behaviour;
        fake->calls.clear();
    }
}

TEST_F(PurpleClientTest, AnEmptyReplySendsNothingAndSucceeds) {
    auto client = attach();
    ASSERT_TRUE(client);
    // An empty reply counts as success, so a handler with nothing to say need not check for that
    // before sending.
    recorder.during = [](Recorder& r) { EXPECT_TRUE(r.session->sendText(u"", u"").ok()); };
    receive(*client, u"hi");
    EXPECT_TRUE(fake->sent.empty());
}

TEST_F(PurpleClientTest, AReplyIntoAClosedConversationFails) {
    auto client = attach();
    ASSERT_TRUE(client);
    recorder.during = [this](Recorder& r) {
        // Closes the conversation between the message's arrival and the reply. The send must
        // report failure and not open another conversation to put the words into.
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
        EXPECT_TRUE(recorder.user->nameIsOwn()) << c.behaviour << ": the user's alias or the address";
    }
    fake->failing = {"PurpleFindBuddy"};
    receive(*client, u"hi", kConversation, u"dan@localhost/x");
    EXPECT_FALSE(recorder.user->userName().ok()) << "a roster that cannot be read";
}

TEST_F(PurpleClientTest, OnceTheSenderIsKnownAMessageCostsItsSendAlone) {
    fake->stripped[u"<b>hi</b>"] = u"hi";
    auto client = attach();
    ASSERT_TRUE(client);
    // As the console does it: the sender's name for the incoming text, for the log line and for the sent
    // text, and for an answered message one reply.
    bool answer = true;
    // Holds the flag by reference, so the cases below switch replying on and off without setting
    // the step again.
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
        // The total of calls allowed for the message. An answered one costs its send, markup adds
        // one call for stripping, and the three name lookups inside the event must cost none.
        int calls;
    };
    const Case cases[] = {
        {"answered", u"hi", true, 1},
        {"unanswered", u"Hi", false, 0},
        {"answered, in markup", u"<b>hi</b>", true, 2},
    };
    for (const Case& c : cases) {
        answer = c.answered;
        fake->calls.clear();
        receive(*client, c.html);
        EXPECT_EQ(static_cast<int>(fake->calls.size()), c.calls) << c.behaviour;
    }
    // One reply to the first message and one to each of the two answered cases. The unanswered one
    // adds nothing.
    EXPECT_EQ(fake->sent.size(), 3u);
}

TEST_F(PurpleClientTest, TheRosterIsAskedAgainOnlyWhenTheClientTellsOfAChange) {
    auto client = attach();
    ASSERT_TRUE(client);
    receive(*client, u"hi");
    EXPECT_EQ(recorder.user->userName().value(), u"Ann");
    // The name stays known from message to message: no call asks for it again.
    fake->calls.clear();
    receive(*client, u"hi");
    EXPECT_EQ(recorder.user->userName().value(), u"Ann");
    EXPECT_EQ(fake->callsOf("PurpleFindBuddy") + fake->callsOf("PurpleBuddyGetLocalBuddyAlias"), 0);
    // Renamed, removed, added again: each change the client tells of is seen by the next message.
    fake->buddies = {{90, kAccount, u"ann@localhost", u"Ann Again"}};
    fake->listener->rosterChanged();
    receive(*client, u"hi");
    EXPECT_EQ(recorder.user->userName().value(), u"Ann Again");
    fake->buddies.clear();
    fake->listener->rosterChanged();
    receive(*client, u"hi");
    EXPECT_EQ(recorder.user->userName().value(), u"ann@localhost");
    fake->buddies = {{91, kAccount, u"ann@localhost", u"Ann Three"}};
    fake->listener->rosterChanged();
    receive(*client, u"hi");
    EXPECT_EQ(recorder.user->userName().value(), u"Ann Three");
}

TEST_F(PurpleClientTest, AfterTheClientRestartsOldIdsAreNeverUsed) {
    auto client = attach();
    ASSERT_TRUE(client);
    recorder.during = [](Recorder& r) { EXPECT_TRUE(r.session->sendText(u"", u"Hello ").ok()); };
    receive(*client, u"hi");
    ASSERT_EQ(fake->sent.size(), 1u);
    // Kept aside because the next message puts a new session and user into the recorder.
    auto oldSession = recorder.session;
    auto oldUser = recorder.user;
    // The same numbers, another run: they name other objects now, or none; the IMs are new.
    fake->restart(0);
    fake->calls.clear();
    // With the ids unchanged by a restart of 0, a number alone cannot show that it is stale, so
    // the objects have to remember the run they came from. They fail before a call goes out, which
    // keeps a reply from landing in whatever now bears that number.
    EXPECT_FALSE(oldSession->sendText(u"", u"Hello ").ok());
    EXPECT_FALSE(oldUser->userName().ok());
    EXPECT_TRUE(fake->calls.empty());
    ASSERT_EQ(fake->sent.size(), 1u);
    // What was known of the conversation before is asked again: the reply reaches it through its new IM.
    receive(*client, u"hi");
    ASSERT_EQ(fake->sent.size(), 2u);
    EXPECT_EQ(fake->sent[1].conversation, kConversation);
    // Exactly one call in the new run: the message object of the conversation is looked up again,
    // and the old one is not reused.
    EXPECT_EQ(fake->callsOf("PurpleConvIm"), 1);
}

TEST_F(PurpleClientTest, AfterTheClientRestartsTheAccountIsFoundAgainByProtocolAndName) {
    auto client = attach();
    ASSERT_TRUE(client);
    // Back with new ids, the IRC account now first in the client's order and the XMPP one not signed in.
    fake->restart(1000);
    std::swap(fake->accounts[1], fake->accounts[2]);
    me().connected = false;
    // The first use after the restart has to find the account by name. The enabled IRC account is
    // now first and the only one signed in, so choosing afresh would write the nickname there.
    ASSERT_TRUE(client->setNickname(u"Me again").ok());
    EXPECT_EQ(me().alias, u"Me again");
    EXPECT_EQ(irc().alias, u"Other");
    EXPECT_EQ(client->localNickname().value(), u"Me again");
    // Found once per run, not once per call.
    EXPECT_EQ(fake->callsOf("PurpleAccountsFind"), 1);

    // An IRC account of the same name is another account.
    fake->restart(1000);
    // Taken before the next lines change names, because irc() searches by the very name that is
    // about to be replaced.
    FakePurpleService::Account& ircAccount = irc();
    // Now the right name exists only under the wrong protocol, so a match on the name alone would
    // be a mistake.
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
    // Two restarts of 1000 put the account at 2011 and the conversation at 2040. The reply works
    // although the account Quib had attached to is gone, since it needs only the conversation the
    // message came in.
    fake->receive(kAccount + 2000, kSender, u"hi", kConversation + 2000);
    ASSERT_EQ(fake->sent.size(), 1u);
    EXPECT_EQ(fake->sent[0].conversation, kConversation + 2000);
}

// The nickname read at start cannot tell an empty alias from one equal to the account name: both
// read me@localhost/finch. Restore passes that same text in either case yet must leave the first
// empty and the second set, so the client has to remember which of the two it found.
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
        // Where no alias was set, the tag follows the account name, as in me@localhost/finch [Quib
        // Loaded].
        EXPECT_EQ(me().alias, (c.alias.empty() ? u"me@localhost/finch" : c.alias) + u" [Quib Loaded]") << c.behaviour;
        // The client quits (keeping the tag) and comes back with the IRC account first and XMPP offline.
        fake->restart(1000);
        std::swap(fake->accounts[1], fake->accounts[2]);
        me().connected = false;
        ASSERT_TRUE(restore(*client).ok()) << c.behaviour;
        EXPECT_EQ(me().alias, c.restored) << c.behaviour;
        EXPECT_EQ(irc().alias, u"Other") << c.behaviour;
        EXPECT_EQ(fake->currentStatusType, 2) << c.behaviour;
        // Puts the order and the sign-in state back for the next case, as the fake keeps both.
        std::swap(fake->accounts[1], fake->accounts[2]);
        me().connected = true;
    }
}

// Nickname and status are checked apart from each other. What the client kept is not written
// again, and each one that is set again brings one notice, so the crash gives two and the quit
// none.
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
        // The restart keeps the alias and status, so a loss is made by overwriting them with the
        // values from before Quib's start.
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
        // The id is read from the account, because each case adds another 1000 to it.
        fake->receive(me().id, kSender, u"hi", kConversation + 1000);
        EXPECT_EQ(me().alias, u"Mine") << c.behaviour;
        EXPECT_EQ(fake->currentStatusType, 2) << c.behaviour;
    }
}

// A client just started may be too busy to answer in time: what it kept is
// looked at once it answers again, not given up.
TEST_F(PurpleClientTest, AClientBackThatDoesNotAnswerInTimeHasItsMarksLookedAtOnceItAnswers) {
    struct Case {
        const char* behaviour;
        std::set<std::string> unanswered;
        bool restoredFirst;  // a Restore carried out before the client went
        std::size_t saidAtFirst;  // of what could be looked at
    };
    const Case cases[] = {
        {"the marks: the account not found in time", {"PurpleAccountsFind"}, false, 0},
        {"the marks: nothing read in time", {"PurpleAccountGetAlias", "PurplePrimitiveGetTypeFromId"}, false, 0},
        {"the marks: the status not read in time", {"PurpleSavedstatusGetCurrent"}, false, 1},
        {"the Restore: nothing read in time", {"PurpleAccountGetAlias", "PurplePrimitiveGetTypeFromId"}, true, 0},
        {"the Restore: the status not read in time", {"PurpleSavedstatusGetCurrent"}, true, 1},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.behaviour);
        notices.clear();
        me().alias = u"Me";
        auto client = started();
        ASSERT_TRUE(client);
        if (c.restoredFirst) {
            ASSERT_TRUE(restore(*client).ok());
        }
        // Killed before it saved anything: back with what it had before Quib.
        fake->restart(1000);
        me().alias = c.restoredFirst ? u"Me [Quib Loaded]" : u"Me";
        fake->currentStatusType = c.restoredFirst ? 5 : 2;
        fake->failing = c.unanswered;
        fake->isAnswering = false;
        fake->back();
        EXPECT_EQ(notices.size(), c.saidAtFirst) << "nothing is said of what was not looked at";
        fake->failing.clear();
        fake->isAnswering = true;
        fake->listener->answeringAgain();
        EXPECT_EQ(me().alias, c.restoredFirst ? u"Me" : u"Me [Quib Loaded]");
        EXPECT_EQ(fake->currentStatusType, c.restoredFirst ? 2 : 5);
        EXPECT_EQ(notices.size(), 2u);
        // Once: answering again later sets nothing again.
        me().alias = u"Mine";
        fake->listener->answeringAgain();
        EXPECT_EQ(me().alias, u"Mine");
    }
}

TEST_F(PurpleClientTest, AfterRestoreNothingIsSetAgain) {
    auto client = started();
    ASSERT_TRUE(client);
    ASSERT_TRUE(restore(*client).ok());
    fake->restart(1000);
    // This alias is neither the restored nickname nor the tagged one. After a Restore Quib has no
    // claim on it and leaves it alone.
    me().alias = u"Someone";
    const auto callsBefore = fake->calls.size();
    fake->back();
    EXPECT_EQ(me().alias, u"Someone");
    EXPECT_EQ(fake->currentStatusType, 2);
    EXPECT_TRUE(notices.empty());
    for (std::size_t i = callsBefore; i < fake->calls.size(); ++i)
        EXPECT_NE(fake->calls[i].find("Set"), 0u) << "wrote " << fake->calls[i];
}

TEST_F(PurpleClientTest, AMarkThatRanOutOfTimeSaysItMayStillHappen) {
    struct Case {
        const char* behaviour;
        const char* failing;
        bool answering;
        bool tag;  // the tag, else Away
        bool mayStillHappen;
    };
    const Case cases[] = {
        {"the tag ran out of time", "PurpleAccountSetAlias", false, true, true},
        {"Away ran out of time", "PurpleSavedstatusActivate", false, false, true},
        {"a question before Away ran out of time", "PurplePrimitiveGetTypeFromId", false, false, false},
        {"the client refused the tag", "PurpleAccountSetAlias", true, true, false},
    };
    for (const Case& c : cases) {
        fake->failing.clear();
        fake->isAnswering = true;
        auto client = attach();
        ASSERT_TRUE(client) << c.behaviour;
        // Read while the fake still answers, since the step made to fail comes only after
        // start-up's first question.
        const std::u16string name = client->localNickname().value();
        // For the Away cases the tag has to succeed first, as in start-up, so that the failure
        // belongs to the status alone.
        if (!c.tag) {
            ASSERT_TRUE(client->setNickname(name + u" [Quib Loaded]").ok()) << c.behaviour;
        }
        fake->failing = {c.failing};
        fake->isAnswering = c.answering;
        const Outcome marked =
            c.tag ? client->setNickname(name + u" [Quib Loaded]") : client->setStatus(StatusCode::Away);
        ASSERT_FALSE(marked.ok()) << c.behaviour;
        // The warning depends on which call ran out. An unanswered change may still be carried out
        // by a slow client, an unanswered question changes nothing, and a refusal from an
        // answering client is final.
        EXPECT_EQ(marked.error().find("did not answer in time and may still carry out part of the change") !=
                      std::string::npos,
                  c.mayStillHappen)
            << c.behaviour << ": " << marked.error();
        EXPECT_NE(marked.error().find(c.failing), std::string::npos) << c.behaviour << ": " << marked.error();
    }
}

TEST_F(PurpleClientTest, ARestoreTheClientCannotCarryOutIsKeptForWhenItIsBack) {
    struct Case {
        const char* behaviour;
        bool present;  // false: the client is gone
        bool answering;
        bool restarts;  // it comes back as a new run, else it answers again
    };
    const Case cases[] = {
        {"the client is gone, and starts again", false, true, true},
        {"the client does not answer, and answers again", true, false, false},
        {"the client does not answer, and is restarted", true, false, true},
    };
    for (const Case& c : cases) {
        notices.clear();
        nicknamesSet.clear();
        statusesSet.clear();
        // The previous case may have left the client gone or silent, and start-up needs it present
        // and answering.
        fake->isPresent = fake->isAnswering = true;
        me().alias = u"Me";
        auto client = started();
        ASSERT_TRUE(client) << c.behaviour;
        fake->isPresent = c.present;
        fake->isAnswering = c.answering;
        // Both the calls that read and write the alias and the one that activates a status fail,
        // so neither half of the Restore can get through.
        fake->failing = {"PurpleAccountGetAlias", "PurpleAccountSetAlias", "PurpleSavedstatusActivate"};
        const auto aliasesBefore = fake->callsOf("PurpleAccountSetAlias");
        // Quib goes on: Restore succeeds for the program, and says at once what is left for later.
        ASSERT_TRUE(restore(*client).ok()) << c.behaviour;
        EXPECT_EQ(me().alias, u"Me [Quib Loaded]") << c.behaviour;
        // Nickname and status are both put off, yet the user is told once, not once for each.
        EXPECT_EQ(notices.size(), 1u) << c.behaviour;
        EXPECT_TRUE(noticed("your nickname and status will be restored when Pidgin/Finch is back")) << c.behaviour;
        // Only the tag has been announced so far. A Restore that is put off must not report the
        // old nickname as set while the contact still sees the tag.
        EXPECT_EQ(nicknamesSet, (std::vector<std::u16string>{u"Me [Quib Loaded]"})) << c.behaviour;

        fake->failing.clear();
        fake->isPresent = fake->isAnswering = true;
        if (c.restarts) {
            fake->restart(1000);
            fake->back();
        } else {
            // The same run goes on, so ids remain valid and no restart is reported. The kept
            // Restore has to be carried out on this signal as well.
            fake->listener->answeringAgain();
        }
        EXPECT_EQ(me().alias, u"Me") << c.behaviour;
        EXPECT_EQ(fake->currentStatusType, 2) << c.behaviour;
        EXPECT_GT(fake->callsOf("PurpleAccountSetAlias"), aliasesBefore) << c.behaviour;
        EXPECT_TRUE(noticed("the Restore asked for meanwhile is carried out")) << c.behaviour;
        EXPECT_EQ(nicknamesSet.back(), u"Me") << c.behaviour << ": told once it is done";
        EXPECT_EQ(statusesSet.back(), StatusCode::Online) << c.behaviour;
        // Once.
        const auto calls = fake->calls.size();
        fake->listener->answeringAgain();
        // A second signal costs no call, so the kept Restore was dropped once it was done.
        EXPECT_EQ(fake->calls.size(), calls) << c.behaviour;
    }
}

TEST_F(PurpleClientTest, WhileQuibEndsARestoreIsNeitherCarriedOutNorKept) {
    // Quib ends without restoring, as Exit does: a Restore asked for on the way out asks the client nothing.
    auto client = started();
    ASSERT_TRUE(client);
    fake->isEnding = true;
    const auto before = fake->calls.size();
    // Success here means there is nothing for the program to report. The checks below show that
    // the tag and Away are still in place.
    EXPECT_TRUE(restore(*client).ok());
    EXPECT_EQ(fake->calls.size(), before);
    EXPECT_EQ(me().alias, u"Me [Quib Loaded]");
    EXPECT_EQ(fake->currentStatusType, 5);
    EXPECT_TRUE(notices.empty()) << "nothing is kept for later, so nothing is said";
}

// The fake is present and answering, so the failure is a refusal and not a delay. It goes back to
// the caller with the name of the call, and nothing is kept for later, which the empty list of
// notices shows.
TEST_F(PurpleClientTest, ARestoreTheClientRefusesStillFails) {
    auto client = started();
    ASSERT_TRUE(client);
    fake->failing = {"PurpleAccountSetAlias"};
    const Outcome restored = restore(*client);
    ASSERT_FALSE(restored.ok());
    EXPECT_NE(restored.error().find("PurpleAccountSetAlias"), std::string::npos) << restored.error();
    EXPECT_TRUE(notices.empty());
}

TEST_F(PurpleClientTest, ARestoreAskedForWhileACallWaitsIsCarriedOutOnceTheWaitIsOver) {
    auto client = started();
    ASSERT_TRUE(client);
    // The Restore comes in while a message's reply waits for the client.
    recorder.during = [this, &client](Recorder& r) {
        // The fake runs this step in the middle of the named call, which imitates a user's command
        // handled while Quib waits for an answer.
        fake->during["PurpleConvImSend"] = [this, &client] {
            // Counted inside the send, so the send itself is not included. A call made here would
            // be nested in the one still waiting.
            const auto before = fake->calls.size();
            EXPECT_TRUE(restore(*client).ok());
            EXPECT_EQ(fake->calls.size(), before) << "nothing is asked of the client inside another call";
        };
        EXPECT_TRUE(r.session->sendText(u"", u"Hello ").ok());
        // Removes the step so a later send does not ask for another Restore.
        fake->during.clear();
    };
    receive(*client, u"hi");
    EXPECT_EQ(me().alias, u"Me [Quib Loaded]");
    // Setting the nickname and setting the status were both put off, but they share a single task.
    // Until it runs, the tag stays.
    ASSERT_EQ(fake->tasks.size(), 1u);
    fake->settle();
    EXPECT_EQ(me().alias, u"Me");
    EXPECT_EQ(fake->currentStatusType, 2);
    EXPECT_TRUE(notices.empty()) << "nothing to say: it was done as soon as it could be";
}

TEST_F(PurpleClientTest, TheUsersChangesWinOverQuibsMarksAndOverRestore) {
    struct Case {
        const char* behaviour;
        std::u16string userAlias;  // empty: the user left the alias alone
        PurpleId userStatus;       // 0: the user left the status alone
        bool crash;                // the client comes back having saved nothing since Quib's marks
    };
    const Case cases[] = {
        {"the user's alias, saved by the client", u"Me At Work", 0, false},
        {"the user's status, saved by the client", u"", 2, false},
        {"both", u"Me At Work", 2, false},
    };
    for (const Case& c : cases) {
        notices.clear();
        // The fake carries over from case to case, so alias and status start afresh here, with a
        // nickname that differs from the one the user picks later.
        me().alias = u"Me Myself";
        fake->currentStatusType = 2;
        auto client = started();
        ASSERT_TRUE(client) << c.behaviour;
        // Goes through the fake's step for a change by the user, not through the bare field,
        // because the client has to hear of it to give way.
        if (!c.userAlias.empty()) fake->userSetsAlias(me().id, c.userAlias);
        if (c.userStatus != 0) fake->userSetsStatus(c.userStatus);
        // Noted before the restart, as the expected state depends on the case: the user's own
        // value where one was set, else Quib's mark.
        const std::u16string aliasNow = me().alias;
        const PurpleId statusNow = fake->currentStatusType;
        // The client quits, keeping what it has, and comes back.
        fake->restart(1000);
        fake->back();
        EXPECT_EQ(me().alias, aliasNow) << c.behaviour << ": not set again after the restart";
        EXPECT_EQ(fake->currentStatusType, statusNow) << c.behaviour;

        ASSERT_TRUE(restore(*client).ok()) << c.behaviour;
        // Each half is decided apart from the other. With only the status changed by the user, the
        // alias still returns to Me Myself.
        EXPECT_EQ(me().alias, c.userAlias.empty() ? u"Me Myself" : c.userAlias) << c.behaviour;
        EXPECT_EQ(noticed("Restore left your nickname as you set it in Pidgin/Finch: \"Me At Work\""),
                  !c.userAlias.empty())
            << c.behaviour;
        EXPECT_EQ(noticed("Restore left your status as you set it"), c.userStatus != 0) << c.behaviour;
        // The result is 2 in each case, whether Restore set it or the user had, so it is the
        // notice above that tells the two apart.
        EXPECT_EQ(fake->currentStatusType, 2) << c.behaviour;
    }
}

TEST_F(PurpleClientTest, QuibsOwnChangesAreNotTakenForTheUsers) {
    auto client = started();
    ASSERT_TRUE(client);
    // The client tells of every change; those Quib made are told to it as no one else's by the D-Bus side.
    fake->restart(1000);
    // Takes both marks away as a crash would. Had Quib taken its own earlier changes for the
    // user's, it would now give way and leave them off.
    me().alias = u"Me";
    fake->currentStatusType = 2;
    fake->back();
    EXPECT_EQ(me().alias, u"Me [Quib Loaded]");
    EXPECT_EQ(fake->currentStatusType, 5);
    EXPECT_EQ(notices.size(), 2u);
}

TEST_F(PurpleClientTest, AfterRestoreAClientBackWithQuibsMarksIsRestoredAgainOnce) {
    me().alias = u"Me";
    auto client = started();
    ASSERT_TRUE(client);
    ASSERT_TRUE(restore(*client).ok());
    // Killed before it saved the Restore: it comes back with the tag and Away.
    fake->restart(1000);
    // These are exactly Quib's marks, which is how the client can tell an unsaved Restore from a
    // nickname or status the user chose.
    me().alias = u"Me [Quib Loaded]";
    fake->currentStatusType = 5;
    fake->back();
    EXPECT_EQ(me().alias, u"Me");
    EXPECT_EQ(fake->currentStatusType, 2);
    EXPECT_TRUE(noticed("it is restored again"));
    EXPECT_TRUE(noticed("Available is set again"));
    // Once: a later restart with the marks again is left alone.
    fake->restart(1000);
    me().alias = u"Me [Quib Loaded]";
    fake->currentStatusType = 5;
    fake->back();
    // The repeat was used up by the first restart, so from now on even a nickname that looks like
    // Quib's stays as it is.
    EXPECT_EQ(me().alias, u"Me [Quib Loaded]");
    EXPECT_EQ(fake->currentStatusType, 5);
}

TEST_F(PurpleClientTest, TheSessionBusGoneEndsEverything) {
    auto client = attach();
    ASSERT_TRUE(client);
    fake->listener->busGone();
    // Reported through its own callback with a reason, apart from the notices, and once only.
    ASSERT_EQ(lost.size(), 1u);
    EXPECT_NE(lost[0].find("session bus has gone away"), std::string::npos) << lost[0];
}

TEST_F(PurpleClientTest, AChatRoomOccupantIsItsOwnContactNamedByItsNick) {
    constexpr PurpleId kRoom = 60;
    constexpr PurpleId kWhisper = 61;
    fake->rooms = {{kRoom, kAccount, u"lounge@conference.localhost"}};
    fake->conversations.push_back({kWhisper, kAccount, u"lounge@conference.localhost/Zed", u"Zed"});
    auto client = attach();
    ASSERT_TRUE(client);
    recorder.during = [](Recorder& r) {
        auto name = r.user->userName();
        ASSERT_TRUE(name.ok());
        EXPECT_TRUE(r.session->sendText(u"", name.value() + u":) No Problem ").ok());
    };
    receive(*client, u"ty", 0, u"lounge@conference.localhost/Zed");
    EXPECT_EQ(recorder.user->userName().value(), u"Zed");
    EXPECT_EQ(recorder.user->address(), u"lounge@conference.localhost/Zed");
    EXPECT_FALSE(recorder.user->nameIsOwn()) << "a nick in a room is the occupant's own choice";
    ASSERT_EQ(fake->sent.size(), 1u);
    EXPECT_EQ(fake->sent[0].conversation, kWhisper);
    EXPECT_EQ(fake->sent[0].html, u"Zed:) No Problem ");
}

TEST_F(PurpleClientTest, ConversationKeysNameTheContactAsTheProtocolDoes) {
    fake->rooms = {{60, kAccount, u"lounge@conference.localhost"}};
    auto client = attach();
    ASSERT_TRUE(client);
    client->subscribe(&recorder);
    // Delivers a message and reads the key from the session it brought. If no event came, the
    // recorder would still hold the session before it, so the senders used here must be ones that
    // reach the handler.
    const auto keyOf = [&](PurpleId account, const std::u16string& sender) {
        fake->receive(account, sender, u"hi", kConversation);
        return recorder.session ? recorder.session->conversationKey() : std::u16string();
    };
    struct Case {
        const char* behaviour;
        PurpleId account;
        std::u16string sender;
        PurpleId otherAccount;
        std::u16string other;
        bool same;
    };
    // Equal keys mean one conversation. Device and letter case must not split a contact in two,
    // while a room's nick and the receiving account must keep different people apart.
    const Case cases[] = {
        {"two devices of one contact", kAccount, u"ann@localhost/script", kAccount, u"ann@localhost/phone", true},
        {"a contact in other letters", kAccount, u"ann@localhost/a", kAccount, u"Ann@LocalHost/b", true},
        {"two contacts", kAccount, u"ann@localhost/a", kAccount, u"bob@localhost/a", false},
        {"a room's occupant and the room", kAccount, u"lounge@conference.localhost/Zed", kAccount,
         u"lounge@conference.localhost", false},
        {"two occupants of a room", kAccount, u"lounge@conference.localhost/Zed", kAccount,
         u"lounge@conference.localhost/Amy", false},
        {"an IRC nick in other letters", kIrc, u"bob", kIrc, u"BOB", true},
        {"the same name on two accounts", kAccount, u"bob", kIrc, u"bob", false},
    };
    for (const Case& c : cases)
        EXPECT_EQ(keyOf(c.account, c.sender) == keyOf(c.otherAccount, c.other), c.same) << c.behaviour;
    // The account is named by its protocol and user name, which outlive a restart of the client.
    const std::u16string before = keyOf(kIrc, u"bob");
    fake->restart(1000);
    // The account's id is 1012 by now and no longer 12, so a key built from the id would differ
    // here.
    EXPECT_EQ(keyOf(kIrc + 1000, u"bob"), before);
}

TEST_F(PurpleClientTest, AnEmptyLineIsNotSentWhereLinesGoApart) {
    fake->conversations.push_back({41, kIrc, u"bob", u"bob"});
    auto client = attach();
    ASSERT_TRUE(client);
    client->subscribe(&recorder);
    // Form feeds separate the lines of the reply, and the two in a row make an empty line.
    recorder.during = [](Recorder& r) {
        EXPECT_TRUE(r.session->sendText(u"", u"Please Select An Option\f\f!Food\f!Drink\f!Play").ok());
    };
    fake->receive(kIrc, u"bob", u"options", 41);
    fake->receive(kAccount, kSender, u"options", kConversation);
    ASSERT_EQ(fake->sent.size(), 2u);
    // On IRC the empty line is left out, so the two form feeds give one break. XMPP carries the
    // text as a whole and keeps both.
    EXPECT_EQ(fake->sent[0].html, u"Please Select An Option<br>!Food<br>!Drink<br>!Play") << "IRC";
    EXPECT_EQ(fake->sent[1].html, u"Please Select An Option<br><br>!Food<br>!Drink<br>!Play") << "XMPP";
}

TEST_F(PurpleClientTest, TheClientStopsListeningWhenItGoes) {
    auto client = attach();
    ASSERT_TRUE(client);
    EXPECT_NE(fake->listener, nullptr);
    // Drops the test's hold on the client. The fake must lose its listener at that moment, or its
    // next event would reach a destroyed object.
    client.reset();
    EXPECT_EQ(fake->listener, nullptr);
}

}  // namespace
}  // namespace quib
