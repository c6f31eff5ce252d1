// The settings file held open with an advisory lock (flock) on it while an
// edit reads, changes and replaces it, as other tools lock a file.
#pragma once

#include "settings/FileLock.h"

namespace quib {

class FlockLocks final : public FileLocks {
public:
    Result<std::unique_ptr<HeldFile>> lock(const std::filesystem::path& path, int waitSteps) const override;
};

// The one both programs give their settings.
const FileLocks& flockLocks();

}  // namespace quib
