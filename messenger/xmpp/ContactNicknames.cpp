/*
 * Moves each request from asked_, keyed by its id, to a name in known_: answered() and expire()
 * take the request out and store the result through learn(). An empty stored name still counts as
 * known, so that contact is not asked again. asked() enforces no limit itself, so worthAsking()
 * has to be consulted first.
 */
#include "messenger/xmpp/ContactNicknames.h"

#include <algorithm>

namespace quib::xmpp {

// The pointer leads into known_, so it dangles after clear() or a learn() that empties the full
// map.
const std::string* ContactNicknames::known(const std::string& contact) const {
    const auto found = known_.find(contact);
    return found != known_.end() ? &found->second : nullptr;
}

bool ContactNicknames::asking(const std::string& contact) const {
    return std::any_of(asked_.begin(), asked_.end(), [&](const auto& out) { return out.second.contact == contact; });
}

bool ContactNicknames::worthAsking(const std::string& contact) const {
    return asked_.size() < kMaxAsked && known(contact) == nullptr && !asking(contact);
}

void ContactNicknames::asked(const std::string& id, const std::string& contact, Clock::time_point deadline) {
    asked_[id] = Asked{contact, deadline};
}

bool ContactNicknames::answered(const std::string& id, const std::string& sender, std::string nickname) {
    const auto found = asked_.find(id);
    // A wrong sender leaves the request out, so the contact's own answer can still be taken.
    if (found == asked_.end() || found->second.contact != sender) return false;
    const std::string contact = found->second.contact;
    asked_.erase(found);
    learn(contact, std::move(nickname));
    return true;
}

void ContactNicknames::expire(Clock::time_point now) {
    for (auto out = asked_.begin(); out != asked_.end();) {
        if (out->second.deadline > now) {
            ++out;
            continue;
        }
        // Copied first, because the erase destroys the entry holding it.
        const std::string contact = out->second.contact;
        out = asked_.erase(out);
        if (known(contact) == nullptr) learn(contact, {});
    }
}

std::optional<ContactNicknames::Clock::time_point> ContactNicknames::nextDeadline() const {
    std::optional<Clock::time_point> first;
    for (const auto& out : asked_)
        if (!first || out.second.deadline < *first) first = out.second.deadline;
    return first;
}

void ContactNicknames::clear() {
    asked_.clear();
    known_.clear();
}

void ContactNicknames::learn(const std::string& contact, std::string nickname) {
    // At 4096 names a new contact empties the whole map; one already there is just overwritten.
    if (known_.size() >= kMaxKnown && known_.count(contact) == 0) known_.clear();
    known_[contact] = std::move(nickname);
}

}  // namespace quib::xmpp
