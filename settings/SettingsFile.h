// The settings file on disk: where it is, its text, and writing a new text in
// its place. The default place follows the XDG base directories,
// $XDG_CONFIG_HOME/quib/quib.conf, else ~/.config/quib/quib.conf.
#pragma once

#include <filesystem>
#include <functional>
#include <optional>
#include <string>
#include <string_view>

#include "common/Outcome.h"

namespace quib {

class FileLocks;

// The default file for these environment values (null when unset); nothing
// without a usable home. A relative XDG_CONFIG_HOME is ignored, as the XDG
// base directories say.
std::optional<std::filesystem::path> defaultSettingsPath(const char* xdgConfigHome, const char* home);
// The same for the program's own environment.
std::optional<std::filesystem::path> defaultSettingsPath();

// Where the settings are: the file the user named (--config), else the
// default one; nothing when there is neither.
struct SettingsPlace {
    std::filesystem::path path;
    bool named = false;
};
std::optional<SettingsPlace> settingsPlace(const std::optional<std::string>& named);

struct FileText {
    bool exists = false;
    std::string text;
    bool operator==(const FileText&) const = default;
};

// What an edit of the file found and did.
struct SettingsEdit {
    Result<FileText> read = Result<FileText>::of({});  // the text the change was made to, or why it was not read
    std::string edited;                                // the changed text, once read
    Outcome written = Outcome::success();              // a failure says why the changed text is not in the file
};

// How long an edit waits for another program's lock on the file before it
// gives up, in steps of a millisecond: a tool holds it for the moment of a write.
inline constexpr int kLockWaitSteps = 500;

class SettingsFile {
public:
    explicit SettingsFile(std::filesystem::path path, int lockWaitSteps = kLockWaitSteps)
        : path_(std::move(path)), lockWaitSteps_(lockWaitSteps) {}

    const std::filesystem::path& path() const { return path_; }
    // The text, or no file; a failure says why it could not be read.
    Result<FileText> read() const;
    // Puts the text in the file's place at once, so that a reader never sees
    // half of it: written beside it and renamed over it, with the folders
    // made as needed, its permissions kept and a link followed to its file.
    Outcome write(std::string_view text) const;
    // Reads the file and puts the change of its text in its place as write()
    // does, holding a lock on the file from the read to the rename (the
    // programs' locks are advisory flocks): a program that locks the file too
    // (and looks, once it holds the lock, that the file is still the one at
    // the path) never loses a line to it. Just before the rename the file at the path is checked to be the
    // one read, with the text read; if not (a program that does not lock
    // wrote to it, or an editor saved over it), the edit starts again.
    SettingsEdit edit(const FileLocks& locks, const std::function<std::string(std::string_view)>& change) const;

private:
    // Where the text goes: the path, or the file its link leads to.
    Result<std::filesystem::path> target() const;

    std::filesystem::path path_;
    int lockWaitSteps_;
};

}  // namespace quib
