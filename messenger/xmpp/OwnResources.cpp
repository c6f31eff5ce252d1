/*
 * Keeps one priority per full address and works out the highest anew on each call; take() compares
 * it before and after a presence to report a change.
 */
#include "messenger/xmpp/OwnResources.h"

#include <algorithm>
#include <charconv>

namespace quib::xmpp {

namespace {

// A presence's priority, 0 when it gives none (or none that reads), clamped as servers clamp it.
int priorityOf(const XmlElement& presence) {
    const XmlElement* priority = presence.child("priority");
    if (priority == nullptr) return 0;
    std::string_view text = priority->text;
    while (!text.empty() && (text.front() == ' ' || text.front() == '\t' || text.front() == '\n')) text.remove_prefix(1);
    while (!text.empty() && (text.back() == ' ' || text.back() == '\t' || text.back() == '\n')) text.remove_suffix(1);
    long value = 0;
    const auto [end, error] = std::from_chars(text.data(), text.data() + text.size(), value);
    // The whole trimmed text must be a number: "5x" or an empty element gives 0.
    if (error != std::errc() || end != text.data() + text.size()) return 0;
    return static_cast<int>(std::clamp(value, -128L, 127L));
}

}  // namespace

bool OwnResources::take(const std::string& fullAddress, const XmlElement& presence) {
    // With resources at 5 and 10, losing the 5 returns false, losing the 10 true.
    const int before = priority();
    const std::string_view type = presence.get("type");
    if (type == "unavailable") {
        priorities_.erase(fullAddress);
    } else if (type.empty()) {
        // When full, new addresses are ignored, but those already held still update.
        if (priorities_.size() < kMaxResources || priorities_.count(fullAddress) != 0)
            priorities_[fullAddress] = priorityOf(presence);
    }
    return priority() != before;
}

int OwnResources::priority() const {
    int highest = 0;
    for (const auto& resource : priorities_) highest = std::max(highest, resource.second);
    return highest;
}

bool OwnResources::sharesChats() const {
    // Tells a resource at 0 from none at all, which priority() reports alike.
    return std::any_of(priorities_.begin(), priorities_.end(), [](const auto& resource) { return resource.second >= 0; });
}

}  // namespace quib::xmpp
