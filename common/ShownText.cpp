#include "common/ShownText.h"

namespace quib {

namespace {

bool lineBreak(char16_t unit) { return unit == u'\n' || unit == u'\r' || unit == u'\f'; }

void appendHex(std::u16string& out, unsigned value, int digits) {
    constexpr std::u16string_view kDigits = u"0123456789abcdef";
    for (int shift = (digits - 1) * 4; shift >= 0; shift -= 4) out.push_back(kDigits[(value >> shift) & 0xFU]);
}

}  // namespace

bool shownEscaped(char16_t unit) {
    if (unit == u'\t') return false;
    if (unit < 0x20 || (unit >= 0x7F && unit <= 0x9F)) return true;
    switch (unit) {
        case 0x061C:                                               // Arabic letter mark
        case 0x200E: case 0x200F:                                  // left-to-right and right-to-left marks
        case 0x202A: case 0x202B: case 0x202C: case 0x202D: case 0x202E:  // embeddings and overrides
        case 0x2066: case 0x2067: case 0x2068: case 0x2069:        // isolates
        case 0x2028: case 0x2029:                                  // line and paragraph separators
            return true;
        default: return false;
    }
}

std::u16string shownText(std::u16string_view text, LineBreaks lineBreaks) {
    std::u16string shown;
    shown.reserve(text.size());
    for (const char16_t unit : text) {
        if (!shownEscaped(unit) || (lineBreaks == LineBreaks::Kept && lineBreak(unit))) {
            shown.push_back(unit);
        } else if (unit < 0x100) {
            shown += u"\\x";
            appendHex(shown, unit, 2);
        } else {
            shown += u"\\u";
            appendHex(shown, unit, 4);
        }
    }
    return shown;
}

}  // namespace quib
