// A bound on one sign-in attempt that holds even while libstrophe itself
// waits: in the middle of a TLS handshake it loops inside one run until the
// handshake ends, deaf to the program's loop and to signals. While armed, a
// thread of its own watches the clock and the caught signals' descriptor;
// when the deadline passes or a signal waits there, it shuts the attempt's
// socket down, which ends the handshake (and the attempt) at once.
#pragma once

#include <atomic>
#include <chrono>
#include <condition_variable>
#include <cstdint>
#include <mutex>
#include <thread>

namespace quib::xmpp {

class SignInGuard {
public:
    enum class Fired : std::uint8_t { No, Deadline, Signal };

    // interruptFd: readable once a signal was caught (-1: none to watch).
    explicit SignInGuard(int interruptFd) : interruptFd_(interruptFd) {}
    ~SignInGuard() { disarm(); }
    SignInGuard(const SignInGuard&) = delete;
    SignInGuard& operator=(const SignInGuard&) = delete;

    // Starts watching an attempt that must be over within the limit.
    void arm(std::chrono::milliseconds limit);
    // The attempt's socket, once there is one (-1 when it is gone).
    void setSocket(int fd);
    // The attempt is over (signed in or ended): nothing more is watched.
    void disarm();
    // Whether, and why, it shut the attempt down.
    Fired fired() const { return fired_.load(); }

private:
    void watch(std::chrono::steady_clock::time_point deadline);
    bool signalWaiting() const;

    const int interruptFd_;
    std::mutex mutex_;
    std::condition_variable stop_;
    bool armed_ = false;
    int fd_ = -1;
    std::atomic<Fired> fired_{Fired::No};
    std::thread watcher_;
};

}  // namespace quib::xmpp
