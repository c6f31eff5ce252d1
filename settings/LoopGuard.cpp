/*
 * Keeps one trimmed reply per conversation, and compares it with a trimmed incoming text and the
 * trimmed answer planned for it.
 */
#include "settings/LoopGuard.h"

namespace quib {

std::u16string_view withoutOuterBlanks(std::u16string_view text) {
    constexpr std::u16string_view kBlanks = u" \t\n\r\f\v";
    const auto first = text.find_first_not_of(kBlanks);
    if (first == std::u16string_view::npos) return {};
    return text.substr(first, text.find_last_not_of(kBlanks) - first + 1);
}

bool LoopGuard::isEcho(std::u16string_view conversation, std::u16string_view text, std::u16string_view answer) const {
    const std::u16string_view came = withoutOuterBlanks(text);
    // Comparing the two texts first means the map is searched, with a key copied for it, only when
    // the answer would repeat the text.
    if (came != withoutOuterBlanks(answer)) return false;
    const auto last = lastReply_.find(std::u16string(conversation));
    return last != lastReply_.end() && last->second == came;
}

void LoopGuard::replied(std::u16string_view conversation, std::u16string_view text) {
    lastReply_[std::u16string(conversation)] = withoutOuterBlanks(text);
}

}  // namespace quib
