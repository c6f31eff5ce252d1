// Error messages quote the input they could not understand, but never more
// than a short start of it: a line may hold up to a megabyte.
#pragma once

#include <cstddef>
#include <string>
#include <string_view>

#include "common/Utf.h"

namespace quib::console {

inline constexpr std::size_t kLongestExcerpt = 40;  // bytes, enough to tell which input it was

inline std::string excerpt(std::string_view text) {
    const std::string_view start = utf8Prefix(text, kLongestExcerpt);
    std::string out(start);
    if (start.size() < text.size()) out += "...";
    return out;
}

}  // namespace quib::console
