/*
 * Remembers what was sent into each conversation and compares incoming texts with it. Only
 * replied() writes: it trims the text, drops the oldest reply when the list is full and now and
 * then sweeps out quiet conversations. The queries change nothing and check each reply's age
 * themselves, so replies that are too old but still stored do not count.
 */
#include "settings/LoopGuard.h"

#include <algorithm>

#include "settings/CaseFold.h"

namespace quib {


// The result points into the caller's text and lasts no longer than it. For " ok " the first kept
// character is at 1 and the last at 2, so two are kept.
std::u16string_view withoutOuterBlanks(std::u16string_view text) {
    constexpr std::u16string_view kBlanks = u" \t\n\r\f\v";
    const auto first = text.find_first_not_of(kBlanks);
    if (first == std::u16string_view::npos) return {};
    return text.substr(first, text.find_last_not_of(kBlanks) - first + 1);
}

bool LoopGuard::isEcho(std::u16string_view conversation, std::u16string_view text, std::u16string_view answer,
                       Clock::time_point now) const {
    const std::u16string_view came = withoutOuterBlanks(text);
    // A differing answer ends the matter before the conversation is looked up.
    if (!sameFolded(came, withoutOuterBlanks(answer))) return false;
    const auto kept = byConversation_.find(conversation);
    if (kept == byConversation_.end()) return false;
    const Replies& replies = kept->second;
    const auto recent = [&](const Reply& reply) { return now - reply.at < kRecentFor; };
    if (std::any_of(replies.begin(), replies.end(),
                    [&](const Reply& reply) { return recent(reply) && reply.text == came; }))
        return true;
    // In other case: the last reply come back, or one sent again already, so coming back again.
    const auto inOtherCase = [&](const Reply& reply) { return recent(reply) && sameFolded(reply.text, came); };
    // The last reply exists because a list is stored only by replied(), which adds to it at once.
    if (inOtherCase(replies.back())) return true;
    // If "OK" and then "No" were sent, an incoming "ok" matches just one earlier reply and is no
    // echo; had "OK" gone out twice before "No", it would be.
    return std::count_if(replies.begin(), replies.end(), inOtherCase) >= 2;
}

bool LoopGuard::isRecentReply(std::u16string_view conversation, std::u16string_view text,
                              Clock::time_point now) const {
    const auto kept = byConversation_.find(conversation);
    if (kept == byConversation_.end()) return false;
    const std::u16string_view came = withoutOuterBlanks(text);
    return std::any_of(kept->second.begin(), kept->second.end(), [&](const Reply& reply) {
        return now - reply.at < kRecentFor && sameFolded(reply.text, came);
    });
}

std::size_t LoopGuard::timesSent(std::u16string_view conversation, std::u16string_view text,
                                 Clock::time_point now) const {
    const auto kept = byConversation_.find(conversation);
    if (kept == byConversation_.end()) return 0;
    const std::u16string_view trimmed = withoutOuterBlanks(text);
    // Capitals count here, unlike in isRecentReply(): a sent "OK" is not counted for "ok".
    return static_cast<std::size_t>(std::count_if(kept->second.begin(), kept->second.end(), [&](const Reply& reply) {
        return now - reply.at < kRecentFor && reply.text == trimmed;
    }));
}

void LoopGuard::replied(std::u16string_view conversation, std::u16string_view text, Clock::time_point now) {
    auto kept = byConversation_.find(conversation);
    if (kept == byConversation_.end()) kept = byConversation_.emplace(std::u16string(conversation), Replies{}).first;
    Replies& replies = kept->second;
    // Making room first keeps the list within its limit, and adding at the end keeps the newest
    // last, which isEcho() and the sweep rely on.
    if (replies.size() == kRecentReplies) replies.erase(replies.begin());
    const std::u16string_view trimmed = withoutOuterBlanks(text);
    replies.push_back({std::u16string(trimmed), now});
    if (byConversation_.size() >= pruneAt_) forgetQuietConversations(now);
}

void LoopGuard::forgetQuietConversations(Clock::time_point now) {
    // A conversation's newest reply is its last; once that is past the while, nothing of it counts.
    std::erase_if(byConversation_, [&](const auto& entry) { return now - entry.second.back().at >= kRecentFor; });
    // With 200 left the next sweep comes at 400; with 50 left, at 256.
    pruneAt_ = std::max(kFirstPrune, 2 * byConversation_.size());
}

}  // namespace quib
