#include "messenger/CodePage.h"

#include <array>
#include <cstdint>

#include "common/Utf.h"

namespace quib {

namespace {

// Outside this row a byte is the character of the same number (ASCII below it,
// Latin-1 above it, up to kLatin1Last).
constexpr std::uint8_t kHighRowFirst = 0x80;
constexpr std::uint8_t kHighRowLast = 0x9F;
constexpr char16_t kLatin1Last = 0xFF;

// What a character the code page lacks becomes.
constexpr char kUnmappable = '?';

// The row's characters; the five bytes the code page leaves undefined map to
// the C1 control of the same number, both ways, as the window system does.
constexpr std::array<char16_t, kHighRowLast - kHighRowFirst + 1> kHighRow = {
    0x20AC, 0x0081, 0x201A, 0x0192, 0x201E, 0x2026, 0x2020, 0x2021, 0x02C6, 0x2030, 0x0160,
    0x2039, 0x0152, 0x008D, 0x017D, 0x008F, 0x0090, 0x2018, 0x2019, 0x201C, 0x201D, 0x2022,
    0x2013, 0x2014, 0x02DC, 0x2122, 0x0161, 0x203A, 0x0153, 0x009D, 0x017E, 0x0178,
};

char toByte(char16_t u) {
    if (u < kHighRowFirst || (u > kHighRowLast && u <= kLatin1Last)) return static_cast<char>(u);
    for (std::size_t i = 0; i < kHighRow.size(); ++i)
        if (kHighRow[i] == u) return static_cast<char>(kHighRowFirst + i);
    return kUnmappable;
}

}  // namespace

std::string toAnsi(std::u16string_view text) {
    std::string out;
    out.reserve(text.size());
    for (std::size_t i = 0; i < text.size(); ++i) {
        // A character outside the basic plane is one character, so it becomes one "?".
        if (isHighSurrogate(text[i]) && i + 1 < text.size() && isLowSurrogate(text[i + 1])) {
            out.push_back(kUnmappable);
            ++i;
            continue;
        }
        out.push_back(toByte(text[i]));
    }
    return out;
}

std::u16string fromAnsi(std::string_view text) {
    std::u16string out;
    out.reserve(text.size());
    for (const char c : text) {
        const auto b = static_cast<std::uint8_t>(c);
        out.push_back(b >= kHighRowFirst && b <= kHighRowLast ? kHighRow[b - kHighRowFirst] : char16_t{b});
    }
    return out;
}

}  // namespace quib
