/*
 * Tests the console's plain mode at three levels: parsePlainLine alone, PlainEvents alone, and a
 * whole ConsoleSession over the built-in backend. A typed line becomes a command, the session acts
 * on it, and the sink writes what happened into a string stream, which linesOf empties between
 * steps. The session tests are therefore sequences: the current contact, the mood and the last
 * reply carry over from one line to the next, and a step cannot be moved without changing what
 * later ones expect.
 */
#include "console/PlainText.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <sstream>

#include "common/Utf.h"
#include "console/BuiltinBackend.h"
#include "console/ConsoleSession.h"
#include "reply/ReplyTable.h"
#include "settings/SettingsReader.h"

namespace quib::console {
namespace {

// Takes the lines written since the last call and leaves the stream empty. The stream object
// itself stays in place, so a sink that writes to it carries on. A last piece without a line break
// counts as a line, and calling this without using the result simply discards the output.
std::vector<std::string> linesOf(std::ostringstream& out) {
    std::vector<std::string> lines;
    std::istringstream in(std::exchange(out, std::ostringstream{}).str());
    for (std::string line; std::getline(in, line);) lines.push_back(line);
    return lines;
}

TEST(PlainConsole, ShowsAConversationReadablyAndTakesSlashCommands) {
    // The expected reply, log text and mood are taken from the rule itself, so rewording it in the
    // table does not break the test.
    const ReplyRule* hi = replyTable().find(u"hi");
    ASSERT_NE(hi, nullptr);
    // The optionals are dereferenced further down and the reply is compared word for word, so the
    // rule must have both and a fixed form.
    ASSERT_TRUE(hi->logText && hi->moodDelta && hi->form == ReplyForm::Fixed);
    // //hi below must show nothing but the contact's text, which holds as long as no rule answers
    // /hi.
    ASSERT_EQ(replyTable().find(u"/hi"), nullptr);

    BuiltinBackend backend;
    std::ostringstream out;
    PlainEvents sink(out);
    ConsoleSession session(backend, sink, InputMode::Plain, u"Ann");
    ASSERT_TRUE(session.start().ok());
    const auto start = linesOf(out);
    ASSERT_EQ(start.size(), 8U);
    EXPECT_EQ(start[0], "nickname: Me [Quib Loaded]");
    EXPECT_EQ(start[1], "status: Away (34)");
    EXPECT_EQ(start[2], "typed: Hello I Am Quib, An Msn Messenger Assistant");
    EXPECT_EQ(start[3], "You -> Ann: Hello I Am Quib, An Msn Messenger Assistant");
    EXPECT_EQ(start[6], "mood: 0 Normal [=====.....]");

    session.handleLine("hi");
    // The mood starts at 0, so after one answer it equals the rule's delta, and the word for it
    // can be worked out from the delta alone.
    const std::string word(DescEmot(*hi->moodDelta));
    EXPECT_EQ(linesOf(out), (std::vector<std::string>{"Ann> hi", "Quib -> Ann: " + toUtf8(hi->reply),
                                                      "log: Ann" + toUtf8(*hi->logText),
                                                      "mood: " + std::to_string(*hi->moodDelta) + " " + word +
                                                          " [=====.....]"}));
    session.handleLine("/from  Bob ");
    EXPECT_EQ(session.currentContact(), u"Bob");
    linesOf(out);
    session.handleLine("hi");
    EXPECT_EQ(linesOf(out).at(1), "Quib -> Bob: " + toUtf8(hi->reply));
    // A doubled slash sends a text that begins with one slash instead of running a command.
    session.handleLine("//hi");
    EXPECT_EQ(linesOf(out), (std::vector<std::string>{"Bob> /hi"}));
    session.handleLine("/clear");
    EXPECT_EQ(linesOf(out), (std::vector<std::string>{"log: (cleared)"}));
    EXPECT_TRUE(session.quib().List1().empty());
    session.handleLine("/restore");
    // Undoes what start showed: the nickname loses its " [Quib Loaded]" and the status goes from
    // Away back to Online.
    EXPECT_EQ(linesOf(out), (std::vector<std::string>{"nickname: Me", "status: Online (2)"}));
    for (const char* wrong : {"/dance", "/from", "/clear now"}) {
        EXPECT_EQ(session.handleLine(wrong).next, LineOutcome::Next::Continue);
        const auto lines = linesOf(out);
        ASSERT_EQ(lines.size(), 1U) << wrong;
        EXPECT_TRUE(lines[0].starts_with("error: ")) << wrong;
    }
    // The first Yep prepares the second, which is then held back as Quib's own last reply, so its
    // output is discarded but the line is needed.
    session.handleLine("Yep");
    linesOf(out);
    session.handleLine("Yep");
    EXPECT_EQ(linesOf(out), (std::vector<std::string>{"Bob> Yep", "not answered: Bob (Quib's own last reply came back)"}));
    session.handleLine("");
    EXPECT_TRUE(linesOf(out).empty());
    // Quitting is reported to the caller through the outcome.
    EXPECT_EQ(session.handleLine("/quit").next, LineOutcome::Next::Quit);
}

TEST(PlainConsole, APromptNamesTheContactAndTheLineTypedAfterItIsNotShownAgain) {
    const ReplyRule* hi = replyTable().find(u"hi");
    ASSERT_NE(hi, nullptr);
    BuiltinBackend backend;
    std::ostringstream out;
    PlainEvents sink(out);
    ConsoleSession session(backend, sink, InputMode::Plain, u"Ann");
    ASSERT_TRUE(session.start().ok());
    linesOf(out);

    sink.prompt(session.currentContact());
    session.handleLine("hi");
    // The terminal shows "Ann> hi" from the prompt and the person's typing.
    const auto lines = linesOf(out);
    ASSERT_FALSE(lines.empty());
    // The prompt ends without a line break, and the typed text and its break come from the
    // terminal and not from the sink. In the stream the reply therefore follows "Ann> " directly.
    EXPECT_EQ(lines[0], "Ann> Quib -> Ann: " + toUtf8(hi->reply));
    EXPECT_EQ(std::count_if(lines.begin(), lines.end(), [](const std::string& l) { return l.find("Ann> hi") != std::string::npos; }), 0);

    // Only the line typed after the prompt is left out.
    session.handleLine("hi");
    EXPECT_EQ(linesOf(out).at(0), "Ann> hi");
    sink.prompt(u"Ann");
    session.handleLine("/from Bob");
    // The prompt now names Bob, so Ann's text is not the line typed after it and has to be shown,
    // on the same line as the prompt.
    sink.prompt(session.currentContact());
    sink.contactSaid(u"Ann", u"hello");
    EXPECT_EQ(linesOf(out).back(), "Bob> Ann> hello") << "another contact's text is shown";
}

TEST(PlainConsole, EachLineNotUnderstoodSaysWhyQuotingAtMostFortyBytes) {
    const std::string long50(50, 'w');
    // The forty bytes are counted after the slash: 50 w's are quoted as the slash, 40 w's and the
    // dots. The cases with a NUL pass their length, 7 and 13, because the literal alone would be
    // cut at the NUL.
    const std::vector<std::pair<std::string, std::string>> cases = {
        {"/dance", "unknown command /dance (/help lists them)"},
        {"/" + long50, "unknown command /" + std::string(40, 'w') + "... (/help lists them)"},
        {"/clear now", "/clear takes nothing after it"},
        {"/" + long50 + " now", "/" + std::string(40, 'w') + "... takes nothing after it"},
        {"/from", "/from needs a contact's name"},
        {"/from   ", "/from needs a contact's name"},
        {std::string("/from \0", 7), "/from needs a name without a NUL character"},
        {std::string("/from Ann\0Bob", 13), "/from needs a name without a NUL character"},
    };
    for (const auto& [line, message] : cases) {
        const Command command = parsePlainLine(line, u"Ann");
        ASSERT_TRUE(std::holds_alternative<NotUnderstood>(command)) << testing::PrintToString(line);
        EXPECT_EQ(std::get<NotUnderstood>(command).message, message) << testing::PrintToString(line);
    }
    // The literal is split because \xb6b would be read as one longer hex escape. The blanks around
    // the name are dropped.
    const Command named = parsePlainLine("/from  B\xc3\xb6" "b ", u"Ann");
    ASSERT_TRUE(std::holds_alternative<WriteAs>(named));
    EXPECT_EQ(std::get<WriteAs>(named).contact, u"B\u00f6b");
}

TEST(PlainConsole, BreaksAndTheBarAreDrawnInText) {
    std::ostringstream out;
    PlainEvents sink(out);
    // A form feed becomes a line break and four blanks, so the two in a row leave a line of blanks
    // alone. The header H does not appear in plain output.
    sink.sent(u"Ann", u"H", u"Menu\f\f!Food\f!Drink");
    // The bar follows the picture's fourth value between the second and third: equal to 720 it is
    // full, equal to 4874 it is empty. The number and the word come from the level, and without a
    // picture they are still shown.
    sink.mood(300, MoodPicture{u"", 720, 4874, 720, {}});
    sink.mood(-300, MoodPicture{u"", 720, 4874, 4874, {}});
    sink.mood(4000, std::nullopt);
    EXPECT_EQ(out.str(),
              "Quib -> Ann: Menu\n    \n    !Food\n    !Drink\n"
              "mood: 300 Extremely Happy [==========]\n"
              "mood: -300 Angry [..........]\n"
              "mood: 4000 Extremely Happy (the bar cannot show it)\n");
}

TEST(PlainConsole, HelpNamesEverySettingsKeyButTheAccounts) {
    const std::string_view help = plainHelp();
    for (const std::string_view key : settingsKeys()) {
        // The XMPP account's keys are in --help beside the options they stand for.
        if (key.starts_with("xmpp-")) continue;
        // The line break, indent and " = " around the key make it match as a whole entry, not as
        // part of a longer key or of a sentence.
        EXPECT_NE(help.find("\n  " + std::string(key) + " = "), std::string_view::npos) << key;
    }
}

TEST(PlainConsole, WhatWouldActOnTheScreenInANameOrTextIsShownAsAnEscape) {
    // A name turned around, a C1 line break and a line separator from a stranger.
    const std::u16string name = u"A\u202eB\u0085C";
    const std::u16string text = u"x\u2028y\x1b[2Jz";
    struct Case {
        const char* name;
        // Lambdas without captures convert to this plain function pointer, so every case has the
        // same signature and leaves unnamed what it does not use.
        void (*tell)(PlainEvents&, const std::u16string&, const std::u16string&);
        std::string shown;
    };
    const Case cases[] = {
        {"a contact's text", [](PlainEvents& e, const std::u16string& n, const std::u16string& t) { e.contactSaid(n, t); },
         "A\\u202eB\\x85C> x\\u2028y\\x1b[2Jz\n"},
        {"Quib's reply", [](PlainEvents& e, const std::u16string& n, const std::u16string& t) { e.sent(n, u"", t); },
         "Quib -> A\\u202eB\\x85C: x\\u2028y\\x1b[2Jz\n"},
        {"the user's own", [](PlainEvents& e, const std::u16string& n, const std::u16string& t) { e.said(n, t); },
         "You -> A\\u202eB\\x85C: x\\u2028y\\x1b[2Jz\n"},
        {"a log line", [](PlainEvents& e, const std::u16string& n, const std::u16string&) { e.logged(n + u": Hello"); },
         "log: A\\u202eB\\x85C: Hello\n"},
        {"a name not answered", [](PlainEvents& e, const std::u16string& n, const std::u16string&) {
             e.skipped(n, HoldReason::Muted); }, "not answered: A\\u202eB\\x85C (muted)\n"},
        {"a name with a line break muted", [](PlainEvents& e, const std::u16string&, const std::u16string&) {
             // Unescaped, the break in this name would start a new line that looks like a reply
             // from Quib to Bob.
             e.muted(u"Ann\nQuib -> Bob", true); }, "muted: Ann\\x0aQuib -> Bob\n"},
        {"an error quoting a name", [](PlainEvents& e, const std::u16string&, const std::u16string&) {
             e.error("a message from Ann\xe2\x80\xae\nB was dropped"); },
         "error: a message from Ann\\u202e\\x0aB was dropped\n"},
        {"the prompt", [](PlainEvents& e, const std::u16string& n, const std::u16string&) { e.prompt(n); },
         "A\\u202eB\\x85C> "},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        std::ostringstream out;
        PlainEvents sink(out);
        c.tell(sink, name, text);
        EXPECT_EQ(out.str(), c.shown);
    }
}

}  // namespace
}  // namespace quib::console
