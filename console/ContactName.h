// A contact's name as the console takes it, however it is given (the "from"
// of a JSON line, /from, --contact): not empty, and without U+0000, which no
// messenger carries in a name and which cuts a name short wherever it is
// passed on as a C string.
#pragma once

#include <cstdint>
#include <optional>
#include <string_view>

namespace quib::console {

enum class ContactNameFault : std::uint8_t { Empty, HoldsNul };

// What is wrong with the name (UTF-8, as given), if anything.
inline std::optional<ContactNameFault> contactNameFault(std::string_view name) {
    if (name.empty()) return ContactNameFault::Empty;
    if (name.find('\0') != std::string_view::npos) return ContactNameFault::HoldsNul;
    return std::nullopt;
}

}  // namespace quib::console
