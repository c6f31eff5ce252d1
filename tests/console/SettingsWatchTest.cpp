// The settings file watched on disk: every way a file comes to change is
// seen, and so is a file whose folder is made only later.
#include "console/SettingsWatch.h"

#include <gtest/gtest.h>

#include <poll.h>

#include <filesystem>
#include <string>

#include "tests/fakes/TempFolder.h"

namespace quib::console {
namespace {

namespace fs = std::filesystem;
using fakes::writeFile;

// Waits until the watch has something to tell (the time only keeps a broken
// watch from stalling the test), then says whether it concerns the file.
bool nextNewsConcernsTheFile(SettingsWatch& watch) {
    pollfd ready{watch.fd(), POLLIN, 0};
    if (poll(&ready, 1, 10000) != 1) return false;
    return watch.changed();
}

// Waits until the watch says the file may have changed; what other programs
// do meanwhile in the folders of the path (the temporary folder's parents
// are watched too) is passed over.
bool changeSeen(SettingsWatch& watch) {
    for (int news = 0; news < 1000; ++news) {
        pollfd ready{watch.fd(), POLLIN, 0};
        if (poll(&ready, 1, 10000) != 1) return false;
        if (watch.changed()) return true;
    }
    return false;
}

class SettingsWatchTest : public ::testing::Test {
protected:
    fakes::TempFolder folder;
    fs::path file = folder.path() / "config" / "quib" / "quib.conf";
};

TEST_F(SettingsWatchTest, SeesTheFileMadeInFoldersMadeAfterTheWatchBegan) {
    SettingsWatch watch(file);
    ASSERT_GE(watch.fd(), 0);
    EXPECT_FALSE(watch.changed()) << "nothing has happened yet";
    fs::create_directory(folder.path() / "config");
    EXPECT_TRUE(changeSeen(watch));
    fs::create_directory(folder.path() / "config" / "quib");
    EXPECT_TRUE(changeSeen(watch));
    writeFile(file, "mute = Ann\n");
    EXPECT_TRUE(changeSeen(watch));
}

TEST_F(SettingsWatchTest, SeesTheFileMadeInFoldersMadeAllAtOnce) {
    SettingsWatch watch(file);
    fs::create_directories(file.parent_path());
    EXPECT_TRUE(changeSeen(watch));
    writeFile(file, "mute = Ann\n");
    EXPECT_TRUE(changeSeen(watch));
}

TEST_F(SettingsWatchTest, SeesEveryWayTheFileChanges) {
    fs::create_directories(file.parent_path());
    writeFile(file, "mute = Ann\n");
    SettingsWatch watch(file);
    ASSERT_GE(watch.fd(), 0);

    writeFile(file, "mute = Bob\n");
    EXPECT_TRUE(changeSeen(watch)) << "written in place";

    // As editors save: a new file renamed over the old one, after which the new one is watched.
    const fs::path beside = file.parent_path() / ".quib.conf.swp";
    writeFile(beside, "mute = Carol\n");
    fs::rename(beside, file);
    EXPECT_TRUE(changeSeen(watch)) << "renamed over";
    writeFile(file, "mute = Dave\n");
    EXPECT_TRUE(changeSeen(watch)) << "the new file written in place";

    fs::remove(file);
    EXPECT_TRUE(changeSeen(watch)) << "removed";
    writeFile(file, "mute = Eve\n");
    EXPECT_TRUE(changeSeen(watch)) << "made again";
}

TEST_F(SettingsWatchTest, AnotherFileInTheFolderIsNoChange) {
    fs::create_directories(file.parent_path());
    writeFile(file, "mute = Ann\n");
    SettingsWatch watch(file);
    writeFile(file.parent_path() / "other.conf", "x\n");
    EXPECT_FALSE(nextNewsConcernsTheFile(watch));
    writeFile(file, "mute = Bob\n");
    EXPECT_TRUE(changeSeen(watch));
}

TEST_F(SettingsWatchTest, SeesTheFileALinkLeadsToWrittenElsewhere) {
    fs::create_directories(file.parent_path());
    const fs::path real = folder.path() / "dotfiles" / "quib.conf";
    fs::create_directories(real.parent_path());
    writeFile(real, "mute = Ann\n");
    fs::create_symlink(real, file);
    SettingsWatch watch(file);
    writeFile(real, "mute = Bob\n");
    EXPECT_TRUE(changeSeen(watch));
}

TEST_F(SettingsWatchTest, SeesTheFileWhenAFolderOfItsPathIsReplaced) {
    const fs::path config = folder.path() / "config";
    struct Case {
        const char* name;
        void (*replace)(const fs::path& config, const fs::path& file);
    };
    const Case cases[] = {
        {"the config folder renamed away and a new one made with the file",
         [](const fs::path& c, const fs::path& f) {
             fs::rename(c, c.string() + ".old");
             fs::create_directories(f.parent_path());
             writeFile(f, "mute = Bob\n");
         }},
        {"a config folder made elsewhere renamed into its place",
         [](const fs::path& c, const fs::path& f) {
             const fs::path fresh = c.string() + ".fresh";
             fs::create_directories(fresh / "quib");
             writeFile(fresh / "quib" / "quib.conf", "mute = Bob\n");
             fs::rename(c, c.string() + ".old");
             fs::rename(fresh, c);
             (void)f;
         }},
        {"the config folder removed and made again",
         [](const fs::path& c, const fs::path& f) {
             fs::remove_all(c);
             fs::create_directories(f.parent_path());
             writeFile(f, "mute = Bob\n");
         }},
        {"the file's own folder renamed away and a new one made",
         [](const fs::path&, const fs::path& f) {
             fs::rename(f.parent_path(), f.parent_path().string() + ".old");
             fs::create_directories(f.parent_path());
             writeFile(f, "mute = Bob\n");
         }},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        std::error_code ignored;
        fs::remove_all(config, ignored);
        fs::remove_all(config.string() + ".old", ignored);
        fs::create_directories(file.parent_path());
        writeFile(file, "mute = Ann\n");
        SettingsWatch watch(file);
        ASSERT_GE(watch.fd(), 0);
        c.replace(config, file);
        EXPECT_TRUE(changeSeen(watch));
        // Whatever more the replacement said is taken; then the new file is the one watched.
        while (watch.changed()) {
        }
        writeFile(file, "mute = Carol\n");
        EXPECT_TRUE(changeSeen(watch)) << "the new file written in place";
    }
}

}  // namespace
}  // namespace quib::console
