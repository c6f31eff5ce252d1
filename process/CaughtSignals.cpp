#include "process/CaughtSignals.h"

#include <fcntl.h>
#include <signal.h>
#include <unistd.h>

#include <array>
#include <cerrno>

namespace quib {

namespace {

constexpr std::array kCaught = {SIGINT, SIGTERM, SIGHUP};

// The pipe's writing end, for the handler; -1 when nothing is caught.
volatile sig_atomic_t writeEnd = -1;

extern "C" void noteSignal(int signal) {
    const int saved = errno;
    const auto number = static_cast<unsigned char>(signal);
    // A full pipe already holds a signal the loop has yet to read, so a write that fails loses nothing. (A
    // cast to void does not keep g++ from refusing the unread result under _FORTIFY_SOURCE, as scripts/run builds.)
    [[maybe_unused]] const ssize_t written = write(writeEnd, &number, 1);
    errno = saved;
}

}  // namespace

SignalRequest requestOf(int signal) {
    switch (signal) {
        case SIGHUP:
            // Conventionally a request to read the settings again; whoever
            // holds the settings knows whether there are any to read.
            return SignalRequest::ReadSettings;
        default:  // SIGINT, SIGTERM
            return SignalRequest::End;
    }
}

CaughtSignals::CaughtSignals() {
    std::array<int, 2> ends{};
    if (writeEnd >= 0 || pipe2(ends.data(), O_CLOEXEC | O_NONBLOCK) != 0) return;
    readEnd_ = ends[0];
    writeEnd = ends[1];
    struct sigaction action {};
    action.sa_handler = noteSignal;
    sigemptyset(&action.sa_mask);
    // System calls in the middle of their work go on; the loop wakes through the pipe.
    action.sa_flags = SA_RESTART;
    for (const int signal : kCaught) sigaction(signal, &action, nullptr);
}

CaughtSignals::~CaughtSignals() {
    if (readEnd_ < 0) return;
    for (const int signal : kCaught) ::signal(signal, SIG_DFL);
    close(writeEnd);
    writeEnd = -1;
    close(readEnd_);
}

std::optional<SignalRequest> CaughtSignals::next() {
    if (readEnd_ < 0) return std::nullopt;
    unsigned char number = 0;
    for (;;) {
        const ssize_t got = read(readEnd_, &number, 1);
        if (got == 1) return requestOf(number);
        if (got < 0 && errno == EINTR) continue;
        return std::nullopt;
    }
}

}  // namespace quib
