#include "settings/AnswerGate.h"

namespace quib {

std::optional<HoldReason> AnswerGate::holdBack(const ImSession& session, MessengerUser* /*sender*/,
                                               const ReplyRule& rule, std::u16string_view text) {
    // A reply that carries the sender's name is never the trigger that asked for it.
    if (rule.form == ReplyForm::Fixed && loop_.isEcho(session.conversationKey(), text, rule.reply))
        return HoldReason::Loop;
    return std::nullopt;
}

void AnswerGate::replied(const ImSession& session, std::u16string_view text) {
    loop_.replied(session.conversationKey(), text);
}

}  // namespace quib
