// The settings file watched on disk: every way a file comes to change is
// seen, and so is a file whose folder is made only later; what changes in the
// folders further up the path, beside it, wakes nobody.
#include "process/FileWatch.h"

#include <gtest/gtest.h>

#include <poll.h>

#include <filesystem>
#include <string>

#include "tests/fakes/TempFolder.h"

namespace quib {
namespace {

namespace fs = std::filesystem;
using fakes::writeFile;

// Waits until the watch has something to tell (the time only keeps a broken
// watch from stalling the test), then says whether it concerns the file.
bool nextNewsConcernsTheFile(FileWatch& watch) {
    // With one descriptor asked about, poll returns 1 for news, 0 when the ten seconds run out and
    // -1 on an error, so the last two both end as false.
    pollfd ready{watch.fd(), POLLIN, 0};
    if (poll(&ready, 1, 10000) != 1) return false;
    // The first news decides and nothing after it is waited for, which lets a test say that one
    // particular event does not concern the file.
    return watch.changed();
}

// Waits until the watch says the file may have changed; what other programs
// do meanwhile in the folders of the path (the temporary folder's parents
// are watched too) is passed over.
bool changeSeen(FileWatch& watch) {
    // The count ends the loop even if the descriptor keeps coming up ready with news that never
    // concerns the file. Each round has its own ten seconds, so silence gives up in the first
    // round that meets it.
    for (int news = 0; news < 1000; ++news) {
        pollfd ready{watch.fd(), POLLIN, 0};
        if (poll(&ready, 1, 10000) != 1) return false;
        if (watch.changed()) return true;
    }
    return false;
}

// GoogleTest builds a new fixture for each test, so no test finds another's files. Only the
// temporary folder comes from the fixture: config, quib and quib.conf are just names until a test
// makes them, which is how some tests begin with the folders missing.
class FileWatchTest : public ::testing::Test {
protected:
    fakes::TempFolder folder;
    fs::path file = folder.path() / "config" / "quib" / "quib.conf";
};

TEST_F(FileWatchTest, SeesTheFileMadeInFoldersMadeAfterTheWatchBegan) {
    FileWatch watch(file);
    ASSERT_GE(watch.fd(), 0);
    // Asked without a poll first, so changed() has to return false when nothing is waiting instead
    // of blocking.
    EXPECT_FALSE(watch.changed()) << "nothing has happened yet";
    fs::create_directory(folder.path() / "config");
    // The file does not exist yet, but a folder of its path appearing already counts as a change
    // that may concern it. Waiting here also lets the watch take in config before quib is made
    // inside it.
    EXPECT_TRUE(changeSeen(watch));
    fs::create_directory(folder.path() / "config" / "quib");
    EXPECT_TRUE(changeSeen(watch));
    writeFile(file, "mute = Ann\n");
    EXPECT_TRUE(changeSeen(watch));
}

// Here changed() is not called between the making of config and of quib, so the watch has to find
// quib already there when it handles the news of config. The later write shows that it got down to
// the innermost folder.
TEST_F(FileWatchTest, SeesTheFileMadeInFoldersMadeAllAtOnce) {
    FileWatch watch(file);
    fs::create_directories(file.parent_path());
    EXPECT_TRUE(changeSeen(watch));
    writeFile(file, "mute = Ann\n");
    EXPECT_TRUE(changeSeen(watch));
}

TEST_F(FileWatchTest, SeesEveryWayTheFileChanges) {
    fs::create_directories(file.parent_path());
    writeFile(file, "mute = Ann\n");
    FileWatch watch(file);
    ASSERT_GE(watch.fd(), 0);

    writeFile(file, "mute = Bob\n");
    EXPECT_TRUE(changeSeen(watch)) << "written in place";

    // As editors save: a new file renamed over the old one, after which the new one is watched.
    const fs::path beside = file.parent_path() / ".quib.conf.swp";
    // This write may make news of its own in the watched folder. changeSeen passes over it and
    // goes on to the rename.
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

TEST_F(FileWatchTest, AnotherFileInTheFolderIsNoChange) {
    fs::create_directories(file.parent_path());
    writeFile(file, "mute = Ann\n");
    FileWatch watch(file);
    writeFile(file.parent_path() / "other.conf", "x\n");
    // changeSeen would not do here: it would pass over the news of other.conf and then wait for
    // more until its time ran out.
    EXPECT_FALSE(nextNewsConcernsTheFile(watch));
    writeFile(file, "mute = Bob\n");
    EXPECT_TRUE(changeSeen(watch));
}

// The write goes through dotfiles, which is not on the path config/quib/quib.conf, so nothing
// happens in the link's own folder. Watching that folder alone would miss it.
TEST_F(FileWatchTest, SeesTheFileALinkLeadsToWrittenElsewhere) {
    fs::create_directories(file.parent_path());
    const fs::path real = folder.path() / "dotfiles" / "quib.conf";
    fs::create_directories(real.parent_path());
    writeFile(real, "mute = Ann\n");
    fs::create_symlink(real, file);
    FileWatch watch(file);
    writeFile(real, "mute = Bob\n");
    EXPECT_TRUE(changeSeen(watch));
}

TEST_F(FileWatchTest, SeesTheFileWhenAFolderOfItsPathIsReplaced) {
    const fs::path config = folder.path() / "config";
    struct Case {
        const char* name;
        // A plain function pointer takes only lambdas that capture nothing, so the paths are
        // handed in as arguments.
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
             // The old folder has to go first, since a rename onto a folder that is not empty
             // fails. The file is complete before fresh is moved in, so no event of its writing
             // happens under config; the rename is the sign of it.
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
        // The cases share the fixture's folder. The first leaves both config and config.old
        // behind, and the second could not rename config to config.old while a filled one was
        // there.
        fs::remove_all(config, ignored);
        fs::remove_all(config.string() + ".old", ignored);
        fs::create_directories(file.parent_path());
        writeFile(file, "mute = Ann\n");
        FileWatch watch(file);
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

// The kernel queues an event before the call that caused it returns, so
// whether the watch has something to tell is known at once, without waiting.
bool readable(const FileWatch& watch) {
    pollfd ready{watch.fd(), POLLIN, 0};
    return poll(&ready, 1, 0) == 1;
}

// The cases have a folder each instead of the fixture's. The home level between root and config
// gives two folders above config in which unrelated files can come and go.
TEST(FileWatchWakes, OnlyForChangesThatMayConcernTheFile) {
    struct Paths {
        fs::path root, home, config, file;
    };
    struct Case {
        const char* name;
        void (*before)(const Paths&);
        void (*change)(const Paths&);
        // Whether the descriptor becomes readable at all, which asks more than changed() returning
        // false: an unrelated file must not even wake the program.
        bool wakes;
    };
    const auto nothing = [](const Paths&) {};
    const auto fileAbove = [](const Paths& p) { writeFile(p.home / "notes.txt", "x\n"); };
    const auto fileInRoot = [](const Paths& p) { writeFile(p.root / "notes.txt", "x\n"); };
    const Case cases[] = {
        {"a file made in the folder above the config folder", nothing, fileAbove, false},
        {"a file renamed in the folder above the config folder", fileAbove,
         [](const Paths& p) { fs::rename(p.home / "notes.txt", p.home / "notes.old"); }, false},
        {"a file removed in the folder above the config folder", fileAbove,
         [](const Paths& p) { fs::remove(p.home / "notes.txt"); }, false},
        {"a file made in the root of the test's folder", nothing, fileInRoot, false},
        {"a file renamed in the root of the test's folder", fileInRoot,
         [](const Paths& p) { fs::rename(p.root / "notes.txt", p.root / "notes.old"); }, false},
        {"a file removed in the root of the test's folder", fileInRoot,
         [](const Paths& p) { fs::remove(p.root / "notes.txt"); }, false},
        {"the config folder renamed away and a new one made", nothing,
         [](const Paths& p) {
             fs::rename(p.config, p.home / "config.old");
             fs::create_directories(p.file.parent_path());
         },
         true},
        {"a config folder made elsewhere renamed into its place", nothing,
         [](const Paths& p) {
             fs::create_directories(p.home / "fresh" / "quib");
             fs::rename(p.config, p.home / "config.old");
             fs::rename(p.home / "fresh", p.config);
         },
         true},
        {"while the config folder is missing, one made elsewhere renamed in",
         [](const Paths& p) {
             fs::remove_all(p.config);
             // Made before the watch begins, so the rename into place is the only event that can
             // wake it in this case.
             fs::create_directories(p.home / "fresh" / "quib");
         },
         [](const Paths& p) { fs::rename(p.home / "fresh", p.config); }, true},
        {"the file's folder renamed", nothing,
         [](const Paths& p) { fs::rename(p.file.parent_path(), p.config / "quib.old"); }, true},
        {"the file saved by rename", nothing,
         [](const Paths& p) {
             writeFile(p.file.parent_path() / ".quib.conf.swp", "mute = Bob\n");
             fs::rename(p.file.parent_path() / ".quib.conf.swp", p.file);
         },
         true},
        {"the file removed and made again", nothing,
         [](const Paths& p) {
             fs::remove(p.file);
             writeFile(p.file, "mute = Bob\n");
         },
         true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        fakes::TempFolder folder;
        const Paths p{folder.path(), folder.path() / "home", folder.path() / "home" / "config",
                      folder.path() / "home" / "config" / "quib" / "quib.conf"};
        fs::create_directories(p.file.parent_path());
        writeFile(p.file, "mute = Ann\n");
        c.before(p);
        FileWatch watch(p.file);
        ASSERT_GE(watch.fd(), 0);
        // Shows that neither the preparation nor the watch's own start left news behind, so what
        // is readable later comes from the change.
        ASSERT_FALSE(readable(watch)) << "nothing has happened yet";
        c.change(p);
        EXPECT_EQ(readable(watch), c.wakes);
        if (c.wakes) {
            EXPECT_TRUE(watch.changed());
        }
    }
}

TEST_F(FileWatchTest, SeesAFolderOfThePathThatIsALinkReplaced) {
    const fs::path config = folder.path() / "config";
    for (const char* real : {"real", "other"}) {
        fs::create_directories(folder.path() / real / "quib");
        writeFile(folder.path() / real / "quib" / "quib.conf", "mute = Ann\n");
    }
    fs::create_directory_symlink(folder.path() / "real", config);
    FileWatch watch(file);
    ASSERT_FALSE(readable(watch)) << "nothing has happened yet";
    fs::create_directory_symlink(folder.path() / "other", folder.path() / "config.new");
    // The rename replaces the link itself and leaves the folder real untouched. The path goes from
    // one folder to the other in one step, with no moment when config is missing.
    fs::rename(folder.path() / "config.new", config);
    EXPECT_TRUE(readable(watch));
    EXPECT_TRUE(watch.changed());
}

}  // namespace
}  // namespace quib
