/*
 * Bytes gather in pending_ and leave as views into it. read() drops the lines already taken and
 * passes one block to append(), which cuts off an unfinished line past the limit; next() moves
 * start_ and scanned_ past each line it hands out.
 */
#include "console/LineReader.h"

#include <unistd.h>

#include <array>
#include <cerrno>

namespace quib::console {

namespace {
constexpr std::size_t kBlock = 65536;
}  // namespace

void LineReader::append(std::string_view block) {
    if (skipping_) {
        const std::size_t end = block.find('\n');
        if (end == std::string_view::npos) return;
        pending_.push_back('\n');
        skipping_ = false;
        block.remove_prefix(end + 1);
    }
    pending_.append(block);
    // The line still open, once too long, is given up for a stand-in.
    const std::size_t lastBreak = pending_.rfind('\n');
    const std::size_t open = lastBreak == std::string::npos || lastBreak < start_ ? start_ : lastBreak + 1;
    if (pending_.size() - open > longest_) {
        // With a limit of 4, "ab\nabcdef" is cut to "ab\n" and offset 3 is recorded; the line
        // break pushed later makes an empty line there, which next() reports as too long.
        pending_.resize(open);
        // next() may have left scanned_ at the old end; beyond the cut, its search would miss the
        // line break added later.
        if (scanned_ > open) scanned_ = open;
        skipped_.push_back(open);
        skipping_ = true;
    }
}

bool LineReader::read() {
    if (ended_) return false;
    pending_.erase(0, start_);
    // Offsets count from the front of pending_, so they shift with the erase; next() has popped
    // those of lines already taken, so none drops below zero.
    for (std::size_t& at : skipped_) at -= start_;
    scanned_ -= start_;
    start_ = 0;
    std::array<char, kBlock> block;  // filled by read(), so left unset
    for (;;) {
        const ssize_t got = ::read(fd_, block.data(), block.size());
        if (got < 0 && errno == EINTR) continue;
        if (got < 0 && (errno == EAGAIN || errno == EWOULDBLOCK)) return true;
        if (got <= 0) {
            if (got < 0) failure_ = errno;
            ended_ = true;
            // A last line too long ends with the input.
            if (skipping_) {
                pending_.push_back('\n');
                skipping_ = false;
            }
            return false;
        }
        append(std::string_view(block.data(), static_cast<std::size_t>(got)));
        return true;
    }
}

std::optional<InputLine> LineReader::next() {
    if (const std::size_t end = pending_.find('\n', scanned_); end != std::string::npos) {
        const std::string_view text = std::string_view(pending_).substr(start_, end - start_);
        const bool standIn = !skipped_.empty() && skipped_.front() == start_;
        if (standIn) skipped_.pop_front();
        start_ = scanned_ = end + 1;
        // A line whose break came in the same block that took it past the limit was never cut, so
        // its length is tested here.
        if (standIn || text.size() > longest_) return InputLine{{}, true};
        return InputLine{text, false};
    }
    scanned_ = pending_.size();
    if (!ended_ || start_ == pending_.size()) return std::nullopt;
    const std::string_view last = std::string_view(pending_).substr(start_);
    start_ = scanned_ = pending_.size();
    if (last.size() > longest_) return InputLine{{}, true};
    return InputLine{last, false};
}

}  // namespace quib::console
