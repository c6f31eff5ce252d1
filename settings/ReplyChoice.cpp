/*
 * Tries each source of an answer in turn and returns the first that fits, as pointers into the
 * table or the user's replies, which must therefore outlive the answer.
 */
#include "settings/ReplyChoice.h"

#include <algorithm>

#include "settings/CaseFold.h"
#include "settings/LoopGuard.h"

namespace quib {

ReplyChoice::ReplyChoice(const ReplyTable& table, std::vector<std::u16string> typed) : table_(table) {
    // Trimmed once here, so that answerFor() need only trim the incoming text.
    for (const std::u16string& text : typed) typed_.emplace_back(withoutOuterBlanks(text));
}

Answer ReplyChoice::answerFor(const OwnReplies& own, std::u16string_view text) const {
    if (const std::u16string* reply = own.reply(text)) return {AnswerKind::Own, nullptr, reply};
    if (const ReplyRule* rule = table_.find(text)) {
        // A switched-off row does not end the search: the away message may still answer.
        if (!own.switchedOff(text)) return {AnswerKind::BuiltIn, rule, nullptr};
    }
    const auto& away = own.awayMessage();
    if (!away) return {};
    const std::u16string_view came = withoutOuterBlanks(text);
    // A message of nothing but blanks asks nothing.
    if (came.empty()) return {};
    if (std::any_of(typed_.begin(), typed_.end(), [&](const std::u16string& t) { return sameFolded(t, came); }))
        return {};
    return {AnswerKind::Away, nullptr, &*away};
}

}  // namespace quib
