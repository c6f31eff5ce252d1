// Mutes saved while another program adds lines to the settings file, as a
// user's own tools do: against one that locks the file as Quib does (flock,
// then a look that the file it holds is still the one at the path), no line of
// either is lost. QUIB_SAVE_RACE_COUNT sets the number of saves;
// QUIB_SAVE_RACE_WRITER=unlocked or =rename runs the same against a tool that
// does not lock (appending, or saving by rename as editors do), to measure
// what is lost there: the check before the rename narrows the window, but
// only a lock closes it.
#include <gtest/gtest.h>

#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

#include <atomic>
#include <cstdlib>
#include <iostream>
#include <string>
#include <thread>

#include "common/Utf.h"
#include "process/FlockFile.h"
#include "settings/UserSettings.h"
#include "tests/fakes/TempFolder.h"

namespace quib {
namespace {

namespace fs = std::filesystem;

// Appends the line as a tool that locks would: the lock taken on the file at
// the path, taken again if the file was replaced meanwhile.
bool appendLocked(const fs::path& path, const std::string& line) {
    for (;;) {
        const int fd = open(path.c_str(), O_WRONLY | O_APPEND | O_CLOEXEC);
        if (fd < 0) return false;
        if (flock(fd, LOCK_EX) != 0) {
            close(fd);
            return false;
        }
        struct stat held {};
        struct stat there {};
        if (fstat(fd, &held) == 0 && stat(path.c_str(), &there) == 0 && held.st_ino == there.st_ino &&
            held.st_dev == there.st_dev) {
            const bool written = write(fd, line.data(), line.size()) == static_cast<ssize_t>(line.size());
            close(fd);
            return written;
        }
        close(fd);
    }
}

// Appends as a tool that takes no lock.
bool appendUnlocked(const fs::path& path, const std::string& line) {
    const int fd = open(path.c_str(), O_WRONLY | O_APPEND | O_CLOEXEC);
    if (fd < 0) return false;
    const bool written = write(fd, line.data(), line.size()) == static_cast<ssize_t>(line.size());
    close(fd);
    return written;
}

// Adds the line as an editor saves: the whole text read, written beside and renamed over the file.
bool saveByRename(const fs::path& path, const std::string& line) {
    const fs::path beside = path.string() + ".editor";
    fakes::writeFile(beside, fakes::readFile(path) + line);
    std::error_code error;
    fs::rename(beside, path, error);
    return !error;
}

using Writer = bool (*)(const fs::path&, const std::string&);

Writer chosenWriter() {
    const char* writer = std::getenv("QUIB_SAVE_RACE_WRITER");
    const std::string name = writer != nullptr ? writer : "";
    if (name == "unlocked") return appendUnlocked;
    if (name == "rename") return saveByRename;
    return appendLocked;
}

int saveCount() {
    const char* count = std::getenv("QUIB_SAVE_RACE_COUNT");
    return count != nullptr ? std::atoi(count) : 300;
}

TEST(SavingRace, NoLineIsLostBesideAToolThatLocksTheFile) {
    fakes::TempFolder folder;
    const fs::path path = folder.path() / "quib.conf";
    fakes::writeFile(path, "# the user's own\n");
    AnswerGate gate;
    UserSettings settings(SettingsFile(path), flockLocks(), true, gate, nullptr);
    settings.read();

    std::atomic<bool> done{false};
    std::atomic<int> savesDone{0};
    int appended = 0;
    // A few lines to each save, so that the file stays small while every save has appends to race.
    constexpr int kLinesPerSave = 4;
    const Writer write = chosenWriter();
    std::thread appender([&] {
        while (!done.load()) {
            if (appended >= kLinesPerSave * (savesDone.load() + 1)) {
                std::this_thread::yield();
                continue;
            }
            if (!write(path, "# note " + std::to_string(appended) + "\n")) break;
            ++appended;
            std::this_thread::yield();
        }
    });
    const int saves = saveCount();
    for (int i = 0; i < saves; ++i) {
        const Outcome saved = settings.mute(fromUtf8("contact" + std::to_string(i)));
        EXPECT_TRUE(saved) << saved.error();
        ++savesDone;
    }
    done = true;
    appender.join();

    const std::string text = fakes::readFile(path);
    int notesLost = 0;
    for (int i = 0; i < appended; ++i)
        if (text.find("# note " + std::to_string(i) + "\n") == std::string::npos) ++notesLost;
    int mutesLost = 0;
    for (int i = 0; i < saves; ++i) {
        const std::string name = "contact" + std::to_string(i);
        const auto at = text.find(name);
        const char after = at == std::string::npos || at + name.size() >= text.size() ? '\0' : text[at + name.size()];
        if (at == std::string::npos || (after != ',' && after != '\n')) ++mutesLost;
    }
    EXPECT_EQ(notesLost, 0) << "of " << appended << " lines appended";
    EXPECT_EQ(mutesLost, 0) << "of " << saves << " mutes saved";
    EXPECT_NE(text.find("# the user's own\n"), std::string::npos);
    std::cout << saves << " saves beside " << appended << " lines appended: " << notesLost << " lines and "
              << mutesLost << " mutes lost\n";
}

TEST(SavingRace, AFileAnotherProgramKeepsLockedIsNotSavedButTheMuteApplies) {
    fakes::TempFolder folder;
    const fs::path path = folder.path() / "quib.conf";
    fakes::writeFile(path, "mute = Bob\n");
    const int holder = open(path.c_str(), O_RDONLY | O_CLOEXEC);
    ASSERT_GE(holder, 0);
    ASSERT_EQ(flock(holder, LOCK_EX), 0);
    AnswerGate gate;
    // No wait for the lock: the test does not sit out the real one.
    UserSettings settings(SettingsFile(path, 0), flockLocks(), true, gate, nullptr);
    settings.read();
    const Outcome saved = settings.mute(u"Ann");
    EXPECT_FALSE(saved);
    EXPECT_EQ(saved.error(), "could not save the settings: " + path.string() + ": another program keeps it locked");
    EXPECT_TRUE(settings.muted(u"Ann", u"Ann"));
    EXPECT_EQ(fakes::readFile(path), "mute = Bob\n");
    close(holder);
    EXPECT_TRUE(settings.mute(u"Carol"));
    EXPECT_EQ(fakes::readFile(path), "mute = Bob, Carol\n");
}

}  // namespace
}  // namespace quib
