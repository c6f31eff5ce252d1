// Saving a mute change edits only the mute lines; the rest of the file stays as written.
#include "settings/MuteListEdit.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "settings/SettingsReader.h"

namespace quib {
namespace {

// Shared by a table row and the last test. A # after a value starts no comment, so the mute entry
// is the whole text from Boss to the end of its line. The unreadable line is the sixth, which the
// last test counts on.
constexpr const char* kCommented =
    "# Whom Quib leaves alone\n"
    "mute = Boss   # not a comment: part of the name\n"
    "\n"
    "  # at night\n"
    "quiet-hours = 22:00-07:00\n"
    "bogus line\n";

struct MuteCase {
    const char* name;
    std::string text;
    std::u16string muted;
    std::string expected;
};

class MuteCases : public ::testing::TestWithParam<MuteCase> {};

// withMuted gets the file's text and returns the new one; comparing the whole text shows a change
// outside the mute lines too.
TEST_P(MuteCases, AddsTheNameAndKeepsEverythingElse) {
    const MuteCase& c = GetParam();
    EXPECT_EQ(withMuted(c.text, c.muted), c.expected);
}

// The name joins the last readable mute line, whose trailing blanks go; with no such line, a new
// one is added at the end. Its line break follows the file's, and a last line without a break gets
// one first. A name already listed, in whatever case, leaves the text as it was.
INSTANTIATE_TEST_SUITE_P(
    Table, MuteCases,
    ::testing::Values(
        MuteCase{"NoFileYet", "", u"Ann", "mute = Ann\n"},
        MuteCase{"NoMuteLineAddsOneAtTheEnd", "# mine\nonce-per = 1h\n", u"Ann", "# mine\nonce-per = 1h\nmute = Ann\n"},
        MuteCase{"LastLineWithoutLineBreak", "once-per = 1h", u"Ann", "once-per = 1h\nmute = Ann\n"},
        MuteCase{"CommentsBlankLinesAndUnreadableLinesStay", kCommented, u"Ann",
                 "# Whom Quib leaves alone\n"
                 "mute = Boss   # not a comment: part of the name, Ann\n"
                 "\n"
                 "  # at night\n"
                 "quiet-hours = 22:00-07:00\n"
                 "bogus line\n"},
        MuteCase{"AddedToTheLastMuteLine", "mute = Bob\n# more\nmute = Carol  \t\nonce-per = 1h\n", u"Ann",
                 "mute = Bob\n# more\nmute = Carol, Ann\nonce-per = 1h\n"},
        MuteCase{"EmptyMuteLine", "mute =\n", u"Ann", "mute = Ann\n"},
        MuteCase{"CommentedMuteLineIsNotOne", "# mute = Bob\n", u"Ann", "# mute = Bob\nmute = Ann\n"},
        MuteCase{"AlreadyMutedInAnotherCase", "mute = Bob, ANN\n", u"ann", "mute = Bob, ANN\n"},
        MuteCase{"CrLfKept", "# mine\r\nmute = Bob\r\nonce-per = 1h\r\n", u"Ann",
                 "# mine\r\nmute = Bob, Ann\r\nonce-per = 1h\r\n"},
        MuteCase{"CrLfFileGetsACrLfLine", "once-per = 1h\r\n", u"Ann", "once-per = 1h\r\nmute = Ann\r\n"},
        // The reader takes the CR for the line's break: the LF after it keeps the line as it reads.
        MuteCase{"LastLineEndingInACrAlone", "# mine\r\nonce-per = 1h\r", u"Ann",
                 "# mine\r\nonce-per = 1h\r\nmute = Ann\r\n"},
        MuteCase{"ByteOrderMarkKept", "\xEF\xBB\xBFmute = Bob\n", u"Zoë", "\xEF\xBB\xBFmute = Bob, Zoë\n"},
        MuteCase{"UnreadableMuteLineLeftAlone", "mute = B\xFF\n", u"Ann", "mute = B\xFF\nmute = Ann\n"}),
    [](const ::testing::TestParamInfo<MuteCase>& row) { return std::string(row.param.name); });

struct UnmuteCase {
    const char* name;
    std::string text;
    // Several at once, so that a contact listed by name on one line and by address on another is
    // taken off in one edit.
    std::vector<std::u16string> unmuted;
    std::string expected;
};

class UnmuteCases : public ::testing::TestWithParam<UnmuteCase> {};

TEST_P(UnmuteCases, TakesTheNamesOffAndKeepsEverythingElse) {
    const UnmuteCase& c = GetParam();
    EXPECT_EQ(withUnmuted(c.text, c.unmuted), c.expected);
}

// A changed line keeps what stands up to its = and has its names written anew, so mute=Bob,Ann ,
// Carol without Ann becomes mute= Bob, Carol. A line left with no names goes, break included. A
// line starting with a byte order mark that becomes the first gets another mark before it, since
// the reader would take a single one for the file's. After Bob and a CR the blank stays, or CR LF
// would read as the line's break.
INSTANTIATE_TEST_SUITE_P(
    Table, UnmuteCases,
    ::testing::Values(
        UnmuteCase{"NotMuted", "# mine\nmute = Bob\n", {u"Ann"}, "# mine\nmute = Bob\n"},
        UnmuteCase{"OneOfSeveral", "# mine\nmute=Bob,Ann ,  Carol\nonce-per = 1h\n", {u"ann"},
                   "# mine\nmute= Bob, Carol\nonce-per = 1h\n"},
        UnmuteCase{"TheLastNameTakesItsLine", "# mine\nmute = Ann\n\nonce-per = 1h", {u"Ann"},
                   "# mine\n\nonce-per = 1h"},
        UnmuteCase{"EveryLineAndEveryCase", "mute = ann\nmute = Bob, ANN\n# mute = Ann\n", {u"Ann"},
                   "mute = Bob\n# mute = Ann\n"},
        UnmuteCase{"NameAndAddressBoth", "mute = ann@example.org, Bob\nmute = Ann\n", {u"Ann", u"ann@example.org"},
                   "mute = Bob\n"},
        UnmuteCase{"CrLfKept", "mute = Ann, Bob\r\n# x\r\n", {u"Ann"}, "mute = Bob\r\n# x\r\n"},
        UnmuteCase{"LastLineWithoutBreak", "# x\nmute = Bob, Ann", {u"Ann"}, "# x\nmute = Bob"},
        // "Bob\r" is the name the reader takes, and stays so.
        // The second line's mark is no mark but part of its key, and stays so once it is the first.
        UnmuteCase{"ALineThatBecomesTheFirstKeepsWhatItStartsWith", "mute = Ann\n\xEF\xBB\xBFmute = Ann\n",
                   {u"Ann"}, "\xEF\xBB\xBF\xEF\xBB\xBFmute = Ann\n"},
        UnmuteCase{"ANameEndingInACrStaysOne", "mute = Bob\r , Ann\n", {u"Ann"}, "mute = Bob\r \n"}),
    [](const ::testing::TestParamInfo<UnmuteCase>& row) { return std::string(row.param.name); });

TEST(MuteListEdit, WhatIsSavedReadsBackAsTheListWithTheChange) {
    std::string text = kCommented;
    text = withMuted(text, u"Ann");
    text = withMuted(text, u"bob@example.org");
    // Matched without regard to case but as a whole, with the text after the #. Two names remain,
    // so the mute line stays and the unreadable line is still the sixth.
    text = withUnmuted(text, std::vector<std::u16string>{u"boss   # not a comment: part of the name"});
    const ReadSettings read = readSettings(text);
    EXPECT_EQ(read.settings.mute, (std::vector<std::u16string>{u"Ann", u"bob@example.org"}));
    // An ASSERT, as the next check reads the first problem and needs it to exist.
    ASSERT_EQ(read.problems.size(), 1U);
    EXPECT_EQ(read.problems[0].line, 6) << "the unreadable line stays where it was";
}

}  // namespace
}  // namespace quib
