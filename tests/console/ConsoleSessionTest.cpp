/*
 * Drives a console session inside the test's own process, a line at a time, and compares the
 * events it prints with those expected. Most tests begin with a session already started and its
 * start-up events read; those about start-up call start() themselves. Each line goes through the
 * session to Quib and the built-in messenger, and take() returns what was printed since the call
 * before it. Mood level, log and conversations last as long as the console, so what a test expects
 * builds on the lines it sent earlier, and events not taken turn up in the next take().
 */
#include "console/ConsoleSession.h"

#include <gtest/gtest.h>

#include <limits>

#include "common/BuildSettings.h"
#include "reply/ReplyTable.h"
#include "tests/console/ConsoleFixture.h"

namespace quib::console {
namespace {

using namespace testing;

// Compares the raw text, so the spacing and the line ends count too, which are lost once take()
// has parsed the lines.
TEST(ConsoleStartUp, MarksTheUserTypesTheGreetingAndDrawsTheBar) {
    Console console;
    ASSERT_TRUE(console.start().ok());
    const std::string visit = "Visit My Website At " + std::string(build::kSiteAddress) + " And Download Me";
    const std::string expected =
        R"({"event":"nickname","text":"Me [Quib Loaded]"})"
        "\n"
        R"({"event":"status","code":34})"
        "\n"
        R"({"event":"typed","text":"Hello I Am Quib, An Msn Messenger Assistant"})"
        "\n"
        R"({"event":"said","to":"Ann","text":"Hello I Am Quib, An Msn Messenger Assistant"})"
        "\n"
        R"({"event":"typed","text":")" + visit + "\"}\n" +
        R"({"event":"said","to":"Ann","text":")" + visit + "\"}\n" +
        R"({"event":"mood","level":0,"redrawn":true,"word":"Normal","caption":"Quib's is Normal",)"
        R"("fillTop":2798,"color":[0,0,128]})"
        "\n";
    EXPECT_EQ(console.takeText(), expected);
}

// Of the seven usual events the two pairs of typed and said fall away. The user is still marked
// and the bar still drawn.
TEST(ConsoleStartUp, WithoutAConversationWindowNothingIsTyped) {
    Console console({.conversationOpen = false});
    ASSERT_TRUE(console.start().ok());
    EXPECT_EQ(kinds(console.take()), (std::vector<std::string>{"nickname", "status", "mood"}));
}

TEST(ConsoleStartUp, NicknameAndContactAreThoseGiven) {
    Console console({.nickname = u"Zo\u00eb", .contact = u"Bob"});
    ASSERT_TRUE(console.start().ok());
    const Events events = console.take();
    ASSERT_EQ(events.size(), 7U);
    // The nickname goes in as UTF-16 and comes out as UTF-8, where U+00EB is the two bytes C3 AB.
    // Event 3 is the first said, after nickname, status and typed.
    EXPECT_EQ(events[0].at("text"), "Zo\xC3\xAB [Quib Loaded]");
    EXPECT_EQ(events[3].at("to"), "Bob");
}

// All the rules run in one session, so the level adds up from row to row. The test keeps its own
// count beside Quib's and compares the two at the end.
TEST(ConsoleReplies, EveryTriggerIsAnsweredAsItsRowSays) {
    // A sender whose name is not ASCII shows where the name forms put it.
    const std::u16string sender = u"Zo\u00eb";
    const auto console = Console::started();
    std::int16_t level = 0;
    const auto& rules = replyTable().rules();
    ASSERT_FALSE(rules.empty());
    for (const ReplyRule& rule : rules) {
        ASSERT_EQ(console->send(sender, rule.trigger).next, LineOutcome::Next::Continue);
        Events expected;
        // Fixed uses the reply as it stands, and the other two forms put the sender's name after
        // it or before it, with nothing added between them.
        switch (rule.form) {
            case ReplyForm::Fixed: expected.push_back(sent(sender, rule.reply)); break;
            case ReplyForm::NameAfter: expected.push_back(sent(sender, rule.reply + sender)); break;
            case ReplyForm::NameBefore: expected.push_back(sent(sender, sender + rule.reply)); break;
        }
        if (rule.logText) expected.push_back(logLine(sender + *rule.logText));
        // Added as int, because two 16-bit values can leave the 16-bit range: 32767 + 1 gives
        // 32768. In that case no mood event is expected and the level stays as it was. A rule
        // without a moodDelta counts as 0 and still gives a mood event.
        const int sum = int{level} + int{rule.moodDelta.value_or(0)};
        if (sum >= std::numeric_limits<std::int16_t>::min() && sum <= std::numeric_limits<std::int16_t>::max()) {
            level = static_cast<std::int16_t>(sum);
            expected.push_back(mood(level));
        }
        EXPECT_EQ(console->take(), expected) << "trigger \"" << toUtf8(rule.trigger) << '"';
    }
    EXPECT_EQ(console->quib().emotionLevel(), level);
}

