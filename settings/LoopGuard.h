// Two assistants in one conversation would answer each other for ever where a
// reply, as it arrives, is its own trigger again: a protocol that drops a
// reply's trailing blanks turns "Yep " into "Yep". So a text that is Quib's own
// last reply in its conversation come back (blanks at either end aside) is not
// answered when answering would send that same reply once more. Where the
// answer to it differs, the exchange moves on and dies out as any other does.
#pragma once

#include <string>
#include <string_view>
#include <unordered_map>

namespace quib {

class LoopGuard {
public:
    // Whether the text is the last reply sent into the conversation come back,
    // and the reply it would be answered with is that same text again.
    bool isEcho(std::u16string_view conversation, std::u16string_view text, std::u16string_view answer) const;
    void replied(std::u16string_view conversation, std::u16string_view text);

private:
    // By conversation: the last reply, blanks at either end taken off.
    std::unordered_map<std::u16string, std::u16string> lastReply_;
};

// The text without blanks (spaces, tabs, line breaks, form feeds) at either end.
std::u16string_view withoutOuterBlanks(std::u16string_view text);

}  // namespace quib
