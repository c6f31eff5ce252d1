// Quib's own XMPP session left alone, against a stand-in for the server with
// the time injected: the priority that follows the user's clients, the offline
// store left, the link pinged and given up, stalls bounded, signals, the
// journal of what reached Quib alone, strangers' nicknames, and chat rooms.
#include <gtest/gtest.h>

#include <chrono>
#include <optional>
#include <set>
#include <string>
#include <vector>

#include "app/Quib.h"
#include "common/Utf.h"
#include "messenger/xmpp/XmppClient.h"
#include "messenger/xmpp/XmppNamespaces.h"
#include "tests/fakes/FakeXmppConnection.h"
#include "tests/xmpp/XmppClientFixture.h"

namespace quib::xmpp::testing {
namespace {

using namespace std::chrono_literals;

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

// The address of the i-th stranger, put together piece by piece: GCC 12 takes "s" + a text for an
// overlapping copy when it optimises.
std::string stranger(int i) {
    std::string address = "s";
    address += std::to_string(i);
    address += "@evil.test";
    return address;
}

TEST_F(XmppClientTest, StrangersWhoseNicknameNeverComesDelayNoOneElse) {
    server.roster = {{"ann@example.org", "Ann Example"}};
    server.contactNicks = {{"late@example.net", "Latecomer"}};
    for (int i = 0; i < 20; ++i) server.unansweredNicks.insert(stranger(i));
    ASSERT_TRUE(quib.Form_Load().ok());
    for (int i = 0; i < 20; ++i) {
        XmlElement message("message");
        message.set("from", stranger(i) + "/x").set("type", "chat");
        message.addText("body", "ty");
        server.deliver(message);
    }
    // The contact's message comes after the twenty, and no time passes.
    contactWrites("ann@example.org/laptop", "ty");
    ASSERT_EQ(quib.List1().size(), 1U);
    EXPECT_EQ(quib.List1().line(0), u"Ann Example: :) No Problem");
    ASSERT_TRUE(client->wakeAt().has_value());
    EXPECT_EQ(*client->wakeAt(), now + XmppTimeouts{}.contactNickname) << "the loop sleeps until the strangers' bound";

    // A nickname that arrives in time names its sender, with the address beside it: the name is not the user's.
    contactWrites("late@example.net/x", "ty");
    EXPECT_EQ(quib.List1().line(1), u"Latecomer (late@example.net): :) No Problem");

    // Past the bound the strangers are answered with what is known of them, in the order they wrote.
    now += XmppTimeouts{}.contactNickname;
    run();
    ASSERT_EQ(quib.List1().size(), 22U);
    EXPECT_EQ(quib.List1().line(2), u"s0 (s0@evil.test): :) No Problem");
    EXPECT_EQ(quib.List1().line(21), u"s19 (s19@evil.test): :) No Problem");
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

}  // namespace
}  // namespace quib::xmpp::testing
