// Whether the connection to the server is still alive, told by time alone:
// anything the server sends counts as a sign of life. After kQuiet without
// one, Quib pings the server (XEP-0199; a server that does not know the ping
// still answers with an error, which counts as well); kAnswer more without a
// word and the connection counts as lost, so a dead link is noticed at most
// kQuiet + kAnswer (60 s) after the server last said anything. While a ping
// has waited longer than kLate, the link has stalled: what arrives then may
// have waited as long, and is not answered that late.
#pragma once

#include <chrono>
#include <cstdint>
#include <optional>

namespace quib::xmpp {

class LinkCheck {
public:
    using Clock = std::chrono::steady_clock;
    static constexpr std::chrono::seconds kQuiet{30};
    static constexpr std::chrono::seconds kAnswer{30};
    static constexpr std::chrono::seconds kLate{5};

    enum class Due : std::uint8_t { Nothing, Ping, Lost };

    // Signed in, or the server sent something.
    void heard(Clock::time_point now) {
        lastHeard_ = now;
        pinged_.reset();
    }
    void pinged(Clock::time_point now) { pinged_ = now; }
    Due due(Clock::time_point now) const {
        if (pinged_) return now - *pinged_ >= kAnswer ? Due::Lost : Due::Nothing;
        return now - lastHeard_ >= kQuiet ? Due::Ping : Due::Nothing;
    }
    // When due() changes next.
    Clock::time_point next() const { return pinged_ ? *pinged_ + kAnswer : lastHeard_ + kQuiet; }
    bool stalled(Clock::time_point now) const { return pinged_ && now - *pinged_ > kLate; }
    // The time the server last said anything.
    Clock::time_point lastHeard() const { return lastHeard_; }

private:
    Clock::time_point lastHeard_{};
    std::optional<Clock::time_point> pinged_;
};

}  // namespace quib::xmpp
