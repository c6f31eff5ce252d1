// Why the gate in front of the dispatcher held a message back. The gate asks
// in this order and names the first reason that holds.
#pragma once

#include <cstdint>
#include <string_view>

namespace quib {

enum class HoldReason : std::uint8_t {
    Loop,        // the text is one of Quib's recent replies in that conversation, come back, or a
                 // row of the user's was sent there twice already
    Muted,       // the sender is on the mute list
    NotListed,   // there is an answer-only list, and the sender is not on it
    QuietHours,  // it is inside the quiet hours
    OncePer,     // the sender was answered less than the once-per period ago (or sent the away message
                 // less than away-once-per ago)
};

// The reason as the console names it: "loop", "muted", "not-listed", "quiet-hours", "once-per".
std::string_view holdReasonName(HoldReason reason);

}  // namespace quib
