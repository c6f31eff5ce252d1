// Quib on its own XMPP session, against a stand-in for the server: start-up
// reads, tags and puts back the published nickname, sets Away and Available
// as the resource's presence, answers into the same conversation, and signs
// in again after a loss with the time injected.
#include <gtest/gtest.h>

#include <algorithm>
#include <memory>
#include <optional>
#include <set>
#include <string>
#include <vector>

#include "app/Quib.h"
#include "common/Utf.h"
#include "messenger/UnansweredJournal.h"
#include "messenger/xmpp/XmppClient.h"
#include "messenger/xmpp/XmppNamespaces.h"
#include "tests/fakes/FakeMessenger.h"
#include "tests/fakes/FakeXmppConnection.h"

namespace quib::xmpp {
namespace {

using namespace std::chrono_literals;

constexpr std::u16string_view kSite = u"quib.example";

class StartingFactory final : public MessengerFactory {
public:
    explicit StartingFactory(std::shared_ptr<XmppClient> client) : client_(std::move(client)) {}
    Result<std::shared_ptr<MessengerClient>> create() override {
        if (Outcome started = client_->start(); !started)
            return Result<std::shared_ptr<MessengerClient>>::failure(started);
        return Result<std::shared_ptr<MessengerClient>>::of(client_);
    }

private:
    std::shared_ptr<XmppClient> client_;
};

// The journal in memory, as the store behind it would keep it.
class MemoryJournal final : public UnansweredJournal {
public:
    Outcome keep(const JournalEntry& entry) override {
        kept.push_back(entry);
        kept.back().id = static_cast<std::int64_t>(kept.size());
        return Outcome::success();
    }
    Result<std::vector<JournalEntry>> entries() override { return Result<std::vector<JournalEntry>>::of(kept); }
    Result<std::size_t> waiting() override {
        return Result<std::size_t>::of(kept.size() - static_cast<std::size_t>(readTo));
    }
    Outcome readUpTo(std::int64_t id) override {
        readTo = std::max(readTo, id);
        return Outcome::success();
    }
    std::vector<JournalEntry> kept;
    std::int64_t readTo = 0;
};

class XmppClientTest : public ::testing::Test {
protected:
    fakes::FakeXmppConnection server;
    Clock::time_point now{};
    std::vector<std::string> notices;
    std::shared_ptr<XmppClient> client = std::make_shared<XmppClient>(
        server, XmppAddress{"me", "example.org", "quib"}, [this](const std::string& said) { notices.push_back(said); },
        [this] { return now; });
    StartingFactory factory{client};
    const ReplyTable table{kSite};
    fakes::NoWindows windows;
    fakes::FakeCanvas canvas;
    Quib quib{table, kSite, factory, windows, canvas};

    // A run of the program's loop.
    void run() {
        server.pump();
        client->tick();
    }

    void contactWrites(const std::string& from, const std::string& text, const std::string& type = "chat") {
        XmlElement message("message");
        message.set("from", from).set("to", "me@example.org/quib").set("type", type);
        message.addText("body", text);
        server.deliver(message);
        run();
    }

    std::vector<XmlElement> replies() const { return server.sentOf("message"); }