TEST(ConsoleReplies, TextsThatAreNoTriggerAreLeftAlone) {
    const auto console = Console::started();
    // Triggers match exactly, so a space at the end, a capital or a NUL makes another text. The
    // length 3 keeps the NUL in the string; without it the text would be plain "hi", which is a
    // trigger.
    for (const std::u16string& text : {std::u16string(u"hi "), std::u16string(u"Hi"), std::u16string(),
                                       std::u16string(u"hi\0", 3)})
        console->send(u"Ann", text);
    EXPECT_TRUE(console->take().empty());
}

TEST(ConsoleReplies, ANewContactGetsASessionOfItsOwn) {
    const auto console = Console::started();
    // The checks below need an answer to look at, so a table without this trigger stops the test
    // here.
    ASSERT_NE(replyTable().find(u"hi"), nullptr);
    console->send(u"Bob", u"hi");
    const Events events = console->take();
    ASSERT_FALSE(events.empty());
    EXPECT_EQ(events[0].at("to"), "Bob");
    EXPECT_TRUE(console->messenger().hasContact(u"Bob"));
    EXPECT_EQ(console->messenger().conversation(u"Bob").size(), 2U);  // the text and the reply
    EXPECT_EQ(console->messenger().conversation(u"Ann").size(), 2U);  // the greeting only
}

TEST(ConsoleReplies, QuibsOwnReplyComingBackIsSkippedAsALoop) {
    // "Yep" is answered "Yep "; over IRC that arrives as "Yep", which would be answered again.
    const ReplyRule* yep = replyTable().find(u"Yep");
    ASSERT_NE(yep, nullptr);
    ASSERT_EQ(yep->reply, u"Yep ");
    const auto console = Console::started();
    console->send(u"Ann", u"Yep");
    ASSERT_EQ(kinds(console->take()), (std::vector<std::string>{"sent", "log", "mood"}));
    const std::int16_t level = console->quib().emotionLevel();
    const std::size_t logLines = console->quib().List1().size();

    // The last reply to Ann was "Yep ", so this "Yep" counts as that reply coming back. One
    // skipped event takes the place of sent, log and mood, and neither the level nor the log
    // moves.
    console->send(u"Ann", u"Yep");
    EXPECT_EQ(console->take(), (Events{Event::parse(R"({"event":"skipped","from":"Ann","reason":"loop"})")}));
    EXPECT_EQ(console->quib().emotionLevel(), level);
    EXPECT_EQ(console->quib().List1().size(), logLines);

    // Another conversation has its own last reply; a text no rule answers meets no gate at all.
    console->send(u"Bob", u"Yep");
    EXPECT_EQ(kinds(console->take()), (std::vector<std::string>{"sent", "log", "mood"}));
    console->send(u"Ann", u"Yep ");
    EXPECT_TRUE(console->take().empty());
}

TEST(ConsoleReplies, ABarThatCannotShowTheLevelIsReportedNotDrawn) {
    // Push the level with the row that raises it most until the fill's offset no longer fits.
    const ReplyRule* best = nullptr;
    // Only a positive moodDelta will do, since with any other the loop below would never get past
    // its limit. Of equal rows the first is kept.
    for (const ReplyRule& rule : replyTable().rules())
        if (rule.moodDelta && *rule.moodDelta > 0 && (best == nullptr || *rule.moodDelta > *best->moodDelta))
            best = &rule;
    ASSERT_NE(best, nullptr);
    const auto console = Console::started();
    Event last;
    // 3355 is the last level at which the bar is expected to be drawn. Up to there each answer
    // must end in a redrawn bar; the message that goes past it is exempt, and its last event is
    // kept for the comparison after the loop.
    while (console->quib().emotionLevel() <= 3355) {
        console->send(u"Ann", best->trigger);
        const Events events = console->take();
        ASSERT_FALSE(events.empty());
        if (console->quib().emotionLevel() <= 3355) {
            ASSERT_EQ(events.back().at("redrawn"), true);
        }
        last = events.back();
    }
    const auto level = console->quib().emotionLevel();
    // The whole event is compared, so word, caption, fillTop and color must be absent when the bar
    // is not drawn.
    EXPECT_EQ(last, (Event{{"event", "mood"}, {"level", level}, {"redrawn", false}}));
}

