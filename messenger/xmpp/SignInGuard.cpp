#include "messenger/xmpp/SignInGuard.h"

#include <poll.h>
#include <sys/socket.h>

namespace quib::xmpp {

namespace {

// How often the caught signals are looked at: well within the second a signal may take to end Quib.
constexpr std::chrono::milliseconds kSignalLook{100};

}  // namespace

void SignInGuard::arm(std::chrono::milliseconds limit) {
    disarm();
    fired_ = Fired::No;
    {
        const std::lock_guard<std::mutex> lock(mutex_);
        armed_ = true;
        fd_ = -1;
    }
    watcher_ = std::thread([this, deadline = std::chrono::steady_clock::now() + limit] { watch(deadline); });
}

void SignInGuard::setSocket(int fd) {
    const std::lock_guard<std::mutex> lock(mutex_);
    fd_ = fd;
}

void SignInGuard::disarm() {
    {
        const std::lock_guard<std::mutex> lock(mutex_);
        armed_ = false;
        fd_ = -1;
    }
    stop_.notify_all();
    if (watcher_.joinable()) watcher_.join();
}

bool SignInGuard::signalWaiting() const {
    if (interruptFd_ < 0) return false;
    pollfd caught{interruptFd_, POLLIN, 0};
    return ::poll(&caught, 1, 0) > 0 && (caught.revents & POLLIN) != 0;
}

void SignInGuard::watch(std::chrono::steady_clock::time_point deadline) {
    std::unique_lock<std::mutex> lock(mutex_);
    for (;;) {
        const auto now = std::chrono::steady_clock::now();
        Fired why = Fired::No;
        if (now >= deadline) why = Fired::Deadline;
        else if (signalWaiting()) why = Fired::Signal;
        if (why != Fired::No) {
            fired_ = why;
            // The socket may not be there yet; then it is shut as soon as it is.
            if (fd_ >= 0) {
                ::shutdown(fd_, SHUT_RDWR);
                return;
            }
        }
        const auto wait = why != Fired::No ? std::chrono::milliseconds(10) : std::min<std::chrono::steady_clock::duration>(
                                                                                  kSignalLook, deadline - now);
        if (stop_.wait_for(lock, wait, [this] { return !armed_; })) return;
    }
}

}  // namespace quib::xmpp
