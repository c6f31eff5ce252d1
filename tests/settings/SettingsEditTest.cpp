// An edit of the settings file against locks of the test's own: what the edit
// does when the lock is refused, when the file held is no longer the one at
// the path, and when a program that does not lock writes to it meanwhile.
#include <gtest/gtest.h>

#include <algorithm>
#include <deque>
#include <filesystem>
#include <optional>
#include <string>
#include <vector>

#include "settings/FileLock.h"
#include "settings/SettingsFile.h"
#include "tests/fakes/TempFolder.h"

namespace quib {
namespace {

namespace fs = std::filesystem;

// Locks that hold nothing: the text is read from the path, and whether the
// file is still at its path is the script's answer, in turn (yes once the
// script runs out).
class ScriptedLocks final : public FileLocks {
public:
    std::optional<std::string> refusal;
    mutable std::deque<bool> atItsPath;
    mutable int locked = 0;
    mutable int lastWait = -1;

    Result<std::unique_ptr<HeldFile>> lock(const fs::path& path, int waitSteps) const override {
        lastWait = waitSteps;
        if (refusal) return Result<std::unique_ptr<HeldFile>>::failure(*refusal);
        ++locked;
        return Result<std::unique_ptr<HeldFile>>::of(std::make_unique<Held>(*this, path));
    }

private:
    class Held final : public HeldFile {
    public:
        Held(const ScriptedLocks& locks, fs::path path) : locks_(locks), path_(std::move(path)) {}
        Result<FileText> text() const override {
            if (!fs::exists(path_)) return Result<FileText>::of({});
            return Result<FileText>::of({true, fakes::readFile(path_)});
        }
        bool stillAtItsPath() const override {
            if (locks_.atItsPath.empty()) return true;
            const bool answer = locks_.atItsPath.front();
            locks_.atItsPath.pop_front();
            return answer;
        }

    private:
        const ScriptedLocks& locks_;
        fs::path path_;
    };
};

struct EditCase {
    const char* what;
    std::optional<std::string> refusal;
    std::deque<bool> atItsPath;  // the answers of the look after the lock, then of the look before the rename, ...
    int linesAddedMeanwhile;     // edits during which another program adds a line to the file
    int locked;
    int changes;                 // texts read and changed
    std::string readError;
    std::string writtenError;
    std::string text;            // the file's text after the edit
};

TEST(SettingsEdit, BeginsAgainWhenTheFileIsNotTheOneReadAndGivesUpWhenTheLockIsRefused) {
    const std::vector<EditCase> cases = {
        {"held at once", {}, {}, 0, 1, 1, "", "", "# mine\nmute = Ann\n"},
        {"the lock refused", "another program keeps it locked", {}, 0, 0, 0, "another program keeps it locked", "",
         "# mine\n"},
        {"replaced while the lock was awaited", {}, {false}, 0, 2, 1, "", "", "# mine\nmute = Ann\n"},
        {"replaced before the rename", {}, {true, false}, 0, 2, 2, "", "", "# mine\nmute = Ann\n"},
        {"a line added before the rename", {}, {}, 1, 2, 2, "", "", "# mine\n# added 0\nmute = Ann\n"},
        {"lines added before every rename", {}, {}, 20, 20, 20, "", "it kept changing while it was being saved",
         "# mine\n# added 0\n# added 1\n# added 2\n# added 3\n# added 4\n# added 5\n# added 6\n# added 7\n"
         "# added 8\n# added 9\n# added 10\n# added 11\n# added 12\n# added 13\n# added 14\n# added 15\n"
         "# added 16\n# added 17\n# added 18\n# added 19\n"},
    };
    for (const EditCase& c : cases) {
        SCOPED_TRACE(c.what);
        fakes::TempFolder folder;
        const fs::path path = folder.path() / "quib.conf";
        fakes::writeFile(path, "# mine\n");
        ScriptedLocks locks;
        locks.refusal = c.refusal;
        locks.atItsPath = c.atItsPath;
        int changes = 0;
        const SettingsEdit edit = SettingsFile(path, 7).edit(locks, [&](std::string_view text) {
            // Another program that does not lock writes once the text is read.
            if (changes < c.linesAddedMeanwhile)
                fakes::writeFile(path, fakes::readFile(path) + "# added " + std::to_string(changes) + "\n");
            ++changes;
            return std::string(text) + "mute = Ann\n";
        });
        EXPECT_EQ(locks.lastWait, 7);
        EXPECT_EQ(locks.locked, c.locked);
        EXPECT_EQ(changes, c.changes);
        EXPECT_EQ(edit.read.ok() ? "" : edit.read.error(), c.readError);
        EXPECT_EQ(edit.written.ok() ? "" : edit.written.error(), c.writtenError);
        EXPECT_EQ(fakes::readFile(path), c.text);
        std::vector<fs::path> left;
        for (const auto& entry : fs::directory_iterator(folder.path())) left.push_back(entry.path().filename());
        EXPECT_EQ(left, std::vector<fs::path>{"quib.conf"}) << "nothing is left beside it";
    }
}

}  // namespace
}  // namespace quib
