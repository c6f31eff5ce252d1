// quib-console's standard output. The events are kept in a buffer and written
// as far as the descriptor takes them at once, never waiting for it: a reader
// that stops reading (a full pipe, a stopped terminal) holds up neither the
// input nor what Quib does meanwhile, a Restore included. Only so much may
// wait unwritten once a send was tried (a regular file never leaves any);
// past that the output is given up, as it is when a write
// fails (a closed descriptor, a full disk, a broken pipe with SIGPIPE
// ignored), and the program should end.
//
// A regular file or the null device never makes a writer wait, so it is
// written in full; a pipe, socket or terminal only in pieces of PIPE_BUF
// bytes, each once poll() says it is writable, which a write of that size then
// never waits on.
#pragma once

#include <cstddef>
#include <cstdint>
#include <functional>
#include <ostream>
#include <streambuf>
#include <string>

namespace quib::console {

// Far above what a reader that keeps reading ever leaves behind (the output
// of one input line, one megabyte at most, is a few), small enough to hold.
inline constexpr std::size_t kLongestUnwrittenOutput = 16 * 1024 * 1024;

// The two calls a send makes of the system, apart so that they can disagree
// as they do when another writer shares the descriptor: poll() finds it
// writable, and the write after finds it full again (EAGAIN where the other
// made it non-blocking). Each sets errno as the system's own does.
struct OutputCalls {
    // Whether the descriptor can be written now, as poll() with no wait tells.
    std::function<int(int fd)> writable;
    std::function<long(int fd, const char* data, std::size_t size)> write;
};
// The system's own.
OutputCalls systemOutputCalls();

class ConsoleOutput final : private std::streambuf {
public:
    enum class State : std::uint8_t {
        Writing,
        Failed,      // a write failed: failure() says why
        Overflowed,  // more than the bound waited unwritten
    };

    explicit ConsoleOutput(int fd, std::size_t bound = kLongestUnwrittenOutput,
                           OutputCalls calls = systemOutputCalls());
    ConsoleOutput(const ConsoleOutput&) = delete;
    ConsoleOutput& operator=(const ConsoleOutput&) = delete;

    // Where the events are written. Flushing it sends what it holds.
    std::ostream& stream() { return stream_; }
    int fd() const { return fd_; }

    // Writes what the descriptor takes now, without waiting.
    void send();
    // Writes everything, waiting for the descriptor as long as it takes, but
    // not once `interrupt` (when not -1) becomes readable. True when all was written.
    bool drain(int interrupt = -1);

    std::size_t unwritten() const { return buffer_.size() - written_; }
    State state() const { return state_; }
    int failure() const { return failure_; }
    // What went wrong, for standard error: empty while Writing.
    std::string trouble() const;
    // Called whenever a send leaves bytes unwritten, and once the output is
    // given up: an event loop watches the descriptor only while it must.
    void onChange(std::function<void()> changed) { changed_ = std::move(changed); }

private:
    int_type overflow(int_type c) override;
    std::streamsize xsputn(const char* text, std::streamsize size) override;
    int sync() override;
    void giveUp(State state, int error);

    int fd_;
    std::size_t bound_;
    OutputCalls calls_;
    bool piecewise_;  // the descriptor may make a writer wait
    std::string buffer_;
    std::size_t written_ = 0;  // of buffer_, from its start
    bool heldUp_ = false;      // the last send left bytes unwritten
    State state_ = State::Writing;
    int failure_ = 0;
    std::function<void()> changed_;
    std::ostream stream_{this};
};

}  // namespace quib::console
