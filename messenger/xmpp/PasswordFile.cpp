/*
 * Returns the first line of a small private file, or a failure that names the file and the cause.
 * readPasswordFile opens the file, checks owner and mode on the open descriptor, reads it in
 * blocks and then cuts out the line. Descriptor closes the file on every return.
 */
#include "messenger/xmpp/PasswordFile.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <cstring>

namespace quib::xmpp {

namespace {

// Far above any password, and small enough that a wrong file (a log, a disk image) is not read whole.
constexpr std::size_t kLongestFile = 4096;

// The mask drops the file type bits, so 0100644 prints as "0644" and four digits and the NUL fit
// the buffer.
std::string octal(mode_t mode) {
    char text[8];
    std::snprintf(text, sizeof text, "%04o", static_cast<unsigned>(mode & 07777));
    return text;
}

// Overwrites the copy before it goes: a password should not linger in freed memory.
void wipe(std::string& text) {
    // Writes through volatile may not be optimised away; they come before clear(), which sets
    // size() to 0.
    volatile char* p = text.data();
    for (std::size_t i = 0; i < text.size(); ++i) p[i] = 0;
    text.clear();
}

// Not copyable, because a second owner would close the same number again, perhaps after it was
// reused.
class Descriptor {
public:
    explicit Descriptor(int fd) : fd_(fd) {}
    ~Descriptor() {
        if (fd_ >= 0) ::close(fd_);
    }
    Descriptor(const Descriptor&) = delete;
    Descriptor& operator=(const Descriptor&) = delete;
    int get() const { return fd_; }

private:
    int fd_;
};

}  // namespace

Result<std::string> readPasswordFile(const std::string& path) {
    using Read = Result<std::string>;
    const std::string named = "the password file " + path;
    // Opened first and then looked at, so that what is checked is what is read.
    Descriptor file(::open(path.c_str(), O_RDONLY | O_CLOEXEC | O_NOCTTY | O_NONBLOCK));
    if (file.get() < 0) return Read::failure(named + " cannot be opened: " + std::strerror(errno));
    struct stat status {};
    if (::fstat(file.get(), &status) != 0) return Read::failure(named + " cannot be read: " + std::strerror(errno));
    // O_NONBLOCK lets a FIFO with no writer get this far instead of hanging in open.
    if (!S_ISREG(status.st_mode)) return Read::failure(named + " is not a regular file");
    if (status.st_uid != ::geteuid())
        return Read::failure(named + " belongs to another user; it must be yours, readable by you alone");
    // Tests the group and other bits: 0640 leaves 040 and is refused, 0600 leaves 0.
    if ((status.st_mode & 077) != 0)
        return Read::failure(named + " can be read or changed by others (mode " + octal(status.st_mode) +
                             "); make it readable by you alone: chmod 600 " + path);
    std::string content;
    char block[512];
    for (;;) {
        const ssize_t got = ::read(file.get(), block, sizeof block);
        if (got < 0) {
            if (errno == EINTR) continue;
            // Saved first, since the cleanup calls may change errno.
            const int error = errno;
            wipe(content);
            std::memset(block, 0, sizeof block);
            return Read::failure(named + " cannot be read: " + std::strerror(error));
        }
        if (got == 0) break;
        content.append(block, static_cast<std::size_t>(got));
        // Checked after appending, so content peaks at 4096 + 512 bytes; a file of exactly 4096
        // passes.
        if (content.size() > kLongestFile) {
            wipe(content);
            std::memset(block, 0, sizeof block);
            return Read::failure(named + " is too long to hold a password");
        }
    }
    std::memset(block, 0, sizeof block);
    // Without a line break find gives npos and the whole content is taken. "pw\r\nnote" gives
    // "pw\r", and the '\r' goes below; spaces stay.
    std::string password = content.substr(0, content.find('\n'));
    wipe(content);
    if (!password.empty() && password.back() == '\r') password.pop_back();
    if (password.empty()) return Read::failure(named + " holds no password on its first line");
    if (password.find('\0') != std::string::npos) {
        wipe(password);
        return Read::failure(named + " holds a NUL byte, which no password can");
    }
    return Read::of(std::move(password));
}

}  // namespace quib::xmpp
