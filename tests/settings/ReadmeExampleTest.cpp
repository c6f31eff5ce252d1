// The settings example the README gives to copy: it reads without a problem,
// and at every hour of the day it answers, from the user's own rows, the
// built-in ones and the away message.
#include <gtest/gtest.h>

#include <fstream>
#include <sstream>
#include <string>

#include "reply/ReplyTable.h"
#include "settings/AnswerGate.h"
#include "settings/ReplyChoice.h"
#include "settings/SettingsReader.h"
#include "tests/fakes/FakeClock.h"
#include "tests/fakes/FakeMessenger.h"

namespace quib {
namespace {

// The first ini block of the README's Settings section, or "" when there is none.
std::string settingsExample() {
    std::ifstream in(QUIB_README);
    std::stringstream text;
    text << in.rdbuf();
    const std::string readme = text.str();
    const auto section = readme.find("\n## Settings\n");
    if (section == std::string::npos) return {};
    const auto open = readme.find("```ini\n", section);
    if (open == std::string::npos) return {};
    const auto close = readme.find("```", open + 7);
    if (close == std::string::npos) return {};
    return readme.substr(open + 7, close - open - 7);
}

TEST(ReadmeExample, ReadsCleanAndAnswersAtEveryHour) {
    const std::string example = settingsExample();
    ASSERT_FALSE(example.empty()) << "no ini block in the README's Settings section";
    const ReadSettings read = readSettings(example);
    for (const SettingsProblem& problem : read.problems) ADD_FAILURE() << problemText("README", problem);
    ASSERT_FALSE(read.settings.replies.empty());
    ASSERT_TRUE(read.settings.awayMessage.has_value());
    const ReplyChoice choice(replyTable(), {});
    for (int hour = 0; hour < 24; ++hour) {
        fakes::FakeClock clock;
        clock.minuteOfDay = hour * 60 + 30;
        AnswerGate gate(clock);
        gate.apply(read.settings);
        // One contact for each kind of answer, so that once-per holds nobody back.
        struct Message {
            const char16_t* from;
            std::u16string text;
            AnswerKind kind;
        };
        for (const Message& m : {Message{u"Ann", read.settings.replies.front().trigger, AnswerKind::Own},
                                 Message{u"Bob", u"hi", AnswerKind::BuiltIn},
                                 Message{u"Carol", u"what did you think of the film?", AnswerKind::Away}}) {
            const Answer answer = choice.answerFor(gate.ownReplies(), m.text);
            EXPECT_EQ(answer.kind, m.kind) << hour;
            fakes::FakeSession session;
            fakes::FakeUser user(m.from);
            const GatedAnswer gated{std::nullopt, answer.kind == AnswerKind::Away};
            EXPECT_EQ(gate.holdBack(session, &user, gated, m.text), std::nullopt) << "at " << hour << ":30";
        }
    }
}

}  // namespace
}  // namespace quib
