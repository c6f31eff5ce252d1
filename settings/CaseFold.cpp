#include "settings/CaseFold.h"

namespace quib {

namespace {

bool inRange(char16_t unit, char16_t first, char16_t last) { return unit >= first && unit <= last; }

// Latin Extended-A pairs its capitals and small letters side by side, the
// capital on the even code point from U+0100 to U+0137 and from U+014A to
// U+0177, on the odd one from U+0139 to U+0148 and from U+0179 to U+017E.
// The dotted capital I (U+0130) has no small letter of its own outside
// Turkish, so it stays.
char16_t latinExtendedA(char16_t unit) {
    if (unit == 0x0130) return unit;
    if (inRange(unit, 0x0100, 0x0137) || inRange(unit, 0x014A, 0x0177))
        return (unit % 2 == 0) ? static_cast<char16_t>(unit + 1) : unit;
    if (inRange(unit, 0x0139, 0x0148) || inRange(unit, 0x0179, 0x017E))
        return (unit % 2 == 1) ? static_cast<char16_t>(unit + 1) : unit;
    if (unit == 0x0178) return 0x00FF;  // Ÿ
    if (unit == 0x017F) return u's';    // long s
    return unit;
}

char16_t greek(char16_t unit) {
    if (unit == 0x0386) return 0x03AC;
    if (inRange(unit, 0x0388, 0x038A)) return static_cast<char16_t>(unit + 37);
    if (unit == 0x038C) return 0x03CC;
    if (inRange(unit, 0x038E, 0x038F)) return static_cast<char16_t>(unit + 63);
    if (inRange(unit, 0x0391, 0x03AB) && unit != 0x03A2) return static_cast<char16_t>(unit + 32);
    if (unit == 0x03C2) return 0x03C3;  // final sigma
    return unit;
}

char16_t cyrillic(char16_t unit) {
    if (inRange(unit, 0x0400, 0x040F)) return static_cast<char16_t>(unit + 80);
    if (inRange(unit, 0x0410, 0x042F)) return static_cast<char16_t>(unit + 32);
    // From U+0460 on, capitals and small letters alternate, the capital first.
    if ((inRange(unit, 0x0460, 0x0481) || inRange(unit, 0x048A, 0x04BF) || inRange(unit, 0x04D0, 0x04FF)) &&
        unit % 2 == 0)
        return static_cast<char16_t>(unit + 1);
    if (inRange(unit, 0x04C1, 0x04CE) && unit % 2 == 1) return static_cast<char16_t>(unit + 1);
    if (unit == 0x04C0) return 0x04CF;
    return unit;
}

}  // namespace

char16_t caseFolded(char16_t unit) {
    if (unit < 0x80) return inRange(unit, u'A', u'Z') ? static_cast<char16_t>(unit + 32) : unit;
    if (inRange(unit, 0x00C0, 0x00DE) && unit != 0x00D7) return static_cast<char16_t>(unit + 32);
    if (unit == 0x00B5) return 0x03BC;  // micro sign, folded as Greek mu
    if (inRange(unit, 0x0100, 0x017F)) return latinExtendedA(unit);
    if (inRange(unit, 0x0370, 0x03FF)) return greek(unit);
    if (inRange(unit, 0x0400, 0x04FF)) return cyrillic(unit);
    return unit;
}

std::u16string caseFolded(std::u16string_view text) {
    std::u16string folded(text);
    for (char16_t& unit : folded) unit = caseFolded(unit);
    return folded;
}

bool sameFolded(std::u16string_view a, std::u16string_view b) {
    if (a.size() != b.size()) return false;
    for (std::size_t i = 0; i < a.size(); ++i)
        if (a[i] != b[i] && caseFolded(a[i]) != caseFolded(b[i])) return false;
    return true;
}

}  // namespace quib
