// The settings file held open with an advisory lock (flock) on it while an
// edit reads, changes and replaces it: the one place the core asks the
// system for what the C++ library lacks, a lock on a file.
#pragma once

#include <filesystem>
#include <string>

#include "common/Outcome.h"
#include "settings/SettingsFile.h"

namespace quib {

class LockedFile {
public:
    // Opens the file and locks it, waiting up to waitSteps milliseconds for a
    // lock another program holds; a file that is not there is held as none.
    static Result<LockedFile> open(const std::filesystem::path& path, int waitSteps);
    LockedFile(LockedFile&& other) noexcept;
    LockedFile& operator=(LockedFile&&) = delete;
    LockedFile(const LockedFile&) = delete;
    ~LockedFile();

    // The text as it is now; no file when there is none.
    Result<FileText> text() const;
    // The file at the path is still the one held (or still none).
    bool stillAtItsPath() const;
    // The same, and it still holds the text.
    bool stillAsRead(const FileText& read) const;

private:
    LockedFile(std::filesystem::path path, int fd) : path_(std::move(path)), fd_(fd) {}
    std::filesystem::path path_;
    int fd_;  // -1: no file
};

}  // namespace quib
