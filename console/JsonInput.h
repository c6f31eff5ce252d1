// Reading one input line of quib-console --json (the contract is in
// console/JsonLines.h).
#pragma once

#include <string_view>

#include "console/Command.h"

namespace quib::console {

Command parseJsonLine(std::string_view line);

}  // namespace quib::console
