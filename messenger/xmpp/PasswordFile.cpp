#include "messenger/xmpp/PasswordFile.h"

#include <fcntl.h>
#include <sys/prctl.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <system_error>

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

void wipe(std::string& text) { wipeSecret(text); }

// Through volatile, so that the compiler does not drop stores nothing reads again.
void wipe(char* bytes, std::size_t size) {
    volatile char* p = bytes;
    for (std::size_t i = 0; i < size; ++i) p[i] = 0;
}

// The file the descriptor reads, as the system names it: where the path went through a symbolic link,
// the file at its end, which is what a chmod would change. Empty when it cannot be told.
std::string fileOf(int fd) {
    std::error_code error;
    const std::filesystem::path target = std::filesystem::read_symlink("/proc/self/fd/" + std::to_string(fd), error);
    return error ? std::string() : target.string();
}

// The advice for a file others can reach: the file itself, never a link to it, is named.
std::string chmodAdvice(int fd, const std::string& path) {
    const std::string file = fileOf(fd);
    struct stat link {};
    const bool throughLink = ::lstat(path.c_str(), &link) == 0 && S_ISLNK(link.st_mode);
    if (file.empty())
        return throughLink ? "make the file the symbolic link " + path + " leads to readable by you alone"
                           : "make it readable by you alone: chmod 600 " + path;
    if (file == path) return "make it readable by you alone: chmod 600 " + path;
    return "make the file it leads to readable by you alone: chmod 600 " + file;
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

Outcome keepOutOfCoreDumps() {
    if (::prctl(PR_SET_DUMPABLE, 0, 0, 0, 0) != 0)
        return Outcome::failure(std::string("could not keep Quib out of core dumps: ") + std::strerror(errno));
    const rlimit none{0, 0};
    if (::setrlimit(RLIMIT_CORE, &none) != 0)
        return Outcome::failure(std::string("could not keep Quib out of core dumps: ") + std::strerror(errno));
    return Outcome::success();
}

void wipeSecret(std::string& secret) {
    // Grown to its capacity first, so that what a move or a shorter copy left behind is covered too.
    secret.resize(secret.capacity());
    volatile char* p = secret.data();
    for (std::size_t i = 0; i < secret.size(); ++i) p[i] = 0;
    secret.clear();
}

Result<std::string> readPasswordFile(const std::string& path) {
    using Read = Result<std::string>;
    const std::string named = "the password file " + path;
    if (Outcome kept = keepOutOfCoreDumps(); !kept) return Read::failure(named + " is not read: " + kept.error());
    // Opened first and then looked at, so that what is checked is what is read.
    Descriptor file(::open(path.c_str(), O_RDONLY | O_CLOEXEC | O_NOCTTY | O_NONBLOCK));
    if (file.get() < 0) return Read::failure(named + " cannot be opened: " + std::strerror(errno));
    struct stat status {};
    if (::fstat(file.get(), &status) != 0) return Read::failure(named + " cannot be read: " + std::strerror(errno));
    if (!S_ISREG(status.st_mode)) return Read::failure(named + " is not a regular file");
    if (status.st_uid != ::geteuid())
        return Read::failure(named + " belongs to another user; it must be yours, readable by you alone");
    if ((status.st_mode & 077) != 0)
        return Read::failure(named + " can be read or changed by others (mode " + octal(status.st_mode) + "); " +
                             chmodAdvice(file.get(), path));
    std::string content;
    // Room for all it may read: growing would free a buffer that held part of the password, unwiped.
    content.reserve(kLongestFile + 512);
    char block[512];
    for (;;) {
        const ssize_t got = ::read(file.get(), block, sizeof block);
        if (got < 0) {
            if (errno == EINTR) continue;
            const int error = errno;
            wipe(content);
            wipe(block, sizeof block);
            return Read::failure(named + " cannot be read: " + std::strerror(error));
        }
        if (got == 0) break;
        content.append(block, static_cast<std::size_t>(got));
        if (content.size() > kLongestFile) {
            wipe(content);
            wipe(block, sizeof block);
            return Read::failure(named + " is too long to hold a password");
        }
    }
    wipe(block, sizeof block);
    std::string password = content.substr(0, content.find('\n'));
    wipe(content);
    if (!password.empty() && password.back() == '\r') password.pop_back();
    if (password.empty()) return Read::failure(named + " holds no password on its first line");
    if (password.find('\0') != std::string::npos) {
        wipe(password);
        return Read::failure(named + " holds a NUL byte, which no password can");
    }
    Read read = Read::of(std::string(password));
    wipe(password);
    return read;
}

}  // namespace quib::xmpp
