// Quib on its own XMPP session, against a stand-in for the server: start-up
// reads, tags and puts back the published nickname, sets Away and Available
// as the resource's presence, answers into the same conversation, and signs
// in again after a loss with the time injected.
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

// Form_Load reaches the client through StartingFactory, whose create() signs in first, so a single
// call covers the sign-in, both nickname reads, the tagging and the status.
TEST_F(XmppClientTest, StartUpReadsThePublishedNicknameTagsItAndSetsAway) {
    // Set before Form_Load, because start-up reads the nickname it will later put back; the same
    // field then shows what Quib published.
    server.publishedNick = "Sam";
    ASSERT_TRUE(quib.Form_Load().ok());
    EXPECT_EQ(quib.Text1(), u"Sam");
    EXPECT_EQ(quib.Text3(), u"Sam");
    EXPECT_EQ(server.publishedNick, "Sam [Quib Loaded]");
    // Asked of the server both times: the two reads at start-up.
    int reads = 0;
    for (const XmlElement& iq : server.sentOf("iq")) {
        // Reading and publishing a nickname both use a pubsub element. The items child marks a
        // read, so the publication of the tagged name is not counted.
        const XmlElement* pubsub = iq.child("pubsub", ns::kPubsub);
        if (pubsub != nullptr && pubsub->child("items") != nullptr) ++reads;
    }
    EXPECT_EQ(reads, 2);
    // No other client of the user's is online: priority 0.
    EXPECT_EQ(lastPresence(), std::make_pair(std::string("away"), std::string("0")));
    // No conversation window: no greeting goes anywhere.
    EXPECT_TRUE(replies().empty());
}

// Runs start-up and Restore over three starting states. A leftover tag must be stripped before
// tagging: "Sam [Quib Loaded]" is published again unchanged, not with a second tag, and Restore
// then gives "Sam". Where nothing was published, the tag goes on the local part "me", and Restore
// leaves no nickname at all, not "me".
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
        // A new server, session and Quib for each case, since the remembered original belongs to
        // one run. The table, windows and canvas of the fixture are shared.
        fakes::FakeXmppConnection fresh;
        fresh.publishedNick = c.published;
        auto session = std::make_shared<XmppClient>(fresh, XmppAddress{"me", "example.org", "quib"}, nullptr);
        StartingFactory starting(session);
        Quib fresher(table, kSite, starting, windows, canvas);
        ASSERT_TRUE(fresher.Form_Load().ok());
        EXPECT_EQ(fresh.publishedNick, std::optional<std::string>(quib::toUtf8(c.tagged)));
        ASSERT_TRUE(fresher.RON_Click().ok());
        // The expected original is "Sam" for both published cases, also where the server held the
        // tagged form; comparing with c.published would demand the old tag back.
        const std::optional<std::string> original =
            c.published ? std::optional<std::string>("Sam") : std::optional<std::string>();
        EXPECT_EQ(fresh.publishedNick, original);
        // Restore must send a new presence, and XMPP marks plain availability by leaving show out,
        // so a missing child is the expected result here and not an empty one.
        const XmlElement presence = fresh.sentOf("presence").back();
        EXPECT_EQ(presence.child("show"), nullptr) << "available has no show";
        EXPECT_EQ(presence.child("priority")->text, "0");
        // Twice is as once.
        ASSERT_TRUE(fresher.RON_Click().ok());
        EXPECT_EQ(fresh.publishedNick, original);
    }
}

// Calls start() directly to see the error itself. The text that comes with a loss is used in two
// ways: in brackets after Quib's own wording for the certificate, and as the reason for a network
// failure. With no text, the kind of loss must still give a readable reason.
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
        // One queued failure is enough: a second attempt would find the queue empty, and the count
        // of attempts below would show it.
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
    // Here no attempt gets as far as ending with an XmppEnded. The connection's own error must
    // come through word for word, and no wake-up time may stay behind, or the loop would be woken
    // for a retry.
    unstartable.refuseToStart = true;
    auto session = std::make_shared<XmppClient>(unstartable, XmppAddress{"me", "example.org", "quib"}, nullptr);
    const Outcome started = session->start();
    ASSERT_FALSE(started.ok());
    EXPECT_EQ(started.error(), "refused to start");
    EXPECT_FALSE(session->wakeAt().has_value());
}

