#include "settings/HoldReason.h"

namespace quib {

std::string_view holdReasonName(HoldReason reason) {
    switch (reason) {
        case HoldReason::Loop: return "loop";
    }
    return {};
}

}  // namespace quib
