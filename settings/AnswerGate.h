// The gate in front of the dispatcher: whether Quib answers a message that one
// of its rules would answer. What it holds back gets no reply, no log line and
// no mood change, as a text that no rule answers. Texts no rule answers never
// reach it, so they stay as silent as ever.
#pragma once

#include <optional>
#include <string_view>

#include "messenger/MessengerClient.h"
#include "reply/ReplyRule.h"
#include "settings/HoldReason.h"
#include "settings/LoopGuard.h"

namespace quib {

class AnswerGate {
public:
    // Why the message that the rule would answer must not be answered, or nothing when it may be.
    std::optional<HoldReason> holdBack(const ImSession& session, MessengerUser* sender, const ReplyRule& rule,
                                       std::u16string_view text);
    // Quib sent the text into the session's conversation.
    void replied(const ImSession& session, std::u16string_view text);

private:
    LoopGuard loop_;
};

}  // namespace quib