    // The presence Quib's resource last sent: its show ("" for available) and priority.
    std::pair<std::string, std::string> lastPresence() const {
        const auto sent = server.sentOf("presence");
        if (sent.empty()) return {"none", ""};
        const XmlElement& last = sent.back();
        const XmlElement* show = last.child("show");
        const XmlElement* priority = last.child("priority");
        return {show != nullptr ? show->text : "", priority != nullptr ? priority->text : ""};
    }
};

TEST_F(XmppClientTest, StartUpReadsThePublishedNicknameTagsItAndSetsAway) {
    server.publishedNick = "Sam";
    ASSERT_TRUE(quib.Form_Load().ok());
    EXPECT_EQ(quib.Text1(), u"Sam");
    EXPECT_EQ(quib.Text3(), u"Sam");
    EXPECT_EQ(server.publishedNick, "Sam [Quib Loaded]");
    // Asked of the server both times: the two reads at start-up.
    int reads = 0;
    for (const XmlElement& iq : server.sentOf("iq")) {
        const XmlElement* pubsub = iq.child("pubsub", ns::kPubsub);
        if (pubsub != nullptr && pubsub->child("items") != nullptr) ++reads;
    }
    EXPECT_EQ(reads, 2);
    // No other client of the user's is online: priority 0.
    EXPECT_EQ(lastPresence(), std::make_pair(std::string("away"), std::string("0")));
    // No conversation window: no greeting goes anywhere.
    EXPECT_TRUE(replies().empty());
}

TEST_F(XmppClientTest, RestorePublishesTheOriginalOrRemovesQuibsItemWhereThereWasNone) {
    struct Case {
        const char* behaviour;
        std::optional<std::string> published;
        std::u16string tagged;
    };
    const Case cases[] = {
        {"a published nickname comes back", "Sam", u"Sam [Quib Loaded]"},
        {"a tag left by an earlier run is not kept", "Sam [Quib Loaded]", u"Sam [Quib Loaded]"},
        {"no nickname: the local part is tagged, and nothing is left published", std::nullopt, u"me [Quib Loaded]"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.behaviour);
        fakes::FakeXmppConnection fresh;
        fresh.publishedNick = c.published;
        auto session = std::make_shared<XmppClient>(fresh, XmppAddress{"me", "example.org", "quib"}, nullptr);
        StartingFactory starting(session);
        Quib fresher(table, kSite, starting, windows, canvas);
        ASSERT_TRUE(fresher.Form_Load().ok());
        EXPECT_EQ(fresh.publishedNick, std::optional<std::string>(quib::toUtf8(c.tagged)));
        ASSERT_TRUE(fresher.RON_Click().ok());
        const std::optional<std::string> original =
            c.published ? std::optional<std::string>("Sam") : std::optional<std::string>();
        EXPECT_EQ(fresh.publishedNick, original);
        const XmlElement presence = fresh.sentOf("presence").back();
        EXPECT_EQ(presence.child("show"), nullptr) << "available has no show";
        EXPECT_EQ(presence.child("priority")->text, "0");
        // Twice is as once.
        ASSERT_TRUE(fresher.RON_Click().ok());
        EXPECT_EQ(fresh.publishedNick, original);
    }
}

TEST_F(XmppClientTest, StartUpFailsWithTheReasonTheConnectionGave) {
    struct Case {
        XmppEnded ended;
        const char* said;
    };
    const Case cases[] = {
        {{XmppLoss::UntrustedCertificate, "self-signed certificate"}, "not trusted (self-signed certificate)"},
        {{XmppLoss::NoTls, {}}, "offers no TLS"},
        {{XmppLoss::NotAuthorized, {}}, "refused the password"},
        {{XmppLoss::Network, "Connection refused"}, "Connection refused"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.said);
        fakes::FakeXmppConnection refusing;
        refusing.failingAttempts.push_back(c.ended);
        auto session = std::make_shared<XmppClient>(refusing, XmppAddress{"me", "example.org", "quib"}, nullptr);
        const Outcome started = session->start();
        ASSERT_FALSE(started.ok());
        EXPECT_NE(started.error().find(c.said), std::string::npos) << started.error();
        // Start-up does not try again: the program ends with the reason.
        EXPECT_EQ(refusing.attempts, 1);
    }
    // A connection that cannot even begin fails start-up with its own reason, and is not tried again either.
    fakes::FakeXmppConnection unstartable;
    unstartable.refuseToStart = true;
    auto session = std::make_shared<XmppClient>(unstartable, XmppAddress{"me", "example.org", "quib"}, nullptr);
    const Outcome started = session->start();
    ASSERT_FALSE(started.ok());
    EXPECT_EQ(started.error(), "refused to start");
    EXPECT_FALSE(session->wakeAt().has_value());
}

TEST_F(XmppClientTest, ASignalEndsEveryWaitForTheServerAtOnce) {
    bool signalled = false;
    client->setInterrupted([&] { return signalled; });
    // Signing in to a server that neither lets in nor refuses.
    server.stuck = true;
    signalled = true;
    Outcome started = client->start();
    ASSERT_FALSE(started.ok());
    EXPECT_EQ(started.error(), "interrupted by a signal");
    EXPECT_FALSE(client->wakeAt().has_value()) << "no attempt follows";

    // A request to a server that does not answer, and a status that waits to go out.
    fakes::FakeXmppConnection quiet;
    auto session = std::make_shared<XmppClient>(quiet, XmppAddress{"me", "example.org", "quib"}, nullptr);
    session->setInterrupted([&] { return signalled; });
    signalled = false;
    ASSERT_TRUE(session->start().ok());
    quiet.silent = true;
    signalled = true;
    const auto read = session->localNickname();
    ASSERT_FALSE(read.ok());
    EXPECT_EQ(read.error(), "interrupted by a signal");
}

TEST_F(XmppClientTest, ASilentServerFailsTheReadInsteadOfHanging) {
    ASSERT_TRUE(client->start().ok());
    server.silent = true;
    const auto read = client->localNickname();
    ASSERT_FALSE(read.ok());
    EXPECT_NE(read.error().find("did not answer"), std::string::npos);
}

TEST_F(XmppClientTest, ARefusedPublicationFailsTheStep) {
    server.publishedNick = "Sam";
    server.refusePublish = "forbidden";
    const Outcome loaded = quib.Form_Load();
    ASSERT_FALSE(loaded.ok());
    EXPECT_NE(loaded.error().find("Could not set your nickname"), std::string::npos);
    EXPECT_NE(loaded.error().find("forbidden"), std::string::npos);
}

TEST_F(XmppClientTest, AnswersIntoTheSameConversationFromTheUsersAddress) {
    server.roster = {{"ann@example.org", "Ann Example"}};
    ASSERT_TRUE(quib.Form_Load().ok());
    XmlElement threaded("message");
    threaded.set("from", "ann@example.org/laptop").set("type", "normal");
    threaded.addText("body", "hi");
    threaded.addText("thread", "t-1");
    server.deliver(threaded);
    run();
    ASSERT_EQ(replies().size(), 1U);
    const auto sent = replies();
    const XmlElement& reply = sent[0];
    EXPECT_EQ(reply.get("to"), "ann@example.org/laptop");
    EXPECT_EQ(reply.get("type"), "normal");
    EXPECT_EQ(reply.child("body")->text, "Hello ");
    EXPECT_EQ(reply.child("thread")->text, "t-1");
    // No header, no markup: the plain text alone.
    EXPECT_EQ(reply.children.size(), 2U);
    EXPECT_EQ(quib.List1().line(0), u"Ann Example: Hello");

    // A room's message and the user's other resource get nothing.
    contactWrites("room@rooms.example.org/Ann", "hi", "groupchat");
    contactWrites("me@example.org/phone", "hi");
    EXPECT_EQ(replies().size(), 1U);
}

TEST_F(XmppClientTest, MessagesArrivingWhileQuibWaitsForTheServerAreAnsweredAfter) {
    server.publishedNick = "Sam";
    ASSERT_TRUE(client->start().ok());
    // A message comes in during the nickname's read: not answered from inside that wait.
    XmlElement early("message");
    early.set("from", "ann@example.org/laptop").set("type", "chat");
    early.addText("body", "hi");
    server.deliver(early);
    ASSERT_TRUE(quib.Form_Load().ok());
    EXPECT_TRUE(replies().empty());
    EXPECT_TRUE(client->wakeAt().has_value()) << "the loop is told to run at once";
    run();
    EXPECT_EQ(replies().size(), 1U);
}

TEST_F(XmppClientTest, OutgoingTextCarriesNoCharacterXmlCannotHold) {
    ASSERT_TRUE(quib.Form_Load().ok());
    contactWrites("ann@example.org/laptop", "options");
    ASSERT_EQ(replies().size(), 1U);
    // The menu's form feeds arrive as line breaks.
    EXPECT_EQ(replies()[0].child("body")->text, "Please Select An Option\n\n!Food\n!Drink\n!Play");
}

TEST_F(XmppClientTest, TheContactIsNamedByTheRosterElseItsNicknameElseTheLocalPartOrInARoomByItsNicknameThere) {
    server.roster = {{"ann@example.org", "Ann Example"}, {"nameless@example.org", ""}};
    server.contactNicks = {{"bob@example.net", "Bobby"}, {"ann@example.org", "Annie"}};
    ASSERT_TRUE(quib.Form_Load().ok());
    struct Case {
        const char* from;
        const char* nickInMessage;
        const char* logged;
        bool inRoom = false;  // a private message from a chat room's occupant
    };
    const Case cases[] = {
        {"ann@example.org/laptop", "", "Ann Example: :) No Problem"},
        {"Ann@Example.org/desk", "", "Ann Example: :) No Problem"},
        {"bob@example.net/home", "", "Bobby: :) No Problem"},
        {"carol@example.net/home", "Caro", "Caro: :) No Problem"},
        {"nameless@example.org/x", "", "nameless: :) No Problem"},
        {"dave@example.net/x", "", "dave: :) No Problem"},
        // Not "lounge", the room: the occupant, even one who shares a roster name's address.
        {"lounge@conference.example.org/Zed", "", "Zed: :) No Problem", true},
        {"lounge@conference.example.org/ann@example.org", "", "ann@example.org: :) No Problem", true},
    };
    std::size_t line = 0;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.from);
        XmlElement message("message");
        message.set("from", c.from).set("type", "chat");
        message.addText("body", "ty");
        if (*c.nickInMessage != '\0') message.addText("nick", c.nickInMessage).set("xmlns", ns::kNick);
        if (c.inRoom) message.add(XmlElement("x")).set("xmlns", ns::kMucUser);
        server.deliver(message);
        run();
        ASSERT_EQ(quib.List1().size(), line + 1);
        EXPECT_EQ(quib::toUtf8(quib.List1().line(line)), c.logged);
        ++line;
    }
}