TEST_F(XmppClientTest, ASilentServerFailsTheReadInsteadOfHanging) {
    ASSERT_TRUE(client->start().ok());
    // The silence begins after the sign-in, so the failure belongs to the nickname request alone.
    server.silent = true;
    const auto read = client->localNickname();
    ASSERT_FALSE(read.ok());
    EXPECT_NE(read.error().find("did not answer"), std::string::npos);
}

TEST_F(XmppClientTest, ARefusedPublicationFailsTheStep) {
    server.publishedNick = "Sam";
    // Reading still works and only the publication is refused. Form_Load must pass the failure on,
    // with both the step that failed and the server's condition in its text.
    server.refusePublish = "forbidden";
    const Outcome loaded = quib.Form_Load();
    ASSERT_FALSE(loaded.ok());
    EXPECT_NE(loaded.error().find("Could not set your nickname"), std::string::npos);
    EXPECT_NE(loaded.error().find("forbidden"), std::string::npos);
}

TEST_F(XmppClientTest, AnswersIntoTheSameConversationFromTheUsersAddress) {
    server.roster = {{"ann@example.org", "Ann Example"}};
    ASSERT_TRUE(quib.Form_Load().ok());
    // Built by hand because contactWrites sets no thread. The type is "normal" and not the usual
    // "chat", so a reply with a fixed type would be noticed.
    XmlElement threaded("message");
    threaded.set("from", "ann@example.org/laptop").set("type", "normal");
    threaded.addText("body", "hi");
    threaded.addText("thread", "t-1");
    server.deliver(threaded);
    run();
    ASSERT_EQ(replies().size(), 1U);
    // replies() returns its list by value. The copy is held in a variable because the reference
    // taken next would otherwise point into a destroyed temporary.
    const auto sent = replies();
    const XmlElement& reply = sent[0];
    EXPECT_EQ(reply.get("to"), "ann@example.org/laptop");
    EXPECT_EQ(reply.get("type"), "normal");
    // The sent text keeps its trailing space, while the log line checked below ends at "Hello".
    EXPECT_EQ(reply.child("body")->text, "Hello ");
    EXPECT_EQ(reply.child("thread")->text, "t-1");
    // No header, no markup: the plain text alone.
    EXPECT_EQ(reply.children.size(), 2U);
    EXPECT_EQ(quib.List1().line(0), u"Ann Example: Hello");

    // A room's message and the user's other resource get nothing.
    contactWrites("room@rooms.example.org/Ann", "hi", "groupchat");
    // The bare address is the user's own, so this is one of the user's other clients and not a
    // contact.
    contactWrites("me@example.org/phone", "hi");
    EXPECT_EQ(replies().size(), 1U);
}

TEST_F(XmppClientTest, AStanzaTooLargeToTakeIsSaidOnceAndTheNextIsAnswered) {
    ASSERT_TRUE(quib.Form_Load().ok());
    // Counted after start-up, so that the checks below measure the notices this stanza adds.
    const std::size_t before = notices.size();
    server.deliverTooLarge("message", "stranger@evil.example/x");
    run();
    ASSERT_EQ(notices.size(), before + 1);
    EXPECT_EQ(notices.back(), "a message from stranger@evil.example/x was dropped: a text in it is longer than Quib "
                              "takes (1114112 bytes)");
    EXPECT_TRUE(replies().empty());
    // An ordinary message afterwards shows that the drop cost one stanza and not the session, and
    // that the notice is not repeated.
    contactWrites("ann@example.org/laptop", "hi");
    EXPECT_EQ(replies().size(), 1U);
    EXPECT_EQ(notices.size(), before + 1);
}

