// Conversions between the core's UTF-16 texts and UTF-8 at the program's edges
// (terminal, JSON, D-Bus). Ill-formed input never fails: a lone surrogate or a
// broken UTF-8 sequence becomes U+FFFD, so any bytes from outside can be shown.
#pragma once

#include <string>
#include <string_view>

namespace quib {

inline bool isHighSurrogate(char16_t unit) { return unit >= 0xD800 && unit <= 0xDBFF; }
inline bool isLowSurrogate(char16_t unit) { return unit >= 0xDC00 && unit <= 0xDFFF; }

std::string toUtf8(std::u16string_view text);
std::u16string fromUtf8(std::string_view text);
// Widens printable ASCII (and the menus' form feeds) without looking at encodings.
std::u16string fromAscii(std::string_view text);

}  // namespace quib
