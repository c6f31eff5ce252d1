/*
 * Converts text between UTF-16 and UTF-8, replacing whatever is ill formed instead of reporting an
 * error. The loops that take UTF-8 step through it with readUtf8, which says how many bytes to
 * consume even when they are bad, so they make progress on any input and agree on where each piece
 * ends. In the other direction surrogate pairs are joined first and each code point is then
 * encoded alone. No state is kept between calls.
 */
#include "common/Utf.h"

#include <cstdint>

namespace quib {

namespace {

// Code points past U+FFFF become a surrogate pair: U+1F600 less 0x10000 is 0xF600, whose upper
// bits give D83D and lower ten DE00.
void appendUtf16(std::u16string& out, char32_t c) {
    if (c < 0x10000) {
        out.push_back(static_cast<char16_t>(c));
    } else {
        c -= 0x10000;
        out.push_back(static_cast<char16_t>(0xD800 + (c >> 10)));
        out.push_back(static_cast<char16_t>(0xDC00 + (c & 0x3FF)));
    }
}

}  // namespace

// The text must not be empty, as the first byte is read unchecked. On failure the length covers
// only the bytes accepted so far, so the offending byte is read again as a possible lead: E2 82 41
// gives length 2, and the 41 survives as a letter.
Utf8Sequence readUtf8(std::string_view text) {
    const auto lead = static_cast<std::uint8_t>(text[0]);
    if (lead < 0x80) return {lead, 1, true};
    // The second byte's range depends on the lead: it rules out overlong forms
    // (E0, F0), surrogates (ED) and code points above U+10FFFF (F4).
    std::size_t length = 0;
    char32_t code = 0;
    std::uint8_t low = 0x80;
    std::uint8_t high = 0xBF;
    if (lead >= 0xC2 && lead <= 0xDF) {
        length = 2, code = lead & 0x1FU;
    } else if (lead >= 0xE0 && lead <= 0xEF) {
        length = 3, code = lead & 0x0FU;
        if (lead == 0xE0) low = 0xA0;
        if (lead == 0xED) high = 0x9F;
    } else if (lead >= 0xF0 && lead <= 0xF4) {
        length = 4, code = lead & 0x07U;
        if (lead == 0xF0) low = 0x90;
        if (lead == 0xF4) high = 0x8F;
    } else {
        return {};  // a continuation byte, C0, C1 or F5..FF: never part of a sequence
    }
    for (std::size_t k = 1; k < length; ++k) {
        if (k >= text.size()) return {kReplacementCharacter, k, false};
        const auto next = static_cast<std::uint8_t>(text[k]);
        if (next < low || next > high) return {kReplacementCharacter, k, false};
        code = (code << 6) | (next & 0x3FU);
        // Only the second byte has a narrowed range; later ones may be anything from 80 to BF.
        low = 0x80;
        high = 0xBF;
    }
    return {code, length, true};
}

// Does not check for surrogates or values above U+10FFFF; callers must pass a valid code point.
void appendUtf8(std::string& out, char32_t c) {
    if (c < 0x80) {
        out.push_back(static_cast<char>(c));
    } else if (c < 0x800) {
        out.push_back(static_cast<char>(0xC0 | (c >> 6)));
        out.push_back(static_cast<char>(0x80 | (c & 0x3F)));
    } else if (c < 0x10000) {
        out.push_back(static_cast<char>(0xE0 | (c >> 12)));
        out.push_back(static_cast<char>(0x80 | ((c >> 6) & 0x3F)));
        out.push_back(static_cast<char>(0x80 | (c & 0x3F)));
    } else {
        out.push_back(static_cast<char>(0xF0 | (c >> 18)));
        out.push_back(static_cast<char>(0x80 | ((c >> 12) & 0x3F)));
        out.push_back(static_cast<char>(0x80 | ((c >> 6) & 0x3F)));
        out.push_back(static_cast<char>(0x80 | (c & 0x3F)));
    }
}

void appendUtf8(std::string& out, std::u16string_view text) {
    for (std::size_t i = 0; i < text.size(); ++i) {
        const char16_t u = text[i];
        if (isHighSurrogate(u) && i + 1 < text.size() && isLowSurrogate(text[i + 1])) {
            // Undoes the split into a pair: D83D DE00 gives 0xF400 + 0x200 + 0x10000, which is
            // U+1F600.
            appendUtf8(out, 0x10000 + ((char32_t(u) - 0xD800) << 10) + (char32_t(text[i + 1]) - 0xDC00));
            // The low half is already used; without this step it would be read again as a lone
            // surrogate.
            ++i;
        } else if (isSurrogate(u)) {
            appendUtf8(out, kReplacementCharacter);
        } else {
            appendUtf8(out, char32_t(u));
        }
    }
}

std::string toUtf8(std::u16string_view text) {
    std::string out;
    out.reserve(text.size());
    appendUtf8(out, text);
    return out;
}

std::u16string fromUtf8(std::string_view text) {
    std::u16string out;
    // Enough for any input, since no sequence yields more UTF-16 units than it has bytes.
    out.reserve(text.size());
    while (!text.empty()) {
        // ASCII, by far the most of any text, is widened a run at a time.
        std::size_t ascii = 0;
        while (ascii < text.size() && static_cast<unsigned char>(text[ascii]) < 0x80) ++ascii;
        const std::size_t at = out.size();
        out.resize(at + ascii);
        for (std::size_t k = 0; k < ascii; ++k) out[at + k] = static_cast<char16_t>(text[k]);
        text.remove_prefix(ascii);
        if (text.empty()) break;
        const Utf8Sequence sequence = readUtf8(text);
        appendUtf16(out, sequence.code);
        text.remove_prefix(sequence.length);
    }
    return out;
}

void appendWellFormedUtf8(std::string& out, std::string_view text) {
    while (!text.empty()) {
        // ASCII, by far the most of any text, is taken a run at a time.
        std::size_t ascii = 0;
        while (ascii < text.size() && static_cast<unsigned char>(text[ascii]) < 0x80) ++ascii;
        out.append(text.substr(0, ascii));
        text.remove_prefix(ascii);
        if (text.empty()) return;
        const Utf8Sequence sequence = readUtf8(text);
        if (sequence.wellFormed)
            out.append(text.substr(0, sequence.length));
        else
            out += kReplacementUtf8;
        // Good or bad, the bytes read are skipped, which is what ends the loop.
        text.remove_prefix(sequence.length);
    }
}

// Ill-formed subparts count at their original length, as nothing is replaced here. With a limit of
// 2, the bytes 61 C3 A9 give just 61, because the two-byte sequence would end at 3.
std::string_view utf8Prefix(std::string_view text, std::size_t maxBytes) {
    if (text.size() <= maxBytes) return text;
    std::size_t end = 0;
    while (end < text.size()) {
        const std::size_t length = readUtf8(text.substr(end)).length;
        if (end + length > maxBytes) break;
        end += length;
    }
    return text.substr(0, end);
}

// Each byte becomes one unit, so UTF-8 beyond ASCII would come out wrong; use fromUtf8 for that.
std::u16string fromAscii(std::string_view text) {
    return std::u16string(text.begin(), text.end());
}

}  // namespace quib
