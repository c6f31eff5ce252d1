// The settings file on disk while Quib runs: read at start and again when it
// changes, mute changes saved into it, and where it is by default.
#include "settings/UserSettings.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <optional>
#include <string>
#include <vector>

#include "common/Utf.h"
#include "process/FlockFile.h"
#include "tests/fakes/FakeClock.h"
#include "tests/fakes/TempFolder.h"

namespace quib {
namespace {

namespace fs = std::filesystem;

using fakes::readFile;
using fakes::writeFile;

// Gives each test a folder, a clock and a gate of its own. A UserSettings made by settings() reads
// the file at path, applies what it read to gate, and hands its complaints to reports, so a test
// checks those two and the file on disk. The order of the members matters: path is built from
// folder and gate from clock, so each must come after the one it needs.
class UserSettingsTest : public ::testing::Test {
protected:
    fakes::TempFolder folder;
    // Not const, because some tests move it to another place; they do so before they call
    // settings(), which uses the path of that moment.
    fs::path path = folder.path() / "quib.conf";
    fakes::FakeClock clock;
    AnswerGate gate{clock};
    // One entry for each time UserSettings reported, holding all the lines of that report, so the
    // size counts reports and not bad lines.
    std::vector<std::vector<std::string>> reports;

    // The callback holds a pointer to this fixture, so the object returned must not outlive the
    // test. It uses real file locks from flockLocks(). With named set, a missing file is reported;
    // without it, a missing file is passed over in silence.
    UserSettings settings(bool named = false) {
        return UserSettings(SettingsFile(path), flockLocks(), named, gate,
                            [this](const std::vector<std::string>& lines) { reports.push_back(lines); });
    }
    // Builds the expected line by hand rather than with problemText, so that the printed form is
    // checked too.
    std::string at(int line, const std::string& message) const {
        return path.string() + ":" + std::to_string(line) + ": " + message;
    }
};

TEST_F(UserSettingsTest, ReadsAtStartAndReportsEachBadLineWithItsNumber) {
    writeFile(path, "# mine\nmute = Ann\nonce-per = often\nanswer-only = Ann, Bob\nshout = yes\n");
    UserSettings user = settings();
    user.read();
    EXPECT_EQ(gate.settings().mute, (std::vector<std::u16string>{u"Ann"}));
    EXPECT_TRUE(gate.settings().answerOnly.has_value());
    // Two bad lines make one report. The assertion stops the test here, as the next line reads
    // reports[0].
    ASSERT_EQ(reports.size(), 1U);
    EXPECT_EQ(reports[0], (std::vector<std::string>{
                              at(3, "once-per: \"often\" is not a duration (such as 30s, 10m or 1h, or 0)"),
                              at(5, "unknown key \"shout\"")}));
}

TEST_F(UserSettingsTest, NoFileIsNoLimitsAndIsSaidOnlyForANamedFile) {
    for (const bool named : {false, true}) {
        // Both rounds share the list, so what one round reported must not count in the next.
        reports.clear();
        UserSettings user = settings(named);
        user.read();
        EXPECT_EQ(gate.settings(), Settings{});
        if (named)
            EXPECT_EQ(reports, (std::vector<std::vector<std::string>>{
                                   {path.string() + ": no such file; Quib answers without limits"}}));
        else
            EXPECT_TRUE(reports.empty());
    }
}

// Counts reports through a file's life: one at the start, none for the same text, one for the
// changed text, none when the file goes, and one for each of the two read() calls at the end,
// which makes four.
TEST_F(UserSettingsTest, ReadsAgainOnlyWhatChangedAndReportsItOnce) {
    writeFile(path, "mute = Ann\nbad\n");
    UserSettings user = settings();
    user.read();
    ASSERT_EQ(reports.size(), 1U);
    user.readIfChanged();
    EXPECT_EQ(reports.size(), 1U) << "the same text is not read or reported again";

    writeFile(path, "mute = Bob\nbad\nworse\n");
    user.readIfChanged();
    EXPECT_EQ(gate.settings().mute, (std::vector<std::u16string>{u"Bob"}));
    ASSERT_EQ(reports.size(), 2U);
    EXPECT_EQ(reports[1], (std::vector<std::string>{at(2, "not a \"key = value\" line"),
                                                    at(3, "not a \"key = value\" line")}));

    fs::remove(path);
    user.readIfChanged();
    EXPECT_EQ(gate.settings(), Settings{}) << "a file taken away takes its limits with it";

    // Asked to read again, the same problems are said again.
    writeFile(path, "bad\n");
    user.read();
    user.read();
    EXPECT_EQ(reports.size(), 4U);
}

TEST_F(UserSettingsTest, AFileThatCannotBeReadKeepsWhatApplied) {
    writeFile(path, "mute = Ann\n");
    UserSettings user = settings();
    user.read();
    fs::remove(path);
    // A folder at the path fails to read whoever runs the test, while taking away the read
    // permission would not stop root. The old mute stays, unlike after a removal, which resets the
    // settings to their defaults.
    fs::create_directory(path);
    user.readIfChanged();
    EXPECT_EQ(gate.settings().mute, (std::vector<std::u16string>{u"Ann"}));
    ASSERT_EQ(reports.size(), 1U);
    EXPECT_EQ(reports[0], (std::vector<std::string>{path.string() + ": cannot be read: it is a folder"}));
}

TEST_F(UserSettingsTest, MuteAndUnmuteApplyAtOnceAndAreSavedKeepingTheRest) {
    const std::string mine = "# my settings\nonce-per = 1h\n\n# people\nmute = Bob\nbad line\n";
    writeFile(path, mine);
    UserSettings user = settings();
    user.read();
    // Drops the report about "bad line" from the first read, so that whatever turns up later comes
    // from the mutes.
    reports.clear();

    ASSERT_TRUE(user.mute(u"Ann").ok());
    // Only the capitals differ from the muted name, and the entry still matches.
    EXPECT_TRUE(user.muted(u"ANN", u"ann@example.org"));
    // The name joins the mute line that is there, and everything else stays as it was, the
    // unreadable line included.
    EXPECT_EQ(readFile(path), "# my settings\nonce-per = 1h\n\n# people\nmute = Bob, Ann\nbad line\n");
    ASSERT_TRUE(user.unmute(std::vector<std::u16string>{u"bob"}).ok());
    EXPECT_FALSE(user.muted(u"Bob", u"bob"));
    EXPECT_EQ(readFile(path), "# my settings\nonce-per = 1h\n\n# people\nmute = Ann\nbad line\n");
    EXPECT_EQ(gate.settings().oncePer, std::chrono::hours(1));
    EXPECT_TRUE(reports.empty()) << "the program's own change is not reported as new";

    user.readIfChanged();
    EXPECT_TRUE(reports.empty()) << "the file holds what the program wrote, so it is not read again";
}

TEST_F(UserSettingsTest, AMuteWithoutAFileMakesItAndItsFolders) {
    // Neither of the two folders exists yet, so the save has to make both before it can write.
    path = folder.path() / "config" / "quib" / "quib.conf";
    UserSettings user = settings();
    user.read();
    ASSERT_TRUE(user.mute(u"Ann").ok());
    EXPECT_EQ(readFile(path), "mute = Ann\n");
    EXPECT_TRUE(user.muted(u"Ann", u""));
}

TEST_F(UserSettingsTest, AnEditNotYetReadIsKeptAndReported) {
    writeFile(path, "mute = Bob\n");
    UserSettings user = settings();
    user.read();
    // The user saves the file; the program mutes before it has read it again.
    writeFile(path, "mute = Bob\nonce-per = 1m\nnonsense\n");
    ASSERT_TRUE(user.mute(u"Ann").ok());
    EXPECT_EQ(readFile(path), "mute = Bob, Ann\nonce-per = 1m\nnonsense\n");
    EXPECT_EQ(gate.settings().oncePer, std::chrono::minutes(1));
    EXPECT_EQ(reports, (std::vector<std::vector<std::string>>{{at(3, "not a \"key = value\" line")}}));
}

TEST_F(UserSettingsTest, SavingKeepsTheFilesPermissionsAndFollowsALink) {
    const fs::path real = folder.path() / "elsewhere.conf";
    writeFile(real, "# linked\n");
    // Narrower than what a newly made file usually gets, so a save that replaced the file without
    // carrying the permissions over would show.
    fs::permissions(real, fs::perms::owner_read | fs::perms::owner_write);
    fs::create_symlink(real, path);
    UserSettings user = settings();
    user.read();
    ASSERT_TRUE(user.mute(u"Ann").ok());
    // A save that renamed a new file onto path itself would put a plain file where the link was
    // and leave the real one unchanged.
    EXPECT_TRUE(fs::is_symlink(path));
    EXPECT_EQ(readFile(real), "# linked\nmute = Ann\n");
    EXPECT_EQ(fs::status(real).permissions() & fs::perms::all, fs::perms::owner_read | fs::perms::owner_write);
    std::vector<fs::path> left;
    for (const auto& entry : fs::directory_iterator(folder.path())) left.push_back(entry.path().filename());
    // A directory_iterator gives entries in no set order, so they are sorted before the
    // comparison.
    std::sort(left.begin(), left.end());
    EXPECT_EQ(left, (std::vector<fs::path>{"elsewhere.conf", "quib.conf"})) << "nothing is left beside it";
}

TEST_F(UserSettingsTest, AMuteThatCannotBeSavedStillAppliesAndSaysWhy) {
    // A file where the folder should be: no folder can be made there, not even by root.
    writeFile(folder.path() / "blocked", "");
    path = folder.path() / "blocked" / "quib.conf";
    UserSettings user = settings();
    user.read();
    const Outcome muted = user.mute(u"Ann");
    ASSERT_FALSE(muted.ok());
    // Only the beginning is compared, since the rest of the message is not fixed here.
    EXPECT_TRUE(muted.error().starts_with("could not save the settings: " + path.string() + ": ")) << muted.error();
    EXPECT_TRUE(user.muted(u"Ann", u""));
}

TEST_F(UserSettingsTest, NamesThatTheListCannotHoldAreRefused) {
    UserSettings user = settings();
    user.read();
    // Each would read back as something else: nothing, two names, a broken line, or a name without
    // its leading blank.
    for (const std::u16string& name : {std::u16string(), std::u16string(u"Smith, Ann"), std::u16string(u"A\nB"),
                                      std::u16string(u" Ann")}) {
        EXPECT_FALSE(user.mute(name).ok());
        // No file may appear, so the name is refused before anything is saved.
        EXPECT_FALSE(fs::exists(path));
    }
    EXPECT_EQ(gate.settings().mute, std::vector<std::u16string>{});
}

// A null pointer stands for a variable that is not set, and an empty expected for no default path
// at all.
struct PathCase {
    const char* xdgConfigHome;
    const char* home;
    std::optional<fs::path> expected;
};

// Only an absolute XDG_CONFIG_HOME counts; an empty or relative one falls back to .config under
// the home folder, and without a home there is no path.
TEST(DefaultSettingsPath, FollowsTheXdgBaseDirectories) {
    const PathCase cases[] = {
        {"/x/config", "/home/me", fs::path("/x/config/quib/quib.conf")},
        {nullptr, "/home/me", fs::path("/home/me/.config/quib/quib.conf")},
        {"", "/home/me", fs::path("/home/me/.config/quib/quib.conf")},
        {"relative/config", "/home/me", fs::path("/home/me/.config/quib/quib.conf")},
        {nullptr, nullptr, std::nullopt},
        {nullptr, "", std::nullopt},
    };
    for (const PathCase& c : cases)
        EXPECT_EQ(defaultSettingsPath(c.xdgConfigHome, c.home), c.expected)
            << (c.xdgConfigHome ? c.xdgConfigHome : "(unset)") << " " << (c.home ? c.home : "(unset)");
}

TEST(UnfitName, NamesTheFileCannotHoldAreRefusedWithTheReason) {
    struct Case {
        std::u16string name;
        // Empty when the name can be kept.
        std::optional<std::string> why;
    };
    const std::string control = "a name with a control character cannot be kept in the settings file";
    const std::string blanks = "a name with blanks at either end cannot be kept in the settings file";
    // A control character is reported ahead of blanks at the ends: "Ann" with a tab after it gets
    // the control reason. U+001F and U+007F are tried as the last of the low control characters
    // and the delete character.
    for (const Case& c : {Case{u"Ann", std::nullopt}, Case{u"Ann Smith", std::nullopt}, Case{u"Zo\u00EB", std::nullopt},
                          Case{u"~ann", std::nullopt}, Case{u"", "a name is needed"},
                          Case{u"Ann, Bob", "a name with a comma cannot be kept in the settings file"},
                          Case{u"Ann\nBob", control}, Case{u"Ann\u001F", control}, Case{u"Ann\u007F", control},
                          Case{u"\u007F", control}, Case{u" Ann", blanks}, Case{u"Ann ", blanks},
                          Case{u"Ann\t", control}})
        EXPECT_EQ(UserSettings::unfitName(c.name), c.why) << toUtf8(c.name);
}

}  // namespace
}  // namespace quib
