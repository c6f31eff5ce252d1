// The nicknames contacts published (XEP-0172), as learnt this connection,
// asked of each contact's server without waiting for the answer: a message
// from a contact whose name is being asked for waits for it a short while,
// while everyone else's is answered. At most kMaxAsked requests are out at a
// time and kMaxKnown names kept, so that strangers writing from ever new
// addresses cost no more than that.
#pragma once

#include <chrono>
#include <cstddef>
#include <map>
#include <optional>
#include <string>

namespace quib::xmpp {

class ContactNicknames {
public:
    using Clock = std::chrono::steady_clock;
    static constexpr std::size_t kMaxAsked = 32;
    static constexpr std::size_t kMaxKnown = 4096;

    // The nickname known for the contact (a bare address with ASCII letters folded): "" for none
    // published, nothing when not known yet.
    const std::string* known(const std::string& contact) const;
    // Whether a request for the contact's nickname is out and not yet over.
    bool asking(const std::string& contact) const;
    // Whether a request for the contact should go out now: not known, not asked, room for one more.
    bool worthAsking(const std::string& contact) const;
    // The request with this id went out for the contact; past the deadline it counts as "none".
    void asked(const std::string& id, const std::string& contact, Clock::time_point deadline);
    // An answer to the request with this id, from that sender: taken when it is the contact asked.
    bool answered(const std::string& id, const std::string& sender, std::string nickname);
    // Ends the requests whose time is up, the contact then known by no nickname.
    void expire(Clock::time_point now);
    // When the first request still out is up.
    std::optional<Clock::time_point> nextDeadline() const;
    // The connection ended: nothing learnt on it is kept.
    void clear();

private:
    struct Asked {
        std::string contact;
        Clock::time_point deadline;
    };
    void learn(const std::string& contact, std::string nickname);

    std::map<std::string, Asked> asked_;      // by request id
    std::map<std::string, std::string> known_;
};

}  // namespace quib::xmpp
