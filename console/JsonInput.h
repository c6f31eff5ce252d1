// Reading one input line of quib-console --json (the contract is in
// console/JsonLines.h).
#pragma once

#include <string_view>

#include "console/Command.h"

namespace quib::console {

Command parseJsonLine(std::string_view line);

// The same line read by the JSON library alone, as every line was before
// simdjson took over the well-formed ones. The two readings agree on every
// line; the console fuzzer holds them to it.
Command parseJsonLineByLibrary(std::string_view line);

}  // namespace quib::console