TEST(ConsoleCommands, RestorePutsTheNicknameReadAtStartBackAndGoesOnline) {
    const auto console = Console::started({.nickname = u"Sam"});
    // The second restore finds nickname and status already put back and must print the same two
    // events again.
    for (int i = 0; i < 2; ++i) {
        EXPECT_EQ(console->line(R"({"command":"restore"})").next, LineOutcome::Next::Continue);
        EXPECT_EQ(console->take(),
                  (Events{{{"event", "nickname"}, {"text", "Sam"}}, {{"event", "status"}, {"code", 2}}}));
    }
    EXPECT_EQ(console->messenger().nickname(), u"Sam");
    EXPECT_EQ(console->messenger().status(), StatusCode::Online);
}

TEST(ConsoleCommands, AFailedRestoreEndsTheProgramAfterWhatItDid) {
    const auto console = Console::started();
    // Set only after the start, because a SetStatus that fails from the beginning stops the
    // start-up itself. The nickname is put back before the status is tried, so its event is out
    // when the restore fails.
    console->messenger().setFailing(local::Operation::SetStatus, true);
    const LineOutcome outcome = console->line(R"({"command":"restore"})");
    EXPECT_EQ(outcome.next, LineOutcome::Next::Stop);
    EXPECT_NE(outcome.error.find("Online"), std::string::npos) << outcome.error;
    EXPECT_EQ(kinds(console->take()), (std::vector<std::string>{"nickname"}));
}

TEST(ConsoleCommands, ClearEmptiesTheLogWithOneEventEachTime) {
    const auto console = Console::started();
    console->send(u"Ann", u"hi");
    console->send(u"Ann", u"hi");
    ASSERT_EQ(console->quib().List1().size(), 2U);
    // Drops the events of the two messages, so that the next take() holds the answer to the clear
    // alone.
    console->take();
    console->line(R"({"command":"clear"})");
    EXPECT_EQ(console->take(), (Events{{{"event", "cleared"}}}));
    EXPECT_TRUE(console->quib().List1().empty());
    // Already empty: the log is emptied again all the same.
    console->line(R"({"command":"clear"})");
    EXPECT_EQ(console->take(), (Events{{{"event", "cleared"}}}));
    // The log goes on from empty.
    console->send(u"Ann", u"hi");
    EXPECT_EQ(console->quib().List1().size(), 1U);
}

// The trigger "ty" is used because its reply and its log line both need the sender's name, so a
// failing UserName shows in both.
TEST(ConsoleFailures, EachFailingOperationShowsAsTheAbsenceOfItsEvent) {
    const ReplyRule* ty = replyTable().find(u"ty");
    ASSERT_NE(ty, nullptr);
    ASSERT_EQ(ty->form, ReplyForm::NameBefore);
    struct Case {
        local::Operation failing;
        bool starts;
        std::vector<std::string> startEvents;
        std::string errorMentions;
        std::vector<std::string> answerEvents;  // to "ty", when started
    };
    // The first three failures end the start-up, and the events tell at which step. A failing
    // SendText leaves the greeting whole and takes only the sent event from the answer. A failing
    // UserName takes the log line as well, and the mood still changes.
    const std::vector<Case> cases = {
        {local::Operation::LocalNickname, false, {}, "nickname", {}},
        {local::Operation::SetNickname, false, {}, "nickname", {}},
        {local::Operation::SetStatus, false, {"nickname"}, "status", {}},
        {local::Operation::SendText, true, {"nickname", "status", "typed", "said", "typed", "said", "mood"}, "",
         {"log", "mood"}},
        {local::Operation::UserName, true, {"nickname", "status", "typed", "said", "typed", "said", "mood"}, "",
         {"mood"}},
    };
    for (const Case& c : cases) {
        const std::string name(local::operationName(c.failing));
        Console console({.failing = {c.failing}});
        const Outcome started = console.start();
        EXPECT_EQ(started.ok(), c.starts) << name;
        if (!c.starts) {
            EXPECT_NE(started.error().find(c.errorMentions), std::string::npos) << name << ": " << started.error();
        }
        EXPECT_EQ(kinds(console.take()), c.startEvents) << name;
        if (!c.starts) continue;
        console.send(u"Ann", ty->trigger);
        const Events answer = console.take();
        EXPECT_EQ(kinds(answer), c.answerEvents) << name;
        // The level starts at 0 and this is the first message, so the new level is the moodDelta
        // itself.
        EXPECT_EQ(answer.back(), mood(*ty->moodDelta)) << name;
        if (c.failing == local::Operation::SendText) {
            EXPECT_EQ(answer.front(), logLine(u"Ann" + *ty->logText));
        }
    }
}

