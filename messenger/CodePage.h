// The ANSI code page (Windows-1252) that texts pass through on their way
// into a conversation window. A character the code page lacks becomes "?".
#pragma once

#include <string>
#include <string_view>

namespace quib {

std::string toAnsi(std::u16string_view text);
std::u16string fromAnsi(std::string_view text);

}  // namespace quib