TEST_F(XmppClientTest, StrangersWhoseNicknameNeverComesDelayNoOneElse) {
    server.roster = {{"ann@example.org", "Ann Example"}};
    server.contactNicks = {{"late@example.net", "Latecomer"}};
    for (int i = 0; i < 20; ++i) server.unansweredNicks.insert("s" + std::to_string(i) + "@evil.test");
    ASSERT_TRUE(quib.Form_Load().ok());
    for (int i = 0; i < 20; ++i) {
        XmlElement message("message");
        message.set("from", "s" + std::to_string(i) + "@evil.test/x").set("type", "chat");
        message.addText("body", "ty");
        server.deliver(message);
    }
    // The contact's message comes after the twenty, and no time passes.
    contactWrites("ann@example.org/laptop", "ty");
    ASSERT_EQ(quib.List1().size(), 1U);
    EXPECT_EQ(quib.List1().line(0), u"Ann Example: :) No Problem");
    ASSERT_TRUE(client->wakeAt().has_value());
    EXPECT_EQ(*client->wakeAt(), now + XmppTimeouts{}.contactNickname) << "the loop sleeps until the strangers' bound";

    // A nickname that arrives in time names its sender.
    contactWrites("late@example.net/x", "ty");
    EXPECT_EQ(quib.List1().line(1), u"Latecomer: :) No Problem");

    // Past the bound the strangers are answered with what is known of them, in the order they wrote.
    now += XmppTimeouts{}.contactNickname;
    run();
    ASSERT_EQ(quib.List1().size(), 22U);
    EXPECT_EQ(quib.List1().line(2), u"s0: :) No Problem");
    EXPECT_EQ(quib.List1().line(21), u"s19: :) No Problem");
    // Asked once each, and not again for their next message.
    const auto asked = [&] {
        int count = 0;
        for (const XmlElement& iq : server.sentOf("iq"))
            if (iq.get("to") == "s0@evil.test") ++count;
        return count;
    };
    EXPECT_EQ(asked(), 1);
    contactWrites("s0@evil.test/x", "ty");
    EXPECT_EQ(quib.List1().size(), 23U);
    EXPECT_EQ(asked(), 1);
}

