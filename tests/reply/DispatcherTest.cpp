/*
 * Feeds received texts to MSN_OnTextReceived and watches its three effects: a reply on the
 * session, a line in the host's log and a new emotion level. A text that matches a row of the
 * ReplyTable sets them off, and a failure in one neither stops the steps that do not depend on it
 * nor turns the result into a failure. The host is handed the session for the event and has let go
 * of it by the end. The fakes collect across calls, so a test with several rows clears them before
 * each row.
 */
#include <gtest/gtest.h>

#include <cstdint>
#include <limits>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "messenger/MessageHeader.h"
#include "reply/Dispatcher.h"
#include "tests/fakes/FakeMessenger.h"

namespace quib {
namespace {

// The main window's side of the dispatcher, with knobs for the log and the level.
class FakeHost final : public DispatcherHost {
public:
    // Notes a session when it is set and ignores the null that releases it, so sessionsHeld still
    // shows the hand-over when ses is empty again. The list holds raw pointers because a shared
    // one would keep the session alive and defeat the release test at the end.
    void setSes(std::shared_ptr<ImSession> session) override {
        ses = std::move(session);
        if (ses) sessionsHeld.push_back(ses.get());
    }
    Outcome appendToList1(std::u16string line) override {
        // Counted before the refusal, so that a refused line can be told from one that was never
        // offered.
        ++appendsAsked;
        if (failAppend) return Outcome::failure("log full");
        log.push_back(std::move(line));
        return Outcome::success();
    }
    std::int16_t emotionLevel() const override { return level; }
    Outcome SetEmotion(std::int16_t newLvl) override {
        level = newLvl;  // stored before the redraw, which is what may fail
        setEmotionCalls.push_back(newLvl);
        return failSetEmotion ? Outcome::failure("redraw failed") : Outcome::success();
    }

    std::shared_ptr<ImSession> ses;
    std::vector<ImSession*> sessionsHeld;
    std::vector<std::u16string> log;
    int appendsAsked = 0;
    std::int16_t level = 0;
    std::vector<std::int16_t> setEmotionCalls;
    bool failAppend = false;
    bool failSetEmotion = false;
};

class DispatcherTest : public ::testing::Test {
protected:
    // Takes a pointer so that a test can pass a missing text; receive(nullptr) picks this overload
    // and not the one for strings.
    Outcome receive(const std::u16string* text) {
        // True on entry, so that a handler clearing it would be noticed.
        bool enableDefault = true;
        const Outcome result = MSN_OnTextReceived(table, host, session, user, u"header", text, &enableDefault);
        EXPECT_TRUE(enableDefault) << "the flag is never written";
        return result;
    }
    // A literal becomes a temporary string here, which lives until the call is over, so its
    // address stays good for the handler.
    Outcome receive(const std::u16string& text) { return receive(&text); }

