/*
 * Holds a file by its descriptor and reads through that, while the path is looked up afresh to
 * learn whether it still leads to the same file. A descriptor of -1 stands for no file throughout,
 * and each method handles it apart. The lock lasts as long as the one object that owns the
 * descriptor.
 */
#include "settings/LockedFile.h"

#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

#include <array>
#include <cerrno>
#include <cstring>
#include <thread>

namespace quib {

namespace {

// An inode number is unique only within its device, so both must match.
bool sameFile(const struct stat& a, const struct stat& b) { return a.st_dev == b.st_dev && a.st_ino == b.st_ino; }

}  // namespace

Result<LockedFile> LockedFile::open(const std::filesystem::path& path, int waitSteps) {
    const int fd = ::open(path.c_str(), O_RDONLY | O_CLOEXEC);
    if (fd < 0) {
        if (errno == ENOENT) return Result<LockedFile>::of(LockedFile(path, -1));
        return Result<LockedFile>::failure(std::strerror(errno));
    }
    // From here on the object owns the descriptor, so each early return below closes it.
    LockedFile held(path, fd);
    struct stat about {};
    if (fstat(fd, &about) != 0) return Result<LockedFile>::failure(std::strerror(errno));
    if (S_ISDIR(about.st_mode)) return Result<LockedFile>::failure("it is a folder");
    for (int step = 0;; ++step) {
        // The lock is tried without blocking so that the wait can end: with waitSteps 2 there are
        // up to three tries, with a sleep after the first two.
        if (flock(fd, LOCK_EX | LOCK_NB) == 0) break;
        if (errno == EINTR) continue;
        if (errno != EWOULDBLOCK) return Result<LockedFile>::failure(std::strerror(errno));
        if (step >= waitSteps) return Result<LockedFile>::failure("another program keeps it locked");
        std::this_thread::sleep_for(std::chrono::milliseconds(1));
    }
    return Result<LockedFile>::of(std::move(held));
}

// The source gives up its descriptor; otherwise its destructor would close the file and end the
// lock.
LockedFile::LockedFile(LockedFile&& other) noexcept : path_(std::move(other.path_)), fd_(other.fd_) { other.fd_ = -1; }

LockedFile::~LockedFile() {
    // The lock goes with the descriptor.
    if (fd_ >= 0) close(fd_);
}

Result<FileText> LockedFile::text() const {
    if (fd_ < 0) return Result<FileText>::of({});
    std::string text;
    std::array<char, 65536> block;  // filled by pread()
    for (off_t at = 0;;) {
        // Reading at a given offset leaves the file position alone, so each call starts from the
        // beginning again.
        const ssize_t got = pread(fd_, block.data(), block.size(), at);
        if (got < 0 && errno == EINTR) continue;
        if (got < 0) return Result<FileText>::failure("it could not be read");
        if (got == 0) break;
        text.append(block.data(), static_cast<std::size_t>(got));
        at += got;
    }
    return Result<FileText>::of({true, std::move(text)});
}

bool LockedFile::stillAtItsPath() const {
    struct stat there {};
    // Only a path that surely names nothing matches a file held as none; any other error counts as
    // a change.
    if (lstat(path_.c_str(), &there) != 0) return fd_ < 0 && errno == ENOENT;
    if (fd_ < 0) return false;
    struct stat held {};
    return fstat(fd_, &held) == 0 && sameFile(held, there);
}

bool LockedFile::stillAsRead(const FileText& read) const {
    if (!stillAtItsPath()) return false;
    // A write in place keeps the inode, so the text itself is compared too.
    const Result<FileText> now = text();
    return now && now.value() == read;
}

}  // namespace quib