TEST_F(XmppClientTest, ALostConnectionIsSignedInAgainWithBackoffAndWhatQuibSetIsSentAgain) {
    server.publishedNick = "Sam";
    ASSERT_TRUE(quib.Form_Load().ok());
    server.drop({XmppLoss::ServerShutdown, "stream error system-shutdown"});
    // The attempts after the loss fail eight times before one gets through.
    for (int i = 0; i < 8; ++i) server.failingAttempts.push_back({XmppLoss::Network, "Connection refused"});
    run();
    ASSERT_EQ(notices.size(), 1U);
    EXPECT_NE(notices[0].find("lost the connection"), std::string::npos);

    const int before = server.attempts;
    std::vector<long long> waits;
    auto last = now;
    for (int step = 0; step < 1000 && server.attempts < before + 9; ++step) {
        const int attempts = server.attempts;
        now += 500ms;
        run();
        if (server.attempts != attempts) {
            waits.push_back(std::chrono::duration_cast<std::chrono::seconds>(now - last).count());
            last = now;
        }
    }
    // From the loss: 1 s, then twice as long each time, never more than 60 s.
    EXPECT_EQ(waits, (std::vector<long long>{1, 2, 4, 8, 16, 32, 60, 60, 60}));
    run();
    ASSERT_TRUE(server.isConnected());
    EXPECT_EQ(notices.size(), 2U) << "each loss and return is said once";
    EXPECT_NE(notices.back().find("again"), std::string::npos);
    EXPECT_EQ(lastPresence().first, "away");
    EXPECT_EQ(server.publishedNick, "Sam [Quib Loaded]");
    contactWrites("ann@example.org/laptop", "hi");
    EXPECT_EQ(replies().size(), 1U);
}

TEST_F(XmppClientTest, RestoreWhileTheConnectionIsDownIsSentOnItsReturn) {
    server.publishedNick = "Sam";
    ASSERT_TRUE(quib.Form_Load().ok());
    server.drop({XmppLoss::Network, "Connection reset by peer"});
    run();
    ASSERT_TRUE(quib.RON_Click().ok());
    // The server still has the tag; the return puts the original back, not the tag.
    server.publishedNick = "Sam [Quib Loaded]";
    now += kFirstRetry;
    run();
    run();
    ASSERT_TRUE(server.isConnected());
    EXPECT_EQ(server.publishedNick, "Sam");
    EXPECT_EQ(lastPresence().first, "");
}

