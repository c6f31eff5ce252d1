// The journal of unanswered messages: on SQLite, kept in order, bounded with
// the oldest dropped, the user's alone, there after the process is killed;
// where it lives and how it is printed.
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <csignal>
#include <map>
#include <sstream>
#include <string>

#include "app/JournalReport.h"
#include "messenger/journal/SqliteJournal.h"
#include "tests/fakes/TempFolder.h"

namespace quib {
namespace {

// Entries with one fixed sender and a default time go through the SQLite store and the report
// printed from it, and each comparison is made on plain strings or counts. The fixture's tests
// open a journal in their own temporary folder, keep entries and read them back, at times through
// a second handle or another process on the same file. Store and report meet in the read mark:
// keeping raises the waiting count, while readUpTo or a successful printJournal clears it. The
// default time is 2026-01-03 00:00:00 UTC, which the expected lines spell out, so changing it
// breaks them.
JournalEntry entry(const std::string& text, std::int64_t time = 1767398400) {
    JournalEntry made;
    made.time = time;
    made.address = "ann@example.org";
    made.name = "Ann";
    made.text = text;
    return made;
}

// Keeps the result in a local so that it outlives the loop over its entries.
std::vector<std::string> texts(UnansweredJournal& journal) {
    std::vector<std::string> out;
    const auto all = journal.entries();
    for (const JournalEntry& kept : all.value()) out.push_back(kept.text);
    return out;
}

class SqliteJournalTest : public ::testing::Test {
protected:
    fakes::TempFolder temp;
    // Must stay declared after temp, since members are initialised in that order and this one
    // reads its path. The folders under it are not made here, so opening the journal has to make
    // them.
    const std::filesystem::path file = temp.path() / "state" / "quib" / "unanswered.db";

