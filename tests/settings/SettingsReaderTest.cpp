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

// One row of a table: a text and both results of reading it. The settings and the problems are
// compared on each row, so a row about a bad line also proves that the good lines around it still
// applied.
struct ReadCase {
    // Becomes part of the test's name through the lambda that ends each suite, so it must be
    // unique within its table and hold no blanks or hyphens, which googletest refuses in such
    // names.
    const char* name;
    // Raw bytes rather than checked text: rows put a byte order mark, carriage returns and a byte
    // that is not UTF-8 in here.
    std::string text;
    // Empty braces stand for default settings. The OncePerZero row relies on this: "once-per = 0"
    // must give the same value as no once-per line at all.
    Settings expected;
    // Compared whole, so count, order, line number and exact wording all matter. Lines count from
    // 1, and blank lines and comments are counted too.
    std::vector<SettingsProblem> problems;
};

// Starts from the defaults and lets the row set only what its text should change; what the row
// leaves alone is then expected to stay at its default. The parameter is a plain function pointer,
// so a lambda passed here must not capture anything.
Settings with(void (*change)(Settings&)) {
    Settings settings;
    change(settings);
    return settings;
}

// Lets both tables below share one test body. Each row runs as a test of its own, so one failing
// row does not hide the others.
class ReaderCases : public ::testing::TestWithParam<ReadCase> {};

TEST_P(ReaderCases, ReadsEveryLineItCanAndNamesTheOthers) {
    const ReadCase& c = GetParam();
    const ReadSettings read = readSettings(c.text);
    // These checks are EXPECT, not ASSERT, so a row that fails here still shows which settings
    // came out wrong.
    EXPECT_EQ(read.problems, c.problems);
    // Settings are compared field by field, which makes a failure name the field. A field added to
    // Settings needs a line here as well, or no row will notice its value.
    EXPECT_EQ(read.settings.mute, c.expected.mute);
    // An optional list: unset is not the same as set but empty. "answer-only = , " must leave it
    // unset and report the line.
    EXPECT_EQ(read.settings.answerOnly, c.expected.answerOnly);
    EXPECT_EQ(read.settings.oncePer, c.expected.oncePer);
    // Held as minutes since midnight: 22:00-07:30 is 22 * 60 = 1320 to 7 * 60 + 30 = 450. A start
    // later than the end is accepted, as a span over midnight needs.
    EXPECT_EQ(read.settings.quietHours, c.expected.quietHours);
    EXPECT_EQ(read.settings.xmpp, c.expected.xmpp);
}

// Texts that must give no problem. Blanks around the equals sign and around names are dropped, and
// a comment may be indented. The list keys add up over several lines, so answer-only with Ann and
// then Bob holds both, and an empty "mute =" adds nothing and does not clear the list.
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
                     // Given by position, so the order must follow the members of the struct; as
                     // all four are text, a swap would still compile. The values stay as typed:
                     // the tilde is not expanded, the port is not split off and the blank inside
                     // the path is kept.
                     s.xmpp = {"me@example.org", "~/.config/quib/password", "xmpp.example.org:5222",
                               "/etc/ssl/my ca.pem"};
                 }),
                 {}},
        ReadCase{"CrLfAndByteOrderMark", "\xEF\xBB\xBFmute = Ann\r\nonce-per = 1m\r\n",
                 with([](Settings& s) {
                     // Proves that the mark's three bytes were skipped: left in place they would
                     // become part of the key, and the line would be an unknown key.
                     s.mute = {u"Ann"};
                     // Proves that the carriage return was dropped, since a value of "1m" with one
                     // behind it would not be a duration.
                     s.oncePer = seconds(60);
                 }),
                 {}}),
    [](const ::testing::TestParamInfo<ReadCase>& row) { return std::string(row.param.name); });

// Texts with at least one problem, where a bad line loses only itself. A duration needs a whole
// number and a unit, except for 0, and one too large is refused rather than wrapped. 24:00 is good
// as an end but not as a start, and minutes need two digits. A long unknown key is quoted up to 40
// characters and then cut with dots.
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
                 "quiet-hours = 22:00\nquiet-hours = 123:00-07:00\nquiet-hours = 22:0-07:00\nquiet-hours = 22:00-24:01",
                 {},
                 {{1, "quiet-hours: \"24:00-07:00\" is not HH:MM-HH:MM (such as 22:00-07:30)"},
                  {2, "quiet-hours: \"22:60-07:00\" is not HH:MM-HH:MM (such as 22:00-07:30)"},
                  {3, "quiet-hours: \"22-07\" is not HH:MM-HH:MM (such as 22:00-07:30)"},
                  {4, "quiet-hours: \"22:00\" is not HH:MM-HH:MM (such as 22:00-07:30)"},
                  {5, "quiet-hours: \"123:00-07:00\" is not HH:MM-HH:MM (such as 22:00-07:30)"},
                  {6, "quiet-hours: \"22:0-07:00\" is not HH:MM-HH:MM (such as 22:00-07:30)"},
                  {7, "quiet-hours: \"22:00-24:01\" is not HH:MM-HH:MM (such as 22:00-07:30)"}}},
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
        ReadCase{"ByteOrderMarkOnlyAtTheStart", "mute = Ann\n\xEF\xBB\xBFmute = Bob",
                 with([](Settings& s) { s.mute = {u"Ann"}; }), {{2, "unknown key \"\xEF\xBB\xBFmute\""}}}),
    [](const ::testing::TestParamInfo<ReadCase>& row) { return std::string(row.param.name); });

TEST(SettingsReader, ProblemsNameTheFileAndTheLine) {
    EXPECT_EQ(problemText("/home/me/.config/quib/quib.conf", {7, "unknown key \"x\""}),
              "/home/me/.config/quib/quib.conf:7: unknown key \"x\"");
    EXPECT_EQ(problemText("quib.conf", {0, "cannot be read: Permission denied"}),
              "quib.conf: cannot be read: Permission denied");
}

}  // namespace
}  // namespace quib
