// What an edit of the settings file asks of the system and the C++ library
// lacks: the file held with a lock on it from the read to the rename over it.
// The programs give one that locks as other tools do (an advisory flock, in
// the process layer); the core itself makes no system call.
#pragma once

#include <filesystem>
#include <memory>

#include "common/Outcome.h"
#include "settings/SettingsFile.h"

namespace quib {

// A file held locked; the lock is released when it goes.
class HeldFile {
public:
    virtual ~HeldFile() = default;
    // The text as it is now; no file when there was none at the path.
    virtual Result<FileText> text() const = 0;
    // The file at the path is still the one held (or still none).
    virtual bool stillAtItsPath() const = 0;
};

class FileLocks {
public:
    virtual ~FileLocks() = default;
    // Opens the file at the path and locks it, waiting up to waitSteps
    // milliseconds for a lock another program holds; a file that is not there
    // is held as none. A failure says why ("another program keeps it locked").
    virtual Result<std::unique_ptr<HeldFile>> lock(const std::filesystem::path& path, int waitSteps) const = 0;
};

}  // namespace quib
