// The text of a reply the user wrote in the settings file: "\n" is a line
// break and "\\" a backslash, every other character is sent as typed; in a
// row's reply "{name}" is where the contact's name goes.
#pragma once

#include <cstddef>
#include <optional>
#include <string>
#include <string_view>

namespace quib {

inline constexpr std::u16string_view kNamePlaceholder = u"{name}";

// The text with its escapes taken as what they stand for.
std::u16string unescaped(std::u16string_view text);
// Where a "{" stands that does not begin "{name}", or nothing when every one does.
std::optional<std::size_t> strayBrace(std::u16string_view text);
bool namesContact(std::u16string_view text);
// The text with the name in the place of every "{name}".
std::u16string withName(std::u16string_view text, std::u16string_view name);

}  // namespace quib
