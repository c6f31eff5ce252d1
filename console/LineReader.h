// Standard input (or any file descriptor) split into lines, read in large
// blocks. The reader never waits on its own: each read() is one read of the
// descriptor, done when the caller chooses (when poll() or Qt says the input
// is readable). It says whether a whole line is waiting, so output can be sent
// only before the program would wait for more input: a peer waiting for the
// answer to its line gets it then.
//
// A line longer than the limit is not kept: its bytes are dropped as they
// come, and it is handed on as a line too long, in its place among the others.
// So memory stays within the limit and a block whatever the input.
#pragma once

#include <cstddef>
#include <deque>
#include <optional>
#include <string>
#include <string_view>

namespace quib::console {

// Far above any message a messenger carries (the protocols Quib speaks cap a
// message at a few kilobytes, servers a stanza at some hundred), and small
// enough that the console's memory stays a few megabytes whatever comes in.
inline constexpr std::size_t kLongestLine = 1024 * 1024;

struct InputLine {
    std::string_view text;  // empty for a line too long
    bool tooLong = false;
};

class LineReader {
public:
    explicit LineReader(int fd, std::size_t longestLine = kLongestLine) : fd_(fd), longest_(longestLine) {}

    // Reads what the descriptor has (blocking if it does); false once the input has ended or failed.
    bool read();
    // The next whole line without its line break; once the input has ended, a
    // last line without one too. Valid until the next call of either function.
    std::optional<InputLine> next();
    bool lineWaiting() const { return pending_.find('\n', scanned_) != std::string::npos; }
    // The input has ended and every line of it was taken.
    bool done() const { return ended_ && start_ == pending_.size() && skipped_.empty(); }
    // The input has ended (some of its lines may still be waiting).
    bool ended() const { return ended_; }
    // The errno of a failed read, 0 when the input ended as it should or goes on.
    int failure() const { return failure_; }
    std::size_t longestLine() const { return longest_; }
    int fd() const { return fd_; }

private:
    void append(std::string_view block);

    int fd_;
    std::size_t longest_;
    std::string pending_;
    std::size_t start_ = 0;    // where the next line begins
    std::size_t scanned_ = 0;  // no line break before this, from start_ on
    bool ended_ = false;
    int failure_ = 0;
    // A line too long stands in pending_ as an empty line starting at one of these.
    std::deque<std::size_t> skipped_;
    bool skipping_ = false;  // the last line is too long and not ended yet
};

}  // namespace quib::console
