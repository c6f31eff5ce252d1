// What the user's settings answer beside the built-in rows, ready to look up:
// the user's own rows by their trigger, the built-in rows switched off, and
// the away message. Looking a text up costs the same however many rows the
// user wrote, and a text longer than every trigger is not hashed.
#pragma once

#include <cstddef>
#include <functional>
#include <optional>
#include <string>
#include <string_view>
#include <unordered_map>
#include <unordered_set>

#include "settings/Settings.h"

namespace quib {

class OwnReplies {
public:
    OwnReplies() = default;
    explicit OwnReplies(const Settings& settings);

    // The reply of the user's row whose trigger is the whole text, or null.
    const std::u16string* reply(std::u16string_view text) const;
    // Whether the user switched off the built-in row of this trigger.
    bool switchedOff(std::u16string_view trigger) const;
    const std::optional<std::u16string>& awayMessage() const { return away_; }

private:
    struct Hash {
        using is_transparent = void;
        std::size_t operator()(std::u16string_view text) const { return std::hash<std::u16string_view>{}(text); }
    };
    std::unordered_map<std::u16string, std::u16string, Hash, std::equal_to<>> rows_;
    std::unordered_set<std::u16string, Hash, std::equal_to<>> off_;
    std::optional<std::u16string> away_;
    std::size_t longest_ = 0;
};

}  // namespace quib
