#include "settings/AnswerGate.h"

#include <gtest/gtest.h>

#include <chrono>
#include <optional>
#include <string>
#include <vector>

#include "common/Utf.h"
#include "reply/ReplyTable.h"
#include "tests/fakes/FakeClock.h"
#include "tests/fakes/FakeMessenger.h"

namespace quib {
namespace {

struct Reply {
    std::u16string conversation;
    std::u16string text;
    int secondsBefore = 0;  // how long before the text comes in it was sent
};

struct LoopCase {
    const char* name;
    std::vector<Reply> replies;  // what Quib sent before, in order
    std::u16string conversation;
    std::u16string incoming;
    std::optional<HoldReason> expected;
};

class LoopGuardCases : public ::testing::TestWithParam<LoopCase> {};

TEST_P(LoopGuardCases, HoldsBackOnlyAnEchoThatWouldRepeatItself) {
    const LoopCase& c = GetParam();
    fakes::FakeClock clock;
    AnswerGate gate(clock);
    fakes::FakeSession session;
    constexpr auto kComesIn = std::chrono::hours(1);
    for (const Reply& reply : c.replies) {
        session.key = reply.conversation;
        clock.elapsed = kComesIn - std::chrono::seconds(reply.secondsBefore);
        gate.replied(session, reply.text);
    }
    clock.elapsed = kComesIn;
    session.key = c.conversation;
    const ReplyRule* rule = replyTable().find(c.incoming);
    ASSERT_NE(rule, nullptr) << toUtf8(c.incoming) << " is no trigger";
    fakes::FakeUser user(u"Ann");
    EXPECT_EQ(gate.holdBack(session, &user, *rule, c.incoming), c.expected);
}

INSTANTIATE_TEST_SUITE_P(
    Table, LoopGuardCases,
    ::testing::Values(
        // "Yep" is answered "Yep ", which a protocol that drops trailing blanks delivers as "Yep".
        LoopCase{"TrailingBlankDroppedComesBack", {{u"irc/bob", u"Yep "}}, u"irc/bob", u"Yep", HoldReason::Loop},
        LoopCase{"LeadingBlankDroppedComesBack", {{u"irc/bob", u" Nope"}}, u"irc/bob", u"Nope", HoldReason::Loop},
        LoopCase{"TrimmedSmileyComesBack", {{u"x/bob", u"hi:) "}}, u"x/bob", u"hi:)", HoldReason::Loop},
        LoopCase{"NothingSentYet", {}, u"irc/bob", u"Yep", std::nullopt},
        // In a busy conversation other replies come between a reply and its return.
        LoopCase{"ARecentReplyComesBackAfterOthers",
                 {{u"irc/bob", u"Yep "}, {u"irc/bob", u"Hello "}, {u"irc/bob", u"OK "}}, u"irc/bob", u"Yep",
                 HoldReason::Loop},
        LoopCase{"SixteenRepliesCount", {{u"irc/bob", u"Yep "}, {u"irc/bob", u"Hello "}, {u"irc/bob", u"Hello "},
                  {u"irc/bob", u"Hello "}, {u"irc/bob", u"Hello "}, {u"irc/bob", u"Hello "}, {u"irc/bob", u"Hello "},
                  {u"irc/bob", u"Hello "}, {u"irc/bob", u"Hello "}, {u"irc/bob", u"Hello "}, {u"irc/bob", u"Hello "},
                  {u"irc/bob", u"Hello "}, {u"irc/bob", u"Hello "}, {u"irc/bob", u"Hello "}, {u"irc/bob", u"Hello "},
                  {u"irc/bob", u"Hello "}},
                 u"irc/bob", u"Yep", HoldReason::Loop},
        LoopCase{"SeventeenRepliesAgoIsForgotten", {{u"irc/bob", u"Yep "}, {u"irc/bob", u"Hello "},
                  {u"irc/bob", u"Hello "}, {u"irc/bob", u"Hello "}, {u"irc/bob", u"Hello "}, {u"irc/bob", u"Hello "},
                  {u"irc/bob", u"Hello "}, {u"irc/bob", u"Hello "}, {u"irc/bob", u"Hello "}, {u"irc/bob", u"Hello "},
                  {u"irc/bob", u"Hello "}, {u"irc/bob", u"Hello "}, {u"irc/bob", u"Hello "}, {u"irc/bob", u"Hello "},
                  {u"irc/bob", u"Hello "}, {u"irc/bob", u"Hello "}, {u"irc/bob", u"Hello "}},
                 u"irc/bob", u"Yep", std::nullopt},
        LoopCase{"WithinTheWhile", {{u"irc/bob", u"Yep ", 119}}, u"irc/bob", u"Yep", HoldReason::Loop},
        LoopCase{"PastTheWhileIsForgotten", {{u"irc/bob", u"Yep ", 120}}, u"irc/bob", u"Yep", std::nullopt},
        // A relay that lower-cases brings "No" back as "no", which is answered "No" again.
        LoopCase{"TheLastReplyComesBackInOtherCase", {{u"x/bob", u"No"}}, u"x/bob", u"no", HoldReason::Loop},
        LoopCase{"TheLastReplyComesBackInOtherCaseTrimmed", {{u"irc/bob", u"OK "}}, u"irc/bob", u"ok",
                 HoldReason::Loop},
        // A person who answers "ok" to an "OK " of some replies ago is answered as ever.
        LoopCase{"AnEarlierReplyInOtherCaseIsAnswered", {{u"x/bob", u"OK "}, {u"x/bob", u"Maybe"}}, u"x/bob", u"ok",
                 std::nullopt},
        // Two exchanges that go round in other case at once: each reply is the last but one.
        LoopCase{"AReplySentTwiceComesBackInOtherCase",
                 {{u"x/bob", u"OK "}, {u"x/bob", u"Maybe"}, {u"x/bob", u"OK "}, {u"x/bob", u"Maybe"}}, u"x/bob",
                 u"ok", HoldReason::Loop},
        LoopCase{"TwiceButOnceLongAgo",
                 {{u"x/bob", u"OK ", 130}, {u"x/bob", u"Maybe", 2}, {u"x/bob", u"OK ", 1}, {u"x/bob", u"Maybe"}},
                 u"x/bob", u"ok", std::nullopt},
        LoopCase{"AnotherConversationsReply", {{u"irc/ann", u"Yep "}}, u"irc/bob", u"Yep", std::nullopt},
        // "o.O" is answered "^.^", and "^.^" with something else: the exchange moves on and ends.
        LoopCase{"EchoWhoseAnswerDiffers", {{u"x/bob", u"^.^"}}, u"x/bob", u"^.^", std::nullopt},
        LoopCase{"AnotherText", {{u"x/bob", u"Yep "}}, u"x/bob", u"Nope", std::nullopt}),
    [](const ::testing::TestParamInfo<LoopCase>& row) { return std::string(row.param.name); });

TEST(LoopGuard, OuterBlanksAreSpacesTabsAndLineBreaks) {
    // The blank between x and y stays, as only the ends are trimmed.
    EXPECT_EQ(withoutOuterBlanks(u" \t\r\n\f x y \n"), u"x y");
    EXPECT_EQ(withoutOuterBlanks(u"   "), u"");
    EXPECT_EQ(withoutOuterBlanks(u"\u00a0x"), u"\u00a0x") << "only the blanks a protocol drops";
}

TEST(LoopGuard, ForgetsConversationsNotRepliedIntoForAWhile) {
    LoopGuard guard;
    const LoopGuard::Clock::time_point start{std::chrono::hours(1000)};
    // A new conversation every second: only the last while's are of use.
    constexpr int kConversations = 10000;
    for (int i = 0; i < kConversations; ++i)
        guard.replied(u"x/" + fromUtf8(std::to_string(i)), u"Yep ", start + std::chrono::seconds(i));
    const auto now = start + std::chrono::seconds(kConversations);
    EXPECT_LE(guard.conversations(), 256U);
    EXPECT_TRUE(guard.isEcho(u"x/9999", u"Yep", u"Yep ", now)) << "a conversation of a second ago is kept";
    EXPECT_FALSE(guard.isEcho(u"x/0", u"Yep", u"Yep ", now));
}

}  // namespace
}  // namespace quib
