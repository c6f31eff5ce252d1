/*
 * Copies the settings into hashed tables once, so a later change to them does not show here, and a
 * reply handed out points into this object.
 */
#include "settings/OwnReplies.h"

#include <algorithm>

namespace quib {

OwnReplies::OwnReplies(const Settings& settings) : away_(settings.awayMessage) {
    // Half-empty buckets keep the chains short, as in the built-in table.
    rows_.max_load_factor(0.5F);
    // Reserving follows the load factor because the bucket count is worked out from it.
    rows_.reserve(settings.replies.size());
    for (const OwnReply& row : settings.replies) {
        // Of two rows with the same trigger, the first stays.
        rows_.emplace(row.trigger, row.text);
        longest_ = std::max(longest_, row.trigger.size());
    }
    off_.insert(settings.noReply.begin(), settings.noReply.end());
}

const std::u16string* OwnReplies::reply(std::u16string_view text) const {
    if (text.size() > longest_ || rows_.empty()) return nullptr;
    const auto found = rows_.find(text);
    return found == rows_.end() ? nullptr : &found->second;
}

bool OwnReplies::switchedOff(std::u16string_view trigger) const {
    return !off_.empty() && off_.find(trigger) != off_.end();
}

}  // namespace quib
