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
bool changeSeen(SettingsWatch& watch) {
    pollfd ready{watch.fd(), POLLIN, 0};
    if (poll(&ready, 1, 10000) != 1) return false;
    return watch.changed();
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
    EXPECT_FALSE(changeSeen(watch));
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

}  // namespace
}  // namespace quib::console
