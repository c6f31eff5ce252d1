// Standard input (or any file descriptor) split into lines, read in large
// blocks. The reader never waits on its own: each read() is one read of the
// descriptor, done when the caller chooses (at once in a plain loop, when Qt
// says the input is readable in an event loop). It says whether a whole line
// is waiting, so output can be flushed only before the program would wait for
// more input: a peer waiting for the answer to its line gets it then.
#pragma once

#include <cstddef>
#include <optional>
#include <string>
#include <string_view>

namespace quib::console {

class LineReader {
public:
    explicit LineReader(int fd) : fd_(fd) {}

    // Reads what the descriptor has (blocking if it does); false once the input has ended.
    bool read();
    // The next whole line without its line break; once the input has ended, a
    // last line without one too. Valid until the next call of either function.
    std::optional<std::string_view> next();
    bool lineWaiting() const { return pending_.find('\n', scanned_) != std::string::npos; }
    // The input has ended and every line of it was taken.
    bool done() const { return ended_ && start_ == pending_.size(); }

private:
    int fd_;
    std::string pending_;
    std::size_t start_ = 0;    // where the next line begins
    std::size_t scanned_ = 0;  // no line break before this, from start_ on
    bool ended_ = false;
};

}  // namespace quib::console
