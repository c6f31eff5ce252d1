// One row of the reply table, as the dispatcher carries it out.
#pragma once

#include <cstdint>
#include <optional>
#include <string>

namespace quib {

// How the sent text is built from the row's reply.
enum class ReplyForm : std::uint8_t {
    Fixed,       // the reply alone
    NameAfter,   // the reply, then the sender's name
    NameBefore,  // the sender's name, then the reply
};

struct ReplyRule {
    std::u16string trigger;                  // the whole message text that fires the row
    ReplyForm form = ReplyForm::Fixed;
    std::u16string reply;                    // the fixed part of the sent text
    std::optional<std::u16string> logText;   // follows the sender's name in the log; none: no line
    std::optional<std::int16_t> moodDelta;   // none: the level stays and is redrawn
};

}  // namespace quib