    const ReplyTable table{u"quib.example"};
    FakeHost host;
    std::shared_ptr<fakes::FakeSession> session = std::make_shared<fakes::FakeSession>();
    std::shared_ptr<fakes::FakeUser> user = std::make_shared<fakes::FakeUser>(u"Ann");
};

TEST_F(DispatcherTest, HiSendsLogsAndRaisesTheLevel) {
    ASSERT_TRUE(receive(u"hi").ok());
    ASSERT_EQ(session->sent.size(), 1u);
    EXPECT_EQ(session->sent[0].header, MessageHeader);
    EXPECT_EQ(session->sent[0].text, u"Hello ");
    // The reply keeps its closing blank, while the log line is the name followed by the row's own
    // log text, which has none.
    EXPECT_EQ(host.log, (std::vector<std::u16string>{u"Ann: Hello"}));
    EXPECT_EQ(host.level, 5);
    EXPECT_EQ(host.sessionsHeld, (std::vector<ImSession*>{session.get()}));
    EXPECT_EQ(host.ses, nullptr);
}

TEST_F(DispatcherTest, OnlyTheWholeExactTextMatches) {
    // There is no trimming, no case folding and no width folding. The string built with length 3
    // keeps its closing null character, which a plain literal would lose and so match hi.
    const std::u16string misses[] = {u"",  u"Hi",   u"HI",       u"hi ",     u" hi",
                                     u"hi there", u"ohi", std::u16string(u"hi\0", 3), u"\uFF48\uFF49"};
    for (const auto& text : misses) {
        ASSERT_TRUE(receive(text).ok());
        EXPECT_TRUE(session->sent.empty()) << text.size();
        EXPECT_TRUE(host.log.empty());
        EXPECT_TRUE(host.setEmotionCalls.empty());
        EXPECT_EQ(host.ses, nullptr);
    }
    ASSERT_TRUE(receive(nullptr).ok()) << "a missing text counts as empty";
    EXPECT_TRUE(session->sent.empty());
    EXPECT_EQ(host.ses, nullptr);
}

TEST_F(DispatcherTest, NameFormsPutTheSendersNameDirectlyAgainstTheReply) {
    struct Case {
        std::u16string text;
        std::u16string sent;
        std::u16string logged;
    };
    const Case cases[] = {
        {u"ty", u"Ann:) No Problem ", u"Ann: :) No Problem"},
        {u"??", u"Ann:S? ", u"Ann: :S?"},
        {u"???", u"Ann:S? ", u"Ann: :S?"},
        {u"goodbye", u"Goodbye Ann", u"Ann: Goodbye"},
    };
    for (const auto& c : cases) {
        session->sent.clear();
        host.log.clear();
        ASSERT_TRUE(receive(c.text).ok());
        ASSERT_EQ(session->sent.size(), 1u);
        EXPECT_EQ(session->sent[0].text, c.sent);
        EXPECT_EQ(host.log, (std::vector<std::u16string>{c.logged}));
    }
    // Four rows with two questions each make 8; the counter is not reset between rows.
    EXPECT_EQ(user->userNameCalls, 8) << "the name is asked once for the reply and once for the log";
}

TEST_F(DispatcherTest, WhatRepliesWithoutALogLine) {
    ASSERT_TRUE(receive(u"what").ok());
    ASSERT_EQ(session->sent.size(), 1u);
    EXPECT_EQ(session->sent[0].text, u"hu ");
    EXPECT_TRUE(host.log.empty());
    EXPECT_EQ(host.level, 5);
}

TEST_F(DispatcherTest, NoChangeRowRedrawsAtTheCurrentLevel) {
    host.level = 7;
    ASSERT_TRUE(receive(u"link").ok());
    // A row without a change still calls SetEmotion, with the level as it stands, so the picture
    // is drawn again at 7.
    EXPECT_EQ(host.setEmotionCalls, (std::vector<std::int16_t>{7}));
    EXPECT_EQ(host.log, (std::vector<std::u16string>{u"Ann: "}));
}

TEST_F(DispatcherTest, ASumOutsideSixteenBitsIsDroppedButSendAndLogStillRun) {
    struct Case {
        std::int16_t start;
        std::u16string text;
        std::optional<std::int16_t> stored;  // none: SetEmotion not called
    };
    // The sum has to be formed in a wider type and then checked: 32765 + 5 is 32770, above 32767,
    // so the level stays at 32765. It is neither wrapped round nor held at the limit.
    const Case cases[] = {
        {32765, u"hi", std::nullopt},                                  // +5 does not fit
        {32765, u"back", std::int16_t{32767}},                         // +2 reaches the top exactly
        {std::numeric_limits<std::int16_t>::min(), u"maybe", std::nullopt},  // -1 below the bottom
        {-32767, u"maybe", std::numeric_limits<std::int16_t>::min()},
    };
    for (const auto& c : cases) {
        host.level = c.start;
        host.setEmotionCalls.clear();
        session->sent.clear();
        host.log.clear();
        ASSERT_TRUE(receive(c.text).ok());
        EXPECT_EQ(session->sent.size(), 1u);
        EXPECT_EQ(host.log.size(), 1u);
        if (c.stored) {
            EXPECT_EQ(host.setEmotionCalls, (std::vector<std::int16_t>{*c.stored}));
        } else {
            EXPECT_TRUE(host.setEmotionCalls.empty());
            EXPECT_EQ(host.level, c.start);
        }
    }
}

// The answer fault table runs every failure of send, name and redraw through a
// whole Quib, whose log never refuses a line; a host's refusal is absorbed the
// same way: with each combination of the other failures, the level still runs,
// the session is released and the client hears success.
TEST_F(DispatcherTest, ARefusedLogLineIsAbsorbedWhateverElseFails) {
    // The three bits of mask run through the eight combinations of failing send, name and redraw;
    // mask 5, for example, fails the send and the redraw.
    for (int mask = 0; mask < 8; ++mask) {
        const bool failSend = (mask & 1) != 0;
        const bool failName = (mask & 2) != 0;
        const bool failLevel = (mask & 4) != 0;
        // One text whose reply does without the sender's name and one whose reply needs it.
        for (const std::u16string text : {u"hi", u"ty"}) {
            session->failSend = failSend;
            user->failUserName = failName;
            host.failAppend = true;
            host.failSetEmotion = failLevel;
            session->sent.clear();
            host.log.clear();
            host.appendsAsked = 0;
            host.setEmotionCalls.clear();
            host.level = 0;

            ASSERT_TRUE(receive(text).ok()) << "mask " << mask;
            const bool nameNeededToSend = text == u"ty";
            // With mask 2, where just the name fails, hi is still sent and ty is not. Neither
            // offers a log line, because that begins with the name in both cases.
            const bool sends = !failSend && !(nameNeededToSend && failName);
            EXPECT_EQ(session->sent.size(), sends ? 1u : 0u) << "mask " << mask;
            EXPECT_EQ(host.appendsAsked, failName ? 0 : 1) << "mask " << mask << ": a line needs the name";
            EXPECT_TRUE(host.log.empty()) << "mask " << mask;
            EXPECT_EQ(host.setEmotionCalls, (std::vector<std::int16_t>{5})) << "mask " << mask;
            EXPECT_EQ(host.level, 5) << "a failed redraw keeps the stored level";
            EXPECT_EQ(host.ses, nullptr);
        }
    }
}

TEST_F(DispatcherTest, MissingSessionOrSenderIsAbsorbedToo) {
    bool flag = false;
    const std::u16string text = u"ty";
    // The row for ty needs a session to send on and a sender to name. With neither, its change of
    // 5 is still applied.
    ASSERT_TRUE(MSN_OnTextReceived(table, host, nullptr, nullptr, u"", &text, &flag).ok());
    EXPECT_TRUE(host.log.empty());
    EXPECT_EQ(host.level, 5);
    EXPECT_EQ(host.ses, nullptr);
    ASSERT_TRUE(MSN_OnTextReceived(table, host, session, nullptr, u"", &text, nullptr).ok());
    EXPECT_TRUE(session->sent.empty());
    // The level was not reset after the first call, so 5 and another 5 make 10. This call also
    // passes no flag at all.
    EXPECT_EQ(host.level, 10);
}

TEST_F(DispatcherTest, SessionIsReleasedAfterEveryEvent) {
    // A weak pointer watches the session without owning it. The call below moves the fixture's own
    // share away, so the session can outlive the event only if the handler or the host has kept a
    // share.
    std::weak_ptr<fakes::FakeSession> watch = session;
    const std::u16string text = u"hi";
    bool flag = false;
    (void)MSN_OnTextReceived(table, host, std::move(session), user, u"", &text, &flag);
    EXPECT_TRUE(watch.expired()) << "nothing keeps the session once the event has been handled";
}

}  // namespace
}  // namespace quib
