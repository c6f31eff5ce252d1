// The settings file's text as read: each key's values, and each line that
// cannot be read named with its number while the others apply.
#include "settings/SettingsReader.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "common/Utf.h"

namespace quib {
namespace {

using std::chrono::seconds;

// One row of the tables below. The text goes through readSettings, and both halves of the result
// are compared: the settings with expected and the complaints with problems. A row is a plain
// value, so a new case needs no new test body, just an entry in one of the two
// INSTANTIATE_TEST_SUITE_P lists.
struct ReadCase {
    // Becomes the last part of the test's name, so googletest wants letters, digits and
    // underscores, not empty, and no two alike within one list.
    const char* name;
    std::string text;
    // What the readable lines alone should give. A row with {} here expects the defaults, as if
    // the file had set nothing.
    Settings expected;
    std::vector<SettingsProblem> problems;
};

// Starts from default Settings and lets change alter them, so a row writes out just the fields its
// text should set, and the others are still checked against their defaults. The parameter is a
// plain function pointer, so a lambda given here cannot capture anything.
Settings with(void (*change)(Settings&)) {
    Settings settings;
    change(settings);
    return settings;
}

// Holds no state of its own; it ties the one test body below to the rows of both lists, Keys and
// Problems.
class ReaderCases : public ::testing::TestWithParam<ReadCase> {};

// Compares field by field, so that a failure shows which key was misread, and goes on after a
// mismatch to show the others. A field added to Settings needs its own line here, since otherwise
// no row would notice a wrong value in it.
TEST_P(ReaderCases, ReadsEveryLineItCanAndNamesTheOthers) {
    const ReadCase& c = GetParam();
    const ReadSettings read = readSettings(c.text);
    // Checked for good texts too: a row of the Keys list expects an empty list, so a needless
    // complaint fails it even when the settings come out right.
    EXPECT_EQ(read.problems, c.problems);
    EXPECT_EQ(read.settings.mute, c.expected.mute);
    EXPECT_EQ(read.settings.answerOnly, c.expected.answerOnly);
    EXPECT_EQ(read.settings.oncePer, c.expected.oncePer);
    EXPECT_EQ(read.settings.quietHours, c.expected.quietHours);
    EXPECT_EQ(read.settings.xmpp, c.expected.xmpp);
    EXPECT_EQ(read.settings.replies, c.expected.replies);
    EXPECT_EQ(read.settings.noReply, c.expected.noReply);
    EXPECT_EQ(read.settings.awayMessage, c.expected.awayMessage);
    EXPECT_EQ(read.settings.awayOncePer, c.expected.awayOncePer);
}

// Texts that read without a problem. Times of day are kept as minutes after midnight, so
// 22:00-07:30 gives 1320 and 450, a span whose end is smaller than its start because it passes
// midnight; 24:00 gives 1440. A once-per of 0 gives the same as no line at all. Repeated mute,
// answer-only, reply and no-reply lines add to their lists. In OwnRowEscapes a backslash with n
// becomes a line break, a doubled backslash becomes one backslash, and a backslash with t stays as
// the two characters.
INSTANTIATE_TEST_SUITE_P(
    Keys, ReaderCases,
    ::testing::Values(
        ReadCase{"Empty", "", {}, {}},
        ReadCase{"CommentsAndBlankLines", "# mute = Ann\n\n   \t\n  # once-per = 1h\n", {}, {}},
        ReadCase{"MuteList", "mute = Ann, bob@example.org ,Carol Jones",
                 with([](Settings& s) { s.mute = {u"Ann", u"bob@example.org", u"Carol Jones"}; }), {}},
        ReadCase{"MuteEmptyNamesLeftOut", "mute = ,Ann,, ,\nmute =",
                 with([](Settings& s) { s.mute = {u"Ann"}; }), {}},
        ReadCase{"MuteUtf8Name", "mute = Zoë", with([](Settings& s) { s.mute = {u"Zo\u00EB"}; }), {}},
        ReadCase{"AnswerOnly", "answer-only = Ann\nanswer-only = Bob",
                 with([](Settings& s) { s.answerOnly = std::vector<std::u16string>{u"Ann", u"Bob"}; }), {}},
        ReadCase{"OncePerUnits", "once-per = 30s", with([](Settings& s) { s.oncePer = seconds(30); }), {}},
        ReadCase{"OncePerMinutes", "once-per=10m", with([](Settings& s) { s.oncePer = seconds(600); }), {}},
        ReadCase{"OncePerHours", "once-per =1h", with([](Settings& s) { s.oncePer = seconds(3600); }), {}},
        ReadCase{"OncePerZero", "once-per = 0", {}, {}},
        ReadCase{"QuietHours", "quiet-hours = 22:00-07:30",
                 with([](Settings& s) { s.quietHours = QuietHours{22 * 60, 7 * 60 + 30}; }), {}},
        ReadCase{"QuietHoursShortHoursAndBlanks", "quiet-hours = 9:05 - 17:00",
                 with([](Settings& s) { s.quietHours = QuietHours{9 * 60 + 5, 17 * 60}; }), {}},
        ReadCase{"QuietHoursToTheEndOfTheDay", "quiet-hours = 00:00-24:00",
                 with([](Settings& s) { s.quietHours = QuietHours{0, 24 * 60}; }), {}},
        ReadCase{"XmppKeysKeptAsWritten",
                 "xmpp-jid = me@example.org\nxmpp-password-file = ~/.config/quib/password\n"
                 "xmpp-server = xmpp.example.org:5222\nxmpp-ca = /etc/ssl/my ca.pem",
                 with([](Settings& s) {
                     // The values stay plain text: the tilde is not expanded, the port is not
                     // split from the server's name, and the blank inside the last path is kept.
                     s.xmpp = {"me@example.org", "~/.config/quib/password", "xmpp.example.org:5222",
                               "/etc/ssl/my ca.pem"};
                 }),
                 {}},
        ReadCase{"OwnRows", "reply = are you there? => Not now, {name}\nreply = hi => Hi there\\nhow are you?",
                 with([](Settings& s) {
                     // The doubled backslash in the C++ literal puts a backslash and an n into the
                     // file's text, and reading turns those two into one line break. The {name} is
                     // kept as it stands in the row, not filled in by the reader.
                     s.replies = {{u"are you there?", u"Not now, {name}"}, {u"hi", u"Hi there\nhow are you?"}};
                 }),
                 {}},
        ReadCase{"OwnRowKeepsCapitalsAndInnerBlanksAndArrowsInItsReply", "reply =  Call  Me =>  a => b  ",
                 with([](Settings& s) { s.replies = {{u"Call  Me", u"a => b"}}; }), {}},
        ReadCase{"OwnRowEscapes", "reply = two\\nlines => a \\\\n and \\t",
                 with([](Settings& s) { s.replies = {{u"two\nlines", u"a \\n and \\t"}}; }), {}},
        ReadCase{"NoReply", "no-reply = no\nno-reply = Yep",
                 with([](Settings& s) { s.noReply = {u"no", u"Yep"}; }), {}},
        ReadCase{"AwayMessage", "away-message = Away until Monday.\\nCall 555-0100 if urgent {or not}",
                 with([](Settings& s) { s.awayMessage = u"Away until Monday.\nCall 555-0100 if urgent {or not}"; }),
                 {}},
        ReadCase{"AwayOncePer", "away-once-per = 1m",
                 with([](Settings& s) { s.awayOncePer = seconds(60); }), {}},
        ReadCase{"CrLfAndByteOrderMark", "\xEF\xBB\xBFmute = Ann\r\nonce-per = 1m\r\n",
                 with([](Settings& s) {
                     s.mute = {u"Ann"};
                     s.oncePer = seconds(60);
                 }),
                 {}}),
    [](const ::testing::TestParamInfo<ReadCase>& row) { return std::string(row.param.name); });

// Texts with at least one line that is refused. The messages are compared word for word, so a
// change of wording in the reader has to be made here as well. Limits are tried from both sides
// where it matters: a trigger of kLongestMessageBytes + 1 bytes is refused while one of exactly
// kLongestMessageBytes is taken, and 24:00 is refused as a start while 24:01 is refused even as an
// end. A no-reply must match a built-in trigger in its capitals too: "No" is refused, and "no"
// with a blank after it is taken.
INSTANTIATE_TEST_SUITE_P(
    Problems, ReaderCases,
    ::testing::Values(
        ReadCase{"UnknownKeyAmongGoodLines", "mute = Ann\nmut = Bob\nonce-per = 1h",
                 with([](Settings& s) {
                     s.mute = {u"Ann"};
                     s.oncePer = seconds(3600);
                 }),
                 {{2, "unknown key \"mut\""}}},
        ReadCase{"KeysAreLowerCase", "Mute = Ann", {}, {{1, "unknown key \"Mute\""}}},
        ReadCase{"NoEquals", "# settings\nmute Ann\n", {}, {{2, "not a \"key = value\" line"}}},
        ReadCase{"NoKey", "= Ann", {}, {{1, "not a \"key = value\" line"}}},
        ReadCase{"BadDurations", "once-per = 10\nonce-per = 1d\nonce-per = -1m\nonce-per = 1.5h\nonce-per =",
                 {},
                 {{1, "once-per: \"10\" is not a duration (such as 30s, 10m or 1h, or 0)"},
                  {2, "once-per: \"1d\" is not a duration (such as 30s, 10m or 1h, or 0)"},
                  {3, "once-per: \"-1m\" is not a duration (such as 30s, 10m or 1h, or 0)"},
                  {4, "once-per: \"1.5h\" is not a duration (such as 30s, 10m or 1h, or 0)"},
                  {5, "once-per: \"\" is not a duration (such as 30s, 10m or 1h, or 0)"}}},
        ReadCase{"DurationTooLarge", "once-per = 99999999999s", {},
                 {{1, "once-per: \"99999999999s\" is not a duration (such as 30s, 10m or 1h, or 0)"}}},
        ReadCase{"BadClockTimes",
                 "quiet-hours = 24:00-07:00\nquiet-hours = 22:60-07:00\nquiet-hours = 22-07\n"
                 "quiet-hours = 22:00\nquiet-hours = 123:00-07:00\nquiet-hours = 22:0-07:00\n"
                 "quiet-hours = 22:00-24:01\nquiet-hours = 22:00-7:3\nquiet-hours = 24:00-24:00",
                 {},
                 {{1, "quiet-hours: 24:00 may only end the span; one that starts at midnight starts at 00:00"},
                  {2, "quiet-hours: \"22:60\" is not a time of day (00:00 to 23:59, or 24:00 to end the span)"},
                  {3, "quiet-hours: \"22\" is not a time as H:MM or HH:MM (such as 22:00-07:30)"},
                  {4, "quiet-hours: \"22:00\" is not two times with a dash between (such as 22:00-07:30)"},
                  {5, "quiet-hours: \"123:00\" is not a time as H:MM or HH:MM (such as 22:00-07:30)"},
                  {6, "quiet-hours: \"22:0\" is not a time as H:MM or HH:MM (such as 22:00-07:30)"},
                  {7, "quiet-hours: \"24:01\" is not a time of day (00:00 to 23:59, or 24:00 to end the span)"},
                  {8, "quiet-hours: \"7:3\" is not a time as H:MM or HH:MM (such as 22:00-07:30)"},
                  {9, "quiet-hours: 24:00 may only end the span; one that starts at midnight starts at 00:00"}}},
        ReadCase{"QuietHoursOfNoLength", "quiet-hours = 22:00-22:00", {},
                 {{1, "quiet-hours: \"22:00-22:00\" starts and ends at the same time"}}},
        ReadCase{"ASecondValueIsIgnored",
                 "once-per = 1m\n\nonce-per = 1h\nquiet-hours = 1:00-2:00\nquiet-hours = 3:00-4:00",
                 with([](Settings& s) {
                     s.oncePer = seconds(60);
                     s.quietHours = QuietHours{60, 120};
                 }),
                 {{3, "once-per: given on line 1 already"}, {5, "quiet-hours: given on line 4 already"}}},
        ReadCase{"AnUnreadableFirstValueLeavesTheKeyFree", "once-per = soon\nonce-per = 1h",
                 with([](Settings& s) { s.oncePer = seconds(3600); }),
                 {{1, "once-per: \"soon\" is not a duration (such as 30s, 10m or 1h, or 0)"}}},
        ReadCase{"AnswerOnlyWithoutNames", "answer-only = , ", {}, {{1, "answer-only needs at least one name"}}},
        ReadCase{"XmppKeyWithoutValue", "xmpp-jid =\nxmpp-jid = me@example.org\nxmpp-jid = you@example.org",
                 with([](Settings& s) { s.xmpp.jid = "me@example.org"; }),
                 {{1, "xmpp-jid needs a value"}, {3, "xmpp-jid: given on line 2 already"}}},
        ReadCase{"NotUtf8", "mute = Ann\nmute = B\xFFo\nmute = Carol",
                 with([](Settings& s) { s.mute = {u"Ann", u"Carol"}; }),
                 {{2, "not UTF-8 text"}}},
        ReadCase{"LongKeyQuotedShort", "abcdefghijklmnopqrstuvwxyzabcdefghijklmnopqrstuvwxyz = 1", {},
                 {{1, "unknown key \"abcdefghijklmnopqrstuvwxyzabcdefghijklmn...\""}}},
        ReadCase{"OwnRowProblems",
                 "reply = hi\nreply =  => Hello\nreply = hi =>\nreply = hi => Hi {nam}\nreply = hi => Hi {\n"
                 "reply = hi => Hi {name}\nreply = hi => Hello",
                 with([](Settings& s) { s.replies = {{u"hi", u"Hi {name}"}}; }),
                 {{1, "reply: \"hi\" has no \"=>\" between the trigger and the reply"},
                  {2, "reply: the trigger before \"=>\" is empty"},
                  {3, "reply: the reply after \"=>\" is empty"},
                  {4, "reply: \"Hi {nam}\" holds a \"{\" that does not begin {name}"},
                  {5, "reply: \"Hi {\" holds a \"{\" that does not begin {name}"},
                  {7, "reply: \"hi\" has a row on line 6 already"}}},
        ReadCase{"OwnRowTriggerLongerThanAnyMessage",
                 "reply = " + std::string(kLongestMessageBytes + 1, 'x') + " => x\nreply = " +
                     std::string(kLongestMessageBytes, 'y') + " => y",
                 with([](Settings& s) { s.replies = {{std::u16string(kLongestMessageBytes, u'y'), u"y"}}; }),
                 {{1, "reply: the trigger is longer than the longest message Quib takes (1048576 bytes)"}}},
        ReadCase{"NoReplyProblems", "no-reply =\nno-reply = No\nno-reply = no ",
                 with([](Settings& s) { s.noReply = {u"no"}; }),
                 {{1, "no-reply needs the trigger of a built-in row"},
                  {2, "no-reply: \"No\" is no built-in row's trigger"}}},
        ReadCase{"AwayProblems",
                 "away-message =\naway-message = Out\naway-message = In\naway-once-per = 59s\n"
                 "away-once-per = 0\naway-once-per = soon\naway-once-per = 2h\naway-once-per = 3h",
                 with([](Settings& s) {
                     s.awayMessage = u"Out";
                     s.awayOncePer = seconds(7200);
                 }),
                 {{1, "away-message needs a text"},
                  {3, "away-message: given on line 2 already"},
                  {4, "away-once-per: \"59s\" is too short: at least 1m, so that two away messages cannot answer "
                      "each other"},
                  {5, "away-once-per: \"0\" is too short: at least 1m, so that two away messages cannot answer each "
                      "other"},
                  {6, "away-once-per: \"soon\" is not a duration (such as 10m or 1h)"},
                  {8, "away-once-per: given on line 7 already"}}},
        ReadCase{"ByteOrderMarkOnlyAtTheStart", "mute = Ann\n\xEF\xBB\xBFmute = Bob",
                 with([](Settings& s) { s.mute = {u"Ann"}; }), {{2, "unknown key \"\xEF\xBB\xBFmute\""}}}),
    [](const ::testing::TestParamInfo<ReadCase>& row) { return std::string(row.param.name); });

// The two forms a problem is printed in, with a line number and without one.
TEST(SettingsReader, ProblemsNameTheFileAndTheLine) {
    EXPECT_EQ(problemText("/home/me/.config/quib/quib.conf", {7, "unknown key \"x\""}),
              "/home/me/.config/quib/quib.conf:7: unknown key \"x\"");
    EXPECT_EQ(problemText("quib.conf", {0, "cannot be read: Permission denied"}),
              "quib.conf: cannot be read: Permission denied");
}

}  // namespace
}  // namespace quib