    std::unique_ptr<journal::SqliteJournal> open(std::size_t bound = UnansweredJournal::kMaxEntries) {
        auto opened = journal::SqliteJournal::open(file, bound);
        // An ASSERT cannot stand in a function that returns a value, so a failed open is reported
        // here and the caller gets a null pointer.
        EXPECT_TRUE(opened.ok()) << opened.error();
        return opened ? std::move(opened).value() : nullptr;
    }
};

TEST_F(SqliteJournalTest, KeepsInOrderAndDropsTheOldestPastTheBound) {
    auto journal = open(3);
    // With a bound of 3, "four" pushes out "one" and "five" pushes out "two".
    for (const char* text : {"one", "two", "three", "four", "five"}) ASSERT_TRUE(journal->keep(entry(text)).ok());
    EXPECT_EQ(texts(*journal), (std::vector<std::string>{"three", "four", "five"}));
    const JournalEntry first = journal->entries().value().front();
    EXPECT_EQ(first.time, 1767398400);
    EXPECT_EQ(first.address, "ann@example.org");
    EXPECT_EQ(first.name, "Ann");
    // Another Quib on the same journal sees the same, and adds to it.
    auto other = open(3);
    // The second handle's entry pushes out "three", and the first handle must show that without
    // being opened again.
    ASSERT_TRUE(other->keep(entry("six")).ok());
    EXPECT_EQ(texts(*journal), (std::vector<std::string>{"four", "five", "six"}));
}

TEST_F(SqliteJournalTest, CountsWhatCameSinceItWasLastRead) {
    auto journal = open();
    EXPECT_EQ(journal->waiting().value(), 0U);
    ASSERT_TRUE(journal->keep(entry("one")).ok());
    ASSERT_TRUE(journal->keep(entry("two")).ok());
    EXPECT_EQ(journal->waiting().value(), 2U);
    const auto all = journal->entries().value();
    // The mark includes the entry whose id is given, so marking the last of two leaves none
    // waiting.
    ASSERT_TRUE(journal->readUpTo(all.back().id).ok());
    EXPECT_EQ(journal->waiting().value(), 0U);
    // Reading up to an earlier one does not bring the later back.
    ASSERT_TRUE(journal->readUpTo(all.front().id).ok());
    EXPECT_EQ(journal->waiting().value(), 0U);
    ASSERT_TRUE(journal->keep(entry("three")).ok());
    EXPECT_EQ(journal->waiting().value(), 1U);
}

TEST_F(SqliteJournalTest, TheFileAndTheFolderMadeForItAreTheUsersAlone) {
    auto journal = open();
    ASSERT_TRUE(journal->keep(entry("secret")).ok());
    struct stat status {};
    ASSERT_EQ(::stat(file.c_str(), &status), 0);
    // The mask drops the file type bits that st_mode also carries. The folder below needs the
    // owner's execute bit as well, or it could not be entered.
    EXPECT_EQ(status.st_mode & 0777, 0600U);
    ASSERT_EQ(::stat(file.parent_path().c_str(), &status), 0);
    EXPECT_EQ(status.st_mode & 0777, 0700U);
}

TEST_F(SqliteJournalTest, AnEntryKeptIsThereAfterTheProcessIsKilled) {
    // Through this pipe the child says that keep has returned. Without it the kill could come
    // before the entry was written.
    int kept[2];
    ASSERT_EQ(::pipe(kept), 0);
    const pid_t child = ::fork();
    ASSERT_GE(child, 0);
    if (child == 0) {
        // The child opens its own journal after the fork, because a SQLite connection must not be
        // carried across one.
        auto opened = journal::SqliteJournal::open(file);
        const bool done = opened && opened.value()->keep(entry("before the kill")).ok();
        (void)!::write(kept[1], done ? "k" : "f", 1);
        // The child must never leave this block: returning would run destructors, closing the
        // journal in good order, and then go on with the tests.
        for (;;) ::pause();
    }
    char said = 0;
    ASSERT_EQ(::read(kept[0], &said, 1), 1);
    ::kill(child, SIGKILL);
    int status = 0;
    // Reaping the child makes sure it is gone before the journal is opened again.
    ASSERT_EQ(::waitpid(child, &status, 0), child);
    ::close(kept[0]);
    ::close(kept[1]);
    ASSERT_EQ(said, 'k');
    // Tells a death by signal from an ordinary exit, which would prove nothing about the kill.
    ASSERT_TRUE(WIFSIGNALED(status));
    auto journal = open();
    EXPECT_EQ(texts(*journal), (std::vector<std::string>{"before the kill"}));
}

TEST(JournalReport, LivesInTheStateFolder) {
    struct Case {
        std::map<std::string, std::string> environment;
        std::optional<std::string> path;
    };
    const Case cases[] = {
        {{{"XDG_STATE_HOME", "/state"}, {"HOME", "/home/me"}}, "/state/quib/unanswered.db"},
        {{{"HOME", "/home/me"}}, "/home/me/.local/state/quib/unanswered.db"},
        // A relative XDG_STATE_HOME is to be ignored.
        {{{"XDG_STATE_HOME", "state"}, {"HOME", "/home/me"}}, "/home/me/.local/state/quib/unanswered.db"},
        {{}, std::nullopt},
    };
    for (const Case& c : cases) {
        // Stands in for getenv, giving null for an unset name, so the process's own environment is
        // not touched. The pointer returned belongs to the case's map, which outlives the call.
        const auto found = journalPath([&](const char* name) -> const char* {
            const auto value = c.environment.find(name);
            return value != c.environment.end() ? value->second.c_str() : nullptr;
        });
        EXPECT_EQ(found ? std::optional<std::string>(found->string()) : std::nullopt, c.path);
    }
}

TEST(JournalReport, ALineShowsWhatATerminalWouldActOnEscaped) {
    struct Case {
        std::string name;
        std::string text;
        const char* line;
    };
    const Case cases[] = {
        {"Ann", "hi", "2026-01-03 00:00:00 UTC Ann <ann@example.org>: hi"},
        {"ann@example.org", "no name but the address", "2026-01-03 00:00:00 UTC <ann@example.org>: no name but the address"},
        {"Ann", "\x1b]0;pwned\x07 x", "2026-01-03 00:00:00 UTC Ann <ann@example.org>: \\x1b]0;pwned\\x07 x"},
        {"A\u202eB", "line\nbreak\u2028\u0085", "2026-01-03 00:00:00 UTC A\\u202eB <ann@example.org>: line\\x0abreak\\u2028\\x85"},
        {"Ann", "caf\xc3\xa9 \xff", "2026-01-03 00:00:00 UTC Ann <ann@example.org>: caf\xc3\xa9 \\xff"},
    };
    for (const Case& c : cases) {
        JournalEntry made = entry(c.text);
        made.name = c.name;
        EXPECT_EQ(journalLine(made), c.line);
    }
}

TEST(JournalReport, TheTextIsKeptCutAtACharacter) {
    EXPECT_EQ(keptText("short"), "short");
    // The two-byte é starts on the last byte within the limit, so a cut by bytes alone would split
    // it. The whole character goes instead, leaving the limit less one byte before the mark.
    const std::string longer = std::string(UnansweredJournal::kLongestText - 1, 'x') + "\xc3\xa9" + "tail";
    const std::string kept = keptText(longer);
    EXPECT_EQ(kept, std::string(UnansweredJournal::kLongestText - 1, 'x') + " [...]");
}

TEST_F(SqliteJournalTest, PrintedEntriesCountAsReadOnlyOnceWritten) {
    auto journal = open();
    ASSERT_TRUE(journal->keep(entry("one")).ok());
    ASSERT_TRUE(journal->keep(entry("two")).ok());
    EXPECT_EQ(waitingNotice(journal->waiting().value()),
              "2 messages Quib did not answer are waiting for you: quib-console --journal shows them");
    std::ostringstream broken;
    // A stream with badbit set refuses all output, so printing fails and both entries must still
    // count as waiting.
    broken.setstate(std::ios::badbit);
    EXPECT_FALSE(printJournal(*journal, broken).ok());
    EXPECT_EQ(journal->waiting().value(), 2U);
    std::ostringstream out;
    ASSERT_TRUE(printJournal(*journal, out).ok());
    EXPECT_EQ(out.str(), "2026-01-03 00:00:00 UTC Ann <ann@example.org>: one\n"
                         "2026-01-03 00:00:00 UTC Ann <ann@example.org>: two\n");
    EXPECT_EQ(journal->waiting().value(), 0U);
    EXPECT_EQ(waitingNotice(0), "");
}

}  // namespace
}  // namespace quib