TEST_F(XmppClientTest, MessagesArrivingWhileQuibWaitsForTheServerAreAnsweredAfter) {
    server.publishedNick = "Sam";
    // The client is started here so that the message can be queued before the nickname reads.
    // Form_Load starts it again through the factory, so start() must also succeed on a session
    // that is already signed in.
    ASSERT_TRUE(client->start().ok());
    // A message comes in during the nickname's read: not answered from inside that wait.
    XmlElement early("message");
    early.set("from", "ann@example.org/laptop").set("type", "chat");
    early.addText("body", "hi");
    server.deliver(early);
    // The waits inside Form_Load take in the queued message. Answering it there would run Quib's
    // message handling in the middle of its own start-up, so it is held until the next run of the
    // loop.
    ASSERT_TRUE(quib.Form_Load().ok());
    EXPECT_TRUE(replies().empty());
    EXPECT_TRUE(client->wakeAt().has_value()) << "the loop is told to run at once";
    run();
    EXPECT_EQ(replies().size(), 1U);
}

// A form feed is not allowed in XML 1.0, not even as a character reference, so a stanza carrying
// one would not be well-formed and could cost the whole stream.
TEST_F(XmppClientTest, OutgoingTextCarriesNoCharacterXmlCannotHold) {
    ASSERT_TRUE(quib.Form_Load().ok());
    contactWrites("ann@example.org/laptop", "options");
    ASSERT_EQ(replies().size(), 1U);
    // The menu's form feeds arrive as line breaks.
    EXPECT_EQ(replies()[0].child("body")->text, "Please Select An Option\n\n!Food\n!Drink\n!Play");
}

// Only the roster's name is the user's own: any other goes into the log with the address beside it.
TEST_F(XmppClientTest, TheContactIsNamedByTheRosterElseItsNicknameElseTheLocalPartOrInARoomByItsNicknameThere) {
    // Ann has both a roster name and a published nickname, so her lines show that the roster wins.
    // An empty roster name counts as none, and with no nickname either, the local part "nameless"
    // is used.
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
        {"bob@example.net/home", "", "Bobby (bob@example.net): :) No Problem"},
        {"carol@example.net/home", "Caro", "Caro (carol@example.net): :) No Problem"},
        {"nameless@example.org/x", "", "nameless (nameless@example.org): :) No Problem"},
        {"dave@example.net/x", "", "dave (dave@example.net): :) No Problem"},
        // Not "lounge", the room: the occupant, even one who shares a roster name's address.
        {"lounge@conference.example.org/Zed", "", "Zed (lounge@conference.example.org/Zed): :) No Problem", true},
        {"lounge@conference.example.org/ann@example.org", "",
         "ann@example.org (lounge@conference.example.org/ann@example.org): :) No Problem", true},
    };
    std::size_t line = 0;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.from);
        XmlElement message("message");
        message.set("from", c.from).set("type", "chat");
        message.addText("body", "ty");
        if (*c.nickInMessage != '\0') message.addText("nick", c.nickInMessage).set("xmlns", ns::kNick);
        // add() returns the new child, so the namespace is set on x and not on the message. This
        // mark is what tells an occupant's private message from a contact's.
        if (c.inRoom) message.add(XmlElement("x")).set("xmlns", ns::kMucUser);
        server.deliver(message);
        run();
        // Each case must add exactly one line. Stopping at the first miss keeps the later cases
        // from being compared with the wrong line.
        ASSERT_EQ(quib.List1().size(), line + 1);
        EXPECT_EQ(quib::toUtf8(quib.List1().line(line)), c.logged);
        ++line;
    }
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
    // Time moves in half seconds until nine attempts are made, eight failures and the one that
    // gets through. The waits add up to 243 s, or 486 steps; the limit of 1000 ends the loop if
    // the retries stop coming.
    for (int step = 0; step < 1000 && server.attempts < before + 9; ++step) {
        const int attempts = server.attempts;
        now += 500ms;
        run();
        // An attempt made in this step ends a wait, measured from the attempt before it, or from
        // the loss for the first. Doubling 32 would give 64, which the limit cuts to 60.
        if (server.attempts != attempts) {
            waits.push_back(std::chrono::duration_cast<std::chrono::seconds>(now - last).count());
            last = now;
        }
    }
    // From the loss: 1 s, then twice as long each time, never more than 60 s.
    EXPECT_EQ(waits, (std::vector<long long>{1, 2, 4, 8, 16, 32, 60, 60, 60}));
    run();
    ASSERT_TRUE(server.isConnected());
    // One notice for the loss and one for the return: the eight failed attempts between them say
    // nothing.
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
    // Restore succeeds with no connection to send on, so the client has to remember the wanted
    // nickname and status until it is signed in again.
    ASSERT_TRUE(quib.RON_Click().ok());
    // The server still has the tag; the return puts the original back, not the tag.
    server.publishedNick = "Sam [Quib Loaded]";
    now += kFirstRetry;
    // run() pumps the server before it ticks the client. The first run starts the attempt in its
    // tick, and the second takes in the server's answer.
    run();
    run();
    ASSERT_TRUE(server.isConnected());
    EXPECT_EQ(server.publishedNick, "Sam");
    EXPECT_EQ(lastPresence().first, "");
}

