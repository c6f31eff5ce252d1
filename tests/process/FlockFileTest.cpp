// The settings file held with an flock: what it reads, whether it is still the
// file at its path, and that the lock is there for others until it goes.
#include "process/FlockFile.h"

#include <gtest/gtest.h>

#include <fcntl.h>
#include <sys/file.h>
#include <unistd.h>

#include <functional>
#include <string>
#include <vector>

#include "tests/fakes/TempFolder.h"

namespace quib {
namespace {

namespace fs = std::filesystem;

// Whether another open of the file could lock it now.
bool othersCanLock(const fs::path& path) {
    const int fd = open(path.c_str(), O_RDONLY | O_CLOEXEC);
    if (fd < 0) return false;
    const bool locked = flock(fd, LOCK_EX | LOCK_NB) == 0;
    close(fd);
    return locked;
}

struct HeldCase {
    const char* what;
    std::function<void(const fs::path&)> before;  // what is at the path when it is locked
    FileText text;
    std::function<void(const fs::path&)> after;   // what happens at the path while it is held
    bool stillAtItsPath;
};

TEST(FlockFile, ReadsTheFileHeldAndTellsWhetherItIsStillAtItsPath) {
    const auto write = [](const std::string& text) { return [text](const fs::path& p) { fakes::writeFile(p, text); }; };
    const auto nothing = [](const fs::path&) {};
    const auto renamedOver = [](const fs::path& p) {
        fakes::writeFile(p.string() + ".other", "mute = Bob\n");
        fs::rename(p.string() + ".other", p);
    };
    const auto removed = [](const fs::path& p) { fs::remove(p); };
    const std::string big(200000, 'x');
    const std::vector<HeldCase> cases = {
        {"a file left alone", write("mute = Ann\n"), {true, "mute = Ann\n"}, nothing, true},
        {"a file longer than a block read", write(big), {true, big}, nothing, true},
        {"a file written to", write("mute = Ann\n"), {true, "mute = Ann\n"}, write("mute = Bob\n"), true},
        {"a file saved over by a rename", write("mute = Ann\n"), {true, "mute = Ann\n"}, renamedOver, false},
        {"a file removed", write("mute = Ann\n"), {true, "mute = Ann\n"}, removed, false},
        {"no file, still none", nothing, {}, nothing, true},
        {"no file, then one made", nothing, {}, write("mute = Bob\n"), false},
    };
    for (const HeldCase& c : cases) {
        SCOPED_TRACE(c.what);
        fakes::TempFolder folder;
        const fs::path path = folder.path() / "quib.conf";
        c.before(path);
        auto held = flockLocks().lock(path, 0);
        ASSERT_TRUE(held) << held.error();
        const Result<FileText> text = held.value()->text();
        ASSERT_TRUE(text) << text.error();
        EXPECT_EQ(text.value(), c.text);
        c.after(path);
        EXPECT_EQ(held.value()->stillAtItsPath(), c.stillAtItsPath);
    }
}

TEST(FlockFile, TheLockIsHeldUntilTheFileGoesAndAFolderIsRefused) {
    fakes::TempFolder folder;
    const fs::path path = folder.path() / "quib.conf";
    fakes::writeFile(path, "mute = Ann\n");
    {
        auto held = flockLocks().lock(path, 0);
        ASSERT_TRUE(held) << held.error();
        EXPECT_FALSE(othersCanLock(path));
        const auto again = flockLocks().lock(path, 0);
        ASSERT_FALSE(again);
        EXPECT_EQ(again.error(), "another program keeps it locked");
    }
    EXPECT_TRUE(othersCanLock(path));
    const auto onFolder = flockLocks().lock(folder.path(), 0);
    ASSERT_FALSE(onFolder);
    EXPECT_EQ(onFolder.error(), "it is a folder");
}

}  // namespace
}  // namespace quib