TEST_F(XmppClientTest, ALossTryingAgainCannotMendIsSaidOnceAndNotRetried) {
    for (const XmppLoss loss : {XmppLoss::Conflict, XmppLoss::NotAuthorized, XmppLoss::StreamError}) {
        fakes::FakeXmppConnection lost;
        std::vector<std::string> said;
        auto session = std::make_shared<XmppClient>(
            lost, XmppAddress{"me", "example.org", "quib"}, [&](const std::string& s) { said.push_back(s); },
            [this] { return now; });
        ASSERT_TRUE(session->start().ok());
        lost.drop({loss, "stream error"});
        lost.pump();
        const int attempts = lost.attempts;
        for (int i = 0; i < 10; ++i) {
            now += kLongestRetry;
            session->tick();
            lost.pump();
        }
        EXPECT_EQ(lost.attempts, attempts);
        EXPECT_EQ(said.size(), 1U);
        ASSERT_TRUE(session->endedForGood().has_value()) << "the program is told it cannot go on";
        EXPECT_EQ(session->endedForGood()->loss, loss);
        EXPECT_FALSE(session->wakeAt().has_value()) << "nothing left to wake for";
    }
}

TEST_F(XmppClientTest, APasswordRefusedOnSigningInAgainEndsTheSession) {
    ASSERT_TRUE(client->start().ok());
    server.drop({XmppLoss::Network, "Connection reset by peer"});
    server.failingAttempts.push_back({XmppLoss::NotAuthorized, {}});
    run();
    now += kFirstRetry;
    run();
    run();
    ASSERT_TRUE(client->endedForGood().has_value());
    EXPECT_EQ(client->endedForGood()->loss, XmppLoss::NotAuthorized);
    EXPECT_NE(notices.back().find("refused the password"), std::string::npos) << notices.back();
}

TEST_F(XmppClientTest, ALossThatIsRetriedDoesNotEndTheSession) {
    ASSERT_TRUE(client->start().ok());
    server.drop({XmppLoss::Network, "Connection reset by peer"});
    run();
    EXPECT_FALSE(client->endedForGood().has_value());
}

TEST_F(XmppClientTest, TheResourceTakesThePriorityOfTheUsersOtherClientsAndFollowsThem) {
    ASSERT_TRUE(quib.Form_Load().ok());
    struct Step {
        const char* behaviour;
        const char* from;
        const char* type;      // "" for available
        const char* priority;  // nullptr: none given
        const char* expected;  // the priority Quib's resource has after it
    };
    const Step steps[] = {
        {"the user's client at 1", "me@example.org/laptop", "", "1", "1"},
        {"another at 5", "me@example.org/phone", "", "5", "5"},
        {"one that gives no priority counts as 0", "me@example.org/tablet", "", nullptr, "5"},
        {"a stranger's presence is not the user's", "mallory@example.net/x", "", "100", "5"},
        {"nor the account's bare address", "me@example.org", "", "100", "5"},
        {"nor Quib's own resource", "me@example.org/quib", "", "100", "5"},
        {"the highest goes away", "me@example.org/phone", "unavailable", nullptr, "1"},
        {"a priority that is no number counts as 0", "me@example.org/laptop", "", "lots", "0"},
        {"clamped as servers clamp it", "me@example.org/laptop", "", "900", "127"},
        {"a negative one never takes Quib below 0", "me@example.org/laptop", "", "-5", "0"},
    };
    for (const Step& step : steps) {
        SCOPED_TRACE(step.behaviour);
        XmlElement presence("presence");
        presence.set("from", step.from);
        if (*step.type != '\0') presence.set("type", step.type);
        if (step.priority != nullptr) presence.addText("priority", step.priority);
        server.deliver(presence);
        run();
        EXPECT_EQ(lastPresence(), std::make_pair(std::string("away"), std::string(step.expected)));
    }
    // Restore keeps the priority it has.
    XmlElement presence("presence");
    presence.set("from", "me@example.org/laptop");
    presence.addText("priority", "3");
    server.deliver(presence);
    run();
    ASSERT_TRUE(quib.RON_Click().ok());
    EXPECT_EQ(lastPresence(), std::make_pair(std::string(""), std::string("3")));
    // After a loss, nothing the old connection told is kept.
    server.drop({XmppLoss::Network, "reset"});
    run();
    now += kFirstRetry;
    run();
    run();
    ASSERT_TRUE(server.isConnected());
    EXPECT_EQ(lastPresence(), std::make_pair(std::string(""), std::string("0")));
}