TEST(ConsoleInput, EachLineNotUnderstoodGivesOneErrorAndNothingElse) {
    // In turn: text that is no JSON object, fields left out or of the wrong type, unknown commands
    // (case counts), fields too many or given twice, an empty name, text after the object, an
    // object cut short, bad escapes, a byte that is not UTF-8, a raw tab in a string and a lone
    // surrogate as a field's name.
    const std::vector<std::string> lines = {
        "nope",
        "[]",
        "\"hi\"",
        "42",
        "{}",
        R"({"from":"Ann"})",
        R"({"text":"hi"})",
        R"({"from":1,"text":"hi"})",
        R"({"from":"Ann","text":["hi"]})",
        R"({"from":"Ann","text":null})",
        R"({"command":"dance"})",
        R"({"command":"Clear"})",
        R"({"command":"clear","from":"Ann"})",
        R"({"from":"Ann","text":"hi","x":1})",
        R"({"from":"Ann","text":"hi","from":"Bob"})",
        R"({"from":"","text":"hi"})",
        R"({"from":"Ann","text":"hi"} {})",
        R"({"from":"Ann","text":"hi")",
        R"({"from":"Ann","text":"h\x"})",
        R"({"from":"Ann","text":"h\u00"})",
        "{\"from\":\"Ann\",\"text\":\"h\xff\"}",
        "{\"from\":\"Ann\",\"text\":\"tab\there\"}",
        R"({"\ud800":"x"})",
    };
    const auto console = Console::started();
    for (const std::string& line : lines) {
        EXPECT_EQ(console->line(line).next, LineOutcome::Next::Continue) << line;
        const Events events = console->take();
        ASSERT_EQ(events.size(), 1U) << line;
        EXPECT_EQ(events[0].at("event"), "error") << line;
        EXPECT_FALSE(events[0].at("message").get<std::string>().empty()) << line;
    }
    // The line with "from" twice would have reached Bob if the later value had won. Level and log
    // show that none of the refused lines was answered in part.
    EXPECT_FALSE(console->messenger().hasContact(u"Bob"));
    EXPECT_EQ(console->quib().emotionLevel(), 0);
    EXPECT_TRUE(console->quib().List1().empty());
    // Blank lines are skipped, and the next line is read as usual.
    for (const char* blank : {"", "   ", "\t", "\r"}) console->line(blank);
    EXPECT_TRUE(console->take().empty());
    // A carriage return left over from a CRLF line end does not spoil the object before it.
    console->line(R"({"from":"Ann","text":"hi"})" "\r");
    EXPECT_EQ(kinds(console->take()), (std::vector<std::string>{"sent", "log", "mood"}));
}

TEST(ConsoleInput, LoneSurrogatesArriveAndLeaveAsReplacementCharacters) {
    const auto console = Console::started();
    console->line(R"({"from":"\ud800","text":"hi"})");
    // The halves are in the wrong order for a pair, so each is replaced by itself and the name
    // becomes two U+FFFD. The other way round they would be one valid character.
    console->line(R"({"from":"\udc00\ud800","text":"hi"})");
    EXPECT_TRUE(console->messenger().hasContact(u"\uFFFD"));
    EXPECT_TRUE(console->messenger().hasContact(u"\uFFFD\uFFFD"));
    EXPECT_FALSE(console->messenger().hasContact(std::u16string(1, char16_t{0xD800})));
    const Events events = console->take();
    ASSERT_EQ(kinds(events), (std::vector<std::string>{"sent", "log", "mood", "sent", "log", "mood"}));
    EXPECT_EQ(events[0].at("to"), "\xEF\xBF\xBD");
    EXPECT_EQ(events[3].at("to"), "\xEF\xBF\xBD\xEF\xBF\xBD");
    // The log line begins with the sender's name, and U+FFFD takes three bytes in UTF-8, so two of
    // them fill the first six. Event 4 is the log of the second message, after the three events of
    // the first and its own sent.
    EXPECT_EQ(events[4].at("line").get<std::string>().substr(0, 6), "\xEF\xBF\xBD\xEF\xBF\xBD");
}

}  // namespace
}  // namespace quib::console
