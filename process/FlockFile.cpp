#include "process/FlockFile.h"

#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

#include <array>
#include <cerrno>
#include <cstring>
#include <string>
#include <thread>

namespace quib {

namespace {

bool sameFile(const struct stat& a, const struct stat& b) { return a.st_dev == b.st_dev && a.st_ino == b.st_ino; }

class FlockFile final : public HeldFile {
public:
    FlockFile(std::filesystem::path path, int fd) : path_(std::move(path)), fd_(fd) {}
    FlockFile(const FlockFile&) = delete;
    FlockFile& operator=(const FlockFile&) = delete;
    ~FlockFile() override {
        // The lock goes with the descriptor.
        if (fd_ >= 0) close(fd_);
    }

    Result<FileText> text() const override {
        if (fd_ < 0) return Result<FileText>::of({});
        std::string text;
        std::array<char, 65536> block;  // filled by pread()
        for (off_t at = 0;;) {
            const ssize_t got = pread(fd_, block.data(), block.size(), at);
            if (got < 0 && errno == EINTR) continue;
            if (got < 0) return Result<FileText>::failure("it could not be read");
            if (got == 0) break;
            text.append(block.data(), static_cast<std::size_t>(got));
            at += got;
        }
        return Result<FileText>::of({true, std::move(text)});
    }

    bool stillAtItsPath() const override {
        struct stat there {};
        if (lstat(path_.c_str(), &there) != 0) return fd_ < 0 && errno == ENOENT;
        if (fd_ < 0) return false;
        struct stat held {};
        return fstat(fd_, &held) == 0 && sameFile(held, there);
    }

private:
    std::filesystem::path path_;
    int fd_;  // -1: no file
};

}  // namespace

Result<std::unique_ptr<HeldFile>> FlockLocks::lock(const std::filesystem::path& path, int waitSteps) const {
    using Held = Result<std::unique_ptr<HeldFile>>;
    const int fd = ::open(path.c_str(), O_RDONLY | O_CLOEXEC);
    if (fd < 0) {
        if (errno == ENOENT) return Held::of(std::make_unique<FlockFile>(path, -1));
        return Held::failure(std::strerror(errno));
    }
    auto held = std::make_unique<FlockFile>(path, fd);
    struct stat about {};
    if (fstat(fd, &about) != 0) return Held::failure(std::strerror(errno));
    if (S_ISDIR(about.st_mode)) return Held::failure("it is a folder");
    for (int step = 0;; ++step) {
        if (flock(fd, LOCK_EX | LOCK_NB) == 0) break;
        if (errno == EINTR) continue;
        if (errno != EWOULDBLOCK) return Held::failure(std::strerror(errno));
        if (step >= waitSteps) return Held::failure("another program keeps it locked");
        std::this_thread::sleep_for(std::chrono::milliseconds(1));
    }
    return Held::of(std::move(held));
}

const FileLocks& flockLocks() {
    static const FlockLocks locks;
    return locks;
}

}  // namespace quib