TEST_F(XmppClientTest, EverySignInLeavesTheOfflineStoreAndEnablesCarbonsWhereOffered) {
    struct Case {
        const char* behaviour;
        std::set<std::string> features;
    };
    const std::string offline(ns::kOffline);
    const std::string carbons(ns::kCarbons);
    const Case cases[] = {
        {"a server offering neither", {}},
        {"flexible offline retrieval", {offline}},
        {"message carbons", {carbons}},
        {"both", {offline, carbons}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.behaviour);
        fakes::FakeXmppConnection fresh;
        fresh.features = c.features;
        fresh.publishedNick = "Sam";
        auto session = std::make_shared<XmppClient>(fresh, XmppAddress{"me", "example.org", "quib"}, nullptr,
                                                    [this] { return now; });
        StartingFactory starting(session);
        Quib fresher(table, kSite, starting, windows, canvas);
        ASSERT_TRUE(fresher.Form_Load().ok());
        for (int signIn = 0; signIn < 2; ++signIn) {
            SCOPED_TRACE(signIn == 0 ? "at start-up" : "after a loss");
            // What went out in order, from the sign-in on: o headers asked, c carbons, p presence, n nickname.
            std::string order;
            for (const XmlElement& stanza : fresh.sent) {
                const XmlElement* items = stanza.child("query", ns::kDiscoItems);
                const XmlElement* pubsub = stanza.child("pubsub", ns::kPubsub);
                if (items != nullptr && items->get("node") == ns::kOffline) order += 'o';
                if (stanza.child("enable", ns::kCarbons) != nullptr) order += 'c';
                if (stanza.name == "presence") order += 'p';
                if (pubsub != nullptr && pubsub->child("publish") != nullptr) order += 'n';
            }
            const std::string expected = std::string(c.features.count(offline) != 0 ? "o" : "") +
                                         (c.features.count(carbons) != 0 ? "c" : "") +
                                         // Start-up tags, then sets Away; a return sets both again, status first.
                                         (signIn == 0 ? "pnp" : "ppn");
            EXPECT_EQ(order, expected);
            // The first presence is below 0, which no server hands the stored messages to.
            EXPECT_EQ(fresh.sentOf("presence").front().child("priority")->text, std::to_string(kFirstPresencePriority));
            EXPECT_EQ(fresh.sentOf("presence").back().child("priority")->text, "0");
            fresh.sent.clear();
            fresh.drop({XmppLoss::Network, "reset"});
            fresh.pump();
            session->tick();
            now += kFirstRetry;
            fresh.pump();
            session->tick();
            fresh.pump();
            session->tick();
            ASSERT_TRUE(fresh.isConnected());
        }
    }
}

TEST_F(XmppClientTest, TheLinkIsPingedWhenQuietAndASilentOneCountsAsLost) {
    ASSERT_TRUE(quib.Form_Load().ok());
    const auto pings = [&] {
        int count = 0;
        for (const XmlElement& iq : server.sentOf("iq"))
            if (iq.child("ping", ns::kPing) != nullptr && iq.get("to") == "example.org") ++count;
        return count;
    };
    now += LinkCheck::kQuiet - 1s;
    run();
    EXPECT_EQ(pings(), 0);
    now += 1s;
    run();
    EXPECT_EQ(pings(), 1);
    // The server's answer (an error from one that knows no ping would do) is a sign of life.
    run();
    EXPECT_EQ(*client->wakeAt(), now + LinkCheck::kQuiet);

    server.silent = true;
    now += LinkCheck::kQuiet;
    run();
    EXPECT_EQ(pings(), 2);
    now += LinkCheck::kAnswer - 1s;
    run();
    EXPECT_TRUE(notices.empty());
    EXPECT_TRUE(server.isConnected());
    now += 1s;
    run();
    run();
    ASSERT_EQ(notices.size(), 1U);
    EXPECT_NE(notices[0].find("lost the connection"), std::string::npos) << notices[0];
    EXPECT_NE(notices[0].find("said nothing for 60 s"), std::string::npos) << notices[0];
    server.silent = false;
    now += kFirstRetry;
    run();
    run();
    EXPECT_TRUE(server.isConnected());
    EXPECT_EQ(notices.size(), 2U);
}

TEST_F(XmppClientTest, MessagesThatComeAfterAStallAreNotAnsweredLate) {
    // On the roster: no nickname to ask of a silent server.
    server.roster = {{"ann@example.org", "Ann Example"}};
    MemoryJournal journal;
    client->setJournal(&journal);
    ASSERT_TRUE(quib.Form_Load().ok());
    struct Case {
        const char* behaviour;
        std::chrono::seconds afterPing;
        bool answered;
    };
    const Case cases[] = {
        {"a ping just sent: the link is only quiet", LinkCheck::kLate, true},
        {"a ping long unanswered: the link stalled", LinkCheck::kLate + 1s, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.behaviour);
        server.silent = true;
        now += LinkCheck::kQuiet;
        run();
        now += c.afterPing;
        const std::size_t before = replies().size();
        // Two in one burst, as a stalled path hands them over.
        XmlElement message("message");
        message.set("from", "ann@example.org/laptop").set("type", "chat");
        message.addText("body", "hi");
        server.deliver(message);
        server.deliver(message);
        run();
        EXPECT_EQ(replies().size(), before + (c.answered ? 2 : 0));
        // Not answered late, and not lost either: kept for the user.
        EXPECT_EQ(journal.kept.size(), c.answered ? 0U : 2U);
        // Once the link is back, what comes is answered.
        server.silent = false;
        now += 2s;
        contactWrites("ann@example.org/laptop", "hi");
        EXPECT_EQ(replies().size(), before + (c.answered ? 3 : 1));
    }
}

