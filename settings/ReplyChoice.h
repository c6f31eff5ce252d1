// What answers a message, chosen in front of the gate and the dispatcher: the
// user's own row for the whole text; else the built-in row, unless the user
// switched it off; else the away message, unless the text is one Quib types
// itself (another Quib's greeting, blanks at either end and capitals aside),
// which would have two assistants answer each other. The built-in table stays
// as it is.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "reply/ReplyTable.h"
#include "settings/OwnReplies.h"

namespace quib {

enum class AnswerKind : std::uint8_t {
    Nothing,  // no reply, as for a text no row answers
    BuiltIn,  // the built-in row, carried out by the dispatcher
    Own,      // one of the user's own rows
    Away,     // the away message
};

struct Answer {
    AnswerKind kind = AnswerKind::Nothing;
    const ReplyRule* rule = nullptr;      // the built-in row
    const std::u16string* text = nullptr;  // the user's reply or the away message, as written
};

class ReplyChoice {
public:
    // typed: texts Quib sends of its own accord, never answered by the away message.
    ReplyChoice(const ReplyTable& table, std::vector<std::u16string> typed);

    Answer answerFor(const OwnReplies& own, std::u16string_view text) const;

private:
    const ReplyTable& table_;
    std::vector<std::u16string> typed_;
};

}  // namespace quib
