// The assembled, read-only reply table and its exact lookup.
#pragma once

#include <cstddef>
#include <string>
#include <string_view>
#include <unordered_map>
#include <vector>

#include "reply/ReplyRule.h"

namespace quib {

// ": " and the reply with the blanks at its start and end removed.
std::u16string logTextByRule(std::u16string_view reply);

class ReplyTable {
public:
    // Builds every row, putting the download address into the texts that carry it.
    explicit ReplyTable(std::u16string_view siteAddress);
    ReplyTable(const ReplyTable&) = delete;
    ReplyTable& operator=(const ReplyTable&) = delete;

    const std::vector<ReplyRule>& rules() const { return rules_; }

    // The row whose trigger equals the whole text, code unit for code unit, or null.
    const ReplyRule* find(std::u16string_view text) const {
        // No trigger is longer than a few dozen code units, so a long text
        // is answered without being hashed.
        if (text.size() > longestTrigger_ || text.empty()) return nullptr;
        const auto found = index_.find(text);
        return found == index_.end() ? nullptr : found->second;
    }

private:
    std::vector<ReplyRule> rules_;
    std::unordered_map<std::u16string_view, const ReplyRule*> index_;
    std::size_t longestTrigger_ = 0;
};

// The table with the download address chosen when Quib was built.
const ReplyTable& replyTable();

}  // namespace quib
