#include "console/ConsoleOutput.h"

#include <limits.h>
#include <poll.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <utility>

namespace quib::console {

namespace {

// Bytes gathered before a send, without waiting for a flush: a long stream of
// events keeps moving, in blocks large enough to cost few system calls.
constexpr std::size_t kGathered = 65536;

bool mayWait(int fd) {
    struct stat about {};
    if (fstat(fd, &about) != 0) return false;
    return S_ISFIFO(about.st_mode) || S_ISSOCK(about.st_mode) || isatty(fd) == 1;
}

}  // namespace

OutputCalls systemOutputCalls() {
    return {[](int fd) {
                pollfd ready{fd, POLLOUT, 0};
                return poll(&ready, 1, 0);
            },
            [](int fd, const char* data, std::size_t size) { return static_cast<long>(::write(fd, data, size)); }};
}

ConsoleOutput::ConsoleOutput(int fd, std::size_t bound, OutputCalls calls)
    : fd_(fd), bound_(bound), calls_(std::move(calls)), piecewise_(mayWait(fd)) {}

std::string ConsoleOutput::trouble() const {
    switch (state_) {
        case State::Writing: return {};
        case State::Failed: return std::string("could not write to standard output: ") + std::strerror(failure_);
        case State::Overflowed:
            return "standard output is not being read: more than " + std::to_string(bound_) +
                   " bytes of it wait to be written";
    }
    return {};
}

void ConsoleOutput::giveUp(State state, int error) {
    state_ = state;
    failure_ = error;
    // Nothing of it will be written now; its memory goes back at once.
    std::string().swap(buffer_);
    written_ = 0;
    if (changed_) changed_();
}

void ConsoleOutput::send() {
    while (state_ == State::Writing && written_ < buffer_.size()) {
        std::size_t size = buffer_.size() - written_;
        if (piecewise_) {
            const int seen = calls_.writable(fd_);
            if (seen < 0 && errno == EINTR) continue;
            // Not writable now; a descriptor in error goes on to the write, which says what is wrong.
            if (seen <= 0) break;
            size = std::min<std::size_t>(size, PIPE_BUF);
        }
        const long put = calls_.write(fd_, buffer_.data() + written_, size);
        if (put < 0 && errno == EINTR) continue;
        // Someone else made the descriptor non-blocking: it is full for now.
        if (put < 0 && (errno == EAGAIN || errno == EWOULDBLOCK)) break;
        if (put <= 0) {
            giveUp(State::Failed, put < 0 ? errno : EIO);
            return;
        }
        written_ += static_cast<std::size_t>(put);
    }
    if (written_ == buffer_.size()) {
        buffer_.clear();
        written_ = 0;
    } else if (written_ >= kGathered && written_ >= buffer_.size() / 2) {
        buffer_.erase(0, written_);
        written_ = 0;
    }
    const bool wasHeldUp = heldUp_;
    heldUp_ = unwritten() > 0;
    if (heldUp_ && !wasHeldUp && changed_) changed_();
}

bool ConsoleOutput::drain(int interrupt) {
    for (;;) {
        send();
        if (state_ != State::Writing) return false;
        if (unwritten() == 0) return true;
        pollfd ready[2] = {{fd_, POLLOUT, 0}, {interrupt, POLLIN, 0}};
        const int seen = poll(ready, interrupt >= 0 ? 2 : 1, -1);
        if (seen < 0 && errno != EINTR) {
            giveUp(State::Failed, errno);
            return false;
        }
        if (seen > 0 && interrupt >= 0 && ready[1].revents != 0) return false;
    }
}

std::streamsize ConsoleOutput::xsputn(const char* text, std::streamsize size) {
    if (state_ != State::Writing) return size;
    buffer_.append(text, static_cast<std::size_t>(size));
    if (unwritten() >= kGathered) send();
    // Only what the descriptor could not take counts against the bound: a
    // regular file takes everything at once, however long one event is.
    if (state_ == State::Writing && unwritten() > bound_) giveUp(State::Overflowed, 0);
    return size;
}

ConsoleOutput::int_type ConsoleOutput::overflow(int_type c) {
    if (traits_type::eq_int_type(c, traits_type::eof())) return traits_type::not_eof(c);
    const char one = traits_type::to_char_type(c);
    xsputn(&one, 1);
    return c;
}

int ConsoleOutput::sync() {
    send();
    return state_ == State::Writing ? 0 : -1;
}

}  // namespace quib::console
