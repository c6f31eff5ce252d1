// Two assistants in one conversation would answer each other for ever where a
// reply, as it arrives, is its own trigger again: a protocol that drops a
// reply's trailing blanks turns "Yep " into "Yep", a relay that lower-cases
// turns "No" into "no". So a text that is Quib's own reply come back is not
// answered when answering would send that same reply once more; where the
// answer to it differs, the exchange moves on and dies out as any other does.
//
// Come back means one of the conversation's recent replies with blanks at
// either end aside (in a busy conversation other replies come between a reply
// and its return); with capitals aside too, its last reply, or a recent one
// that Quib has sent twice already: a person who answers "ok" to an "OK " of
// some replies ago is answered as ever, while a reply that goes round and
// round in other case stops at its second time. Recent
// means the last few replies, for a short while; a conversation Quib has not
// replied into for that while is forgotten, so the memory stays within what
// the last while brought.
#pragma once

#include <chrono>
#include <cstddef>
#include <functional>
#include <string>
#include <string_view>
#include <unordered_map>
#include <vector>

namespace quib {

class LoopGuard {
public:
    using Clock = std::chrono::steady_clock;
    // How many of a conversation's replies count, and for how long.
    static constexpr std::size_t kRecentReplies = 16;
    static constexpr std::chrono::seconds kRecentFor{120};

    // Whether the text is a recent reply of the conversation come back, and
    // the reply it would be answered with is that same text again.
    bool isEcho(std::u16string_view conversation, std::u16string_view text, std::u16string_view answer,
                Clock::time_point now) const;
    // Whether the text is a recent reply of the conversation come back, capitals
    // aside, whatever would answer it.
    bool isRecentReply(std::u16string_view conversation, std::u16string_view text, Clock::time_point now) const;
    void replied(std::u16string_view conversation, std::u16string_view text, Clock::time_point now);
    // How many of the conversation's recent replies were this text (blanks at either end aside).
    std::size_t timesSent(std::u16string_view conversation, std::u16string_view text, Clock::time_point now) const;

    // The conversations kept in memory.
    std::size_t conversations() const { return byConversation_.size(); }

private:
    struct Reply {
        std::u16string text;  // blanks at either end taken off; compared with capitals folded as it stands
        Clock::time_point at;
    };
    // Oldest first; at most kRecentReplies.
    using Replies = std::vector<Reply>;

    void forgetQuietConversations(Clock::time_point now);

    // Looked up by the conversation's key as it comes, without a copy.
    struct Hash {
        using is_transparent = void;
        std::size_t operator()(std::u16string_view key) const { return std::hash<std::u16string_view>{}(key); }
    };
    std::unordered_map<std::u16string, Replies, Hash, std::equal_to<>> byConversation_;
    std::size_t pruneAt_ = kFirstPrune;
    static constexpr std::size_t kFirstPrune = 256;
};

// The text without blanks (spaces, tabs, line breaks, form feeds) at either end.
std::u16string_view withoutOuterBlanks(std::u16string_view text);

}  // namespace quib