TEST_F(XmppClientTest, ASignInAgainThatStallsIsGivenUpAndTriedAgainOnTheBackoff) {
    ASSERT_TRUE(quib.Form_Load().ok());
    server.drop({XmppLoss::Network, "reset"});
    run();
    server.stuck = true;
    now += kFirstRetry;
    run();
    EXPECT_EQ(server.attempts, 2);
    ASSERT_TRUE(client->wakeAt().has_value());
    EXPECT_EQ(*client->wakeAt(), now + XmppTimeouts{}.signIn) << "the loop wakes for the sign-in's bound";
    now += XmppTimeouts{}.signIn - 1s;
    run();
    EXPECT_EQ(server.attempts, 2);
    now += 1s;
    run();
    run();
    // Given up; the next attempt comes after twice the first wait.
    server.stuck = false;
    now += 2 * kFirstRetry - 1s;
    run();
    EXPECT_EQ(server.attempts, 2);
    now += 1s;
    run();
    run();
    EXPECT_EQ(server.attempts, 3);
    EXPECT_TRUE(server.isConnected());
    EXPECT_FALSE(client->endedForGood().has_value());
}

TEST_F(XmppClientTest, WhatQuibDoesNotAnswerThatReachedItAloneIsKeptInTheJournal) {
    struct Case {
        const char* behaviour;
        const char* to;
        const char* text;
        bool userClientOnline;
        bool kept;
    };
    const Case cases[] = {
        {"answered", "me@example.org/quib", "hi", false, false},
        {"no rule answers it, sent to Quib's address", "me@example.org/quib", "are you there?", false, true},
        {"to the bare address with no client of the user's online", "me@example.org", "are you there?", false, true},
        {"to the bare address, which the user's client gets too", "me@example.org", "are you there?", true, false},
        {"to Quib's address, which the user's client does not get", "me@example.org/quib", "are you there?", true, true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.behaviour);
        fakes::FakeXmppConnection fresh;
        fresh.roster = {{"ann@example.org", "Ann Example"}};
        MemoryJournal journal;
        auto session = std::make_shared<XmppClient>(fresh, XmppAddress{"me", "example.org", "quib"}, nullptr,
                                                    [this] { return now; });
        session->setJournal(&journal);
        StartingFactory starting(session);
        Quib fresher(table, kSite, starting, windows, canvas);
        ASSERT_TRUE(fresher.Form_Load().ok());
        if (c.userClientOnline) {
            XmlElement presence("presence");
            presence.set("from", "me@example.org/laptop");
            fresh.deliver(presence);
        }
        XmlElement message("message");
        message.set("from", "ann@example.org/desk").set("to", c.to).set("type", "chat");
        message.addText("body", c.text);
        fresh.deliver(message);
        fresh.pump();
        session->tick();
        ASSERT_EQ(journal.kept.size(), c.kept ? 1U : 0U);
        if (!c.kept) continue;
        EXPECT_EQ(journal.kept[0].address, "ann@example.org");
        EXPECT_EQ(journal.kept[0].name, "Ann Example");
        EXPECT_EQ(journal.kept[0].text, c.text);
        EXPECT_GT(journal.kept[0].time, 0);
    }
}

TEST_F(XmppClientTest, RestoreSaysHowManyWaitInTheJournal) {
    MemoryJournal journal;
    client->setJournal(&journal);
    ASSERT_TRUE(quib.Form_Load().ok());
    contactWrites("ann@example.org/desk", "are you there?");
    contactWrites("ann@example.org/desk", "hello?");
    ASSERT_EQ(journal.kept.size(), 2U);
    ASSERT_TRUE(quib.RON_Click().ok());
    ASSERT_FALSE(notices.empty());
    EXPECT_EQ(notices.back(), "2 messages Quib did not answer are waiting for you: quib-console --journal shows them");
    // Once read, nothing waits, and Restore says nothing of it.
    journal.readTo = 2;
    notices.clear();
    ASSERT_TRUE(quib.RON_Click().ok());
    EXPECT_TRUE(notices.empty());
}

