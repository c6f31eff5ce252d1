// Conversions between the core's UTF-16 texts and UTF-8 at the program's edges
// (terminal, JSON, D-Bus), and the one reading of UTF-8 bytes they all share.
// Ill-formed input never fails: a lone surrogate becomes U+FFFD, and so does
// each maximal ill-formed subpart of UTF-8 (the longest start of a sequence
// that could still have been well formed, or else one byte), so any bytes from
// outside can be shown and every reader replaces them alike.
#pragma once

#include <cstddef>
#include <string>
#include <string_view>

namespace quib {

inline constexpr char32_t kReplacementCharacter = 0xFFFD;
inline constexpr std::string_view kReplacementUtf8 = "\xEF\xBF\xBD";

inline bool isHighSurrogate(char16_t unit) { return unit >= 0xD800 && unit <= 0xDBFF; }
inline bool isLowSurrogate(char16_t unit) { return unit >= 0xDC00 && unit <= 0xDFFF; }
inline bool isSurrogate(char32_t c) { return c >= 0xD800 && c <= 0xDFFF; }

// What the bytes at the start of a non-empty text are: a well-formed sequence
// and its code point, or an ill-formed subpart to be shown as one U+FFFD.
struct Utf8Sequence {
    char32_t code = kReplacementCharacter;
    std::size_t length = 1;  // bytes taken, never 0
    bool wellFormed = false;
};
Utf8Sequence readUtf8(std::string_view text);

std::string toUtf8(std::u16string_view text);
void appendUtf8(std::string& out, std::u16string_view text);
void appendUtf8(std::string& out, char32_t c);
std::u16string fromUtf8(std::string_view text);
// Appends the text with every ill-formed subpart replaced.
void appendWellFormedUtf8(std::string& out, std::string_view text);
// The longest start of the text of at most so many bytes that ends between
// two sequences (a whole sequence is never cut in two).
std::string_view utf8Prefix(std::string_view text, std::size_t maxBytes);
// Widens printable ASCII (and the menus' form feeds) without looking at encodings.
std::u16string fromAscii(std::string_view text);

}  // namespace quib
