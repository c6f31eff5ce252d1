/*
 * Maps each hold reason to its fixed console word; a value outside the enum falls past the switch
 * to an empty view.
 */
#include "settings/HoldReason.h"

namespace quib {

std::string_view holdReasonName(HoldReason reason) {
    switch (reason) {
        case HoldReason::Loop: return "loop";
        case HoldReason::Muted: return "muted";
        case HoldReason::NotListed: return "not-listed";
        case HoldReason::QuietHours: return "quiet-hours";
        case HoldReason::OncePer: return "once-per";
    }
    return {};
}

}  // namespace quib