TEST_F(XmppClientTest, AChatRoomsAddressAndInvitationsAreNoContact) {
    MemoryJournal journal;
    client->setJournal(&journal);
    ASSERT_TRUE(quib.Form_Load().ok());
    const std::string room = "lounge@conference.example.org";
    struct Case {
        const char* behaviour;
        std::string from;
        std::string_view mark;  // the namespace of the message's <x/>, or none
        bool answered;
    };
    const Case cases[] = {
        {"the room's invitation", room, ns::kMucUser, false},
        {"an invitation straight from a contact", "ann@example.org/desk", ns::kConference, false},
        {"the room's own address, once known", room, {}, false},
        {"an occupant's private message", room + "/Zed", ns::kMucUser, true},
        {"a contact", "ann@example.org/desk", {}, true},
    };
    std::size_t answered = 0;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.behaviour);
        XmlElement message("message");
        message.set("from", c.from).set("to", "me@example.org/quib");
        message.addText("body", "hi");
        if (!c.mark.empty()) message.add(XmlElement("x")).set("xmlns", c.mark).set("jid", room);
        server.deliver(message);
        run();
        if (c.answered) ++answered;
        EXPECT_EQ(replies().size(), answered);
    }
    EXPECT_TRUE(journal.kept.empty()) << "nothing a room sent is kept for the user";
}

TEST_F(XmppClientTest, RosterChangesAndAnswersAreTakenOnlyFromWhereTheyMayCome) {
    server.roster = {{"ann@example.org", "Ann Example"}};
    ASSERT_TRUE(quib.Form_Load().ok());
    // Someone else's roster push is refused and changes nothing.
    XmlElement push("iq");
    push.set("type", "set").set("id", "p1").set("from", "mallory@example.net/x");
    push.add(XmlElement("query")).set("xmlns", ns::kRoster).add(XmlElement("item")).set("jid", "ann@example.org")
        .set("name", "Mallory's Puppet");
    server.deliver(push);
    run();
    const XmlElement refused = server.sentOf("iq").back();
    EXPECT_EQ(refused.get("type"), "error");
    contactWrites("ann@example.org/laptop", "ty");
    EXPECT_EQ(quib.List1().line(0), u"Ann Example: :) No Problem");

    // The user's own server renames the contact.
    push.set("from", "me@example.org").set("id", "p2");
    push.children[0].children[0].set("name", "Annie");
    server.deliver(push);
    run();
    EXPECT_EQ(server.sentOf("iq").back().get("type"), "result");
    contactWrites("ann@example.org/laptop", "ty");
    EXPECT_EQ(quib.List1().line(1), u"Annie: :) No Problem");

    // An answer to a request of Quib's from anyone but the one asked does not count.
    server.silent = true;
    XmlElement forged("iq");
    forged.set("type", "result").set("from", "mallory@example.net/x");
    XmlElement& pubsub = forged.add(XmlElement("pubsub"));
    pubsub.set("xmlns", ns::kPubsub);
    pubsub.add(XmlElement("items")).add(XmlElement("item")).addText("nick", "Pwned").set("xmlns", ns::kNick);
    // Even one who knows how Quib numbers its requests: every number its next one might have.
    const std::string first(server.sentOf("iq").front().get("id"));
    for (int n = 1; n < 40; ++n) {
        XmlElement guess = forged;
        guess.set("id", first.substr(0, first.rfind('-') + 1) + std::to_string(n));
        server.deliver(guess);
    }
    const auto read = client->localNickname();
    EXPECT_FALSE(read.ok()) << "a forged answer was taken: " << (read.ok() ? quib::toUtf8(read.value()) : "");
}

TEST_F(XmppClientTest, AnswersTheServersPingAndRefusesWhatItDoesNotKnow) {
    ASSERT_TRUE(client->start().ok());
    XmlElement ping("iq");
    ping.set("type", "get").set("id", "s1").set("from", "example.org");
    ping.add(XmlElement("ping")).set("xmlns", ns::kPing);
    XmlElement unknown("iq");
    unknown.set("type", "get").set("id", "s2").set("from", "example.org");
    unknown.add(XmlElement("query")).set("xmlns", "jabber:iq:version");
    server.deliver(ping);
    server.deliver(unknown);
    run();
    const auto sent = server.sentOf("iq");
    ASSERT_GE(sent.size(), 2U);
    EXPECT_EQ(sent[sent.size() - 2].get("type"), "result");
    EXPECT_EQ(sent[sent.size() - 2].get("id"), "s1");
    EXPECT_EQ(sent.back().get("type"), "error");
    EXPECT_EQ(sent.back().get("to"), "example.org");
}

}  // namespace
}  // namespace quib::xmpp
