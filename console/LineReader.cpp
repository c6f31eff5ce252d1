#include "console/LineReader.h"

#include <unistd.h>

#include <array>
#include <cerrno>

namespace quib::console {

namespace {
constexpr std::size_t kBlock = 65536;
}  // namespace

bool LineReader::read() {
    if (ended_) return false;
    pending_.erase(0, start_);
    scanned_ -= start_;
    start_ = 0;
    std::array<char, kBlock> block{};
    for (;;) {
        const ssize_t got = ::read(fd_, block.data(), block.size());
        if (got < 0 && errno == EINTR) continue;
        if (got < 0 && errno == EAGAIN) return true;
        if (got <= 0) {
            ended_ = true;
            return false;
        }
        pending_.append(block.data(), static_cast<std::size_t>(got));
        return true;
    }
}

std::optional<std::string_view> LineReader::next() {
    if (const std::size_t end = pending_.find('\n', scanned_); end != std::string::npos) {
        const std::string_view line = std::string_view(pending_).substr(start_, end - start_);
        start_ = scanned_ = end + 1;
        return line;
    }
    scanned_ = pending_.size();
    if (!ended_ || start_ == pending_.size()) return std::nullopt;
    const std::string_view last = std::string_view(pending_).substr(start_);
    start_ = scanned_ = pending_.size();
    return last;
}

}  // namespace quib::console
