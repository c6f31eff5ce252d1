// Builds a message from pieces in one buffer. (Prefixing a literal to a
// temporary string makes g++ 12 warn wrongly at -O3, and warnings are errors.)
#pragma once

#include <initializer_list>
#include <string>
#include <string_view>

namespace quib::console {

inline std::string joined(std::initializer_list<std::string_view> pieces) {
    std::string out;
    for (const std::string_view piece : pieces) out += piece;
    return out;
}

}  // namespace quib::console
