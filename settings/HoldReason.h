// Why the gate in front of the dispatcher held a message back.
#pragma once

#include <cstdint>
#include <string_view>

namespace quib {

enum class HoldReason : std::uint8_t {
    Loop,  // the text is Quib's own last reply in that conversation, come back
};

// The reason as the console names it: "loop".
std::string_view holdReasonName(HoldReason reason);

}  // namespace quib