TEST_F(XmppClientTest, ALossTryingAgainCannotMendIsSaidOnceAndNotRetried) {
    // A conflict means another session has taken the resource, and signing in again would push
    // that one out in turn. A refused password would be refused again.
    for (const XmppLoss loss : {XmppLoss::Conflict, XmppLoss::NotAuthorized, XmppLoss::StreamError}) {
        fakes::FakeXmppConnection lost;
        // Declared before the session, whose callback refers to it, so it is destroyed after the
        // session.
        std::vector<std::string> said;
        auto session = std::make_shared<XmppClient>(
            lost, XmppAddress{"me", "example.org", "quib"}, [&](const std::string& s) { said.push_back(s); },
            [this] { return now; });
        ASSERT_TRUE(session->start().ok());
        lost.drop({loss, "stream error"});
        lost.pump();
        const int attempts = lost.attempts;
        // Ten times the longest wait goes by, so a retry delayed by the backoff would still show
        // in the count.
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
    // The failure is queued after the first sign-in has succeeded, so it meets the retry. No
    // caller is waiting for a result then, as there is at start-up, so the reason has to reach the
    // program through endedForGood().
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
    // The counterpart of the two tests above: ending here would stop the program during an outage
    // that the backoff is meant to outlast.
    EXPECT_FALSE(client->endedForGood().has_value());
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
    // The roster is seen only through the name in the log, so a message from Ann after each push
    // shows whether the push took effect.
    contactWrites("ann@example.org/laptop", "ty");
    EXPECT_EQ(quib.List1().line(0), u"Ann Example: :) No Problem");

    // Nor is one from a resource of the user's own: a roster push comes from the bare address or none.
    push.set("from", "me@example.org/phone").set("id", "p3");
    server.deliver(push);
    run();
    EXPECT_EQ(server.sentOf("iq").back().get("type"), "error");
    contactWrites("ann@example.org/laptop", "ty");
    EXPECT_EQ(quib.List1().line(1), u"Ann Example: :) No Problem");

    // The user's own server renames the contact.
    push.set("from", "me@example.org").set("id", "p2");
    // The first child is the query and its first child the item, so this changes the name the push
    // carries.
    push.children[0].children[0].set("name", "Annie");
    server.deliver(push);
    run();
    EXPECT_EQ(server.sentOf("iq").back().get("type"), "result");
    contactWrites("ann@example.org/laptop", "ty");
    EXPECT_EQ(quib.List1().line(2), u"Annie: :) No Problem");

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
        // Keeps the id up to its last hyphen and adds a number: an id "a-7" would give "a-1" to
        // "a-39". Without a hyphen, rfind gives npos, which wraps to 0 when 1 is added, and the
        // guesses are bare numbers.
        guess.set("id", first.substr(0, first.rfind('-') + 1) + std::to_string(n));
        server.deliver(guess);
    }
    // The forged answers are already queued and arrive during this wait. A matching id must not be
    // enough: the sender has to be the one asked.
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
    // Also guards the index below, since size() - 2 would wrap round on a shorter list.
    ASSERT_GE(sent.size(), 2U);
    EXPECT_EQ(sent[sent.size() - 2].get("type"), "result");
    EXPECT_EQ(sent[sent.size() - 2].get("id"), "s1");
    // XMPP requires an answer to every get request, so an unknown one is refused with an error and
    // not ignored. The order of the two replies follows the order of the requests.
    EXPECT_EQ(sent.back().get("type"), "error");
    EXPECT_EQ(sent.back().get("to"), "example.org");
}
}  // namespace
}  // namespace quib::xmpp::testing
