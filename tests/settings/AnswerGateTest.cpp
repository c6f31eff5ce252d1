/*
 * Feeds earlier replies to a gate with no settings applied, then asks whether one incoming text
 * must be held back because its answer would only come round again. Each table row gives the
 * replies per conversation, the incoming text and the reason expected, with nullopt meaning that
 * it is answered. A further test pins down which outer characters withoutOuterBlanks takes off.
 */
#include "settings/AnswerGate.h"

#include <gtest/gtest.h>

#include <optional>
#include <string>
#include <vector>

#include "common/Utf.h"
#include "reply/ReplyTable.h"
#include "tests/fakes/FakeMessenger.h"

namespace quib {
namespace {

struct Reply {
    std::u16string conversation;
    std::u16string text;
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
    AnswerGate gate;
    fakes::FakeSession session;
    // One session object serves throughout and only its key changes, so the gate has to tell
    // conversations apart by key: a "Yep " sent under "irc/ann" must not hold back "Yep" under
    // "irc/bob".
    for (const Reply& reply : c.replies) {
        session.key = reply.conversation;
        gate.replied(session, reply.text);
    }
    session.key = c.conversation;
    const ReplyRule* rule = replyTable().find(c.incoming);
    // The rule is dereferenced below, so a row whose text is no trigger has to stop here.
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
        LoopCase{"OnlyTheLastReplyCounts", {{u"irc/bob", u"Yep "}, {u"irc/bob", u"Hello "}}, u"irc/bob", u"Yep",
                 std::nullopt},
        LoopCase{"AnotherConversationsReply", {{u"irc/ann", u"Yep "}}, u"irc/bob", u"Yep", std::nullopt},
        // "o.O" is answered "^.^", and "^.^" with something else: the exchange moves on and ends.
        LoopCase{"EchoWhoseAnswerDiffers", {{u"x/bob", u"^.^"}}, u"x/bob", u"^.^", std::nullopt},
        LoopCase{"OnlyTheSameCase", {{u"x/bob", u"Yep "}}, u"x/bob", u"Nope", std::nullopt}),
    [](const ::testing::TestParamInfo<LoopCase>& row) { return std::string(row.param.name); });

TEST(LoopGuard, OuterBlanksAreSpacesTabsAndLineBreaks) {
    // The blank between x and y stays, as only the ends are trimmed.
    EXPECT_EQ(withoutOuterBlanks(u" \t\r\n\f x y \n"), u"x y");
    EXPECT_EQ(withoutOuterBlanks(u"   "), u"");
    EXPECT_EQ(withoutOuterBlanks(u"\u00a0x"), u"\u00a0x") << "only the blanks a protocol drops";
}

}  // namespace
}  // namespace quib
