/*
 * Turns plain text into the form the client sends, and cuts and folds protocol names so that they
 * can be compared. The functions keep no state and look only for ASCII characters, so surrogate
 * pairs and other letters pass through unchanged. Two names compare properly only when both have
 * been folded.
 */
#include "messenger/purple/PurpleText.h"

namespace quib {

namespace {

bool isLineBreak(char16_t c) { return c == u'\n' || c == u'\f'; }

// A carriage return is a blank, not a break: in "a\r\n\r\nb" the second line counts as empty,
// while the first keeps its \r.
bool isBlank(char16_t c) { return c == u' ' || c == u'\t' || c == u'\r' || c == u'\v'; }

}  // namespace

std::u16string purpleHtmlFromPlain(std::u16string_view plain) {
    std::u16string html;
    html.reserve(plain.size());
    for (const char16_t c : plain) {
        switch (c) {
            case u'&': html += u"&amp;"; break;
            case u'<': html += u"&lt;"; break;
            case u'>': html += u"&gt;"; break;
            case u'"': html += u"&quot;"; break;
            case u'\n':
            case u'\f': html += u"<br>"; break;
            default: html.push_back(c); break;
        }
    }
    return html;
}

std::u16string withoutEmptyLines(std::u16string_view plain) {
    std::u16string kept;
    kept.reserve(plain.size());
    std::size_t start = 0;
    while (start <= plain.size()) {
        std::size_t end = start;
        while (end < plain.size() && !isLineBreak(plain[end])) ++end;
        const std::u16string_view line = plain.substr(start, end - start);
        bool empty = true;
        for (const char16_t c : line) empty = empty && isBlank(c);
        if (!empty) {
            // The break goes in front of each kept line but the first, so "a\n \n\fb" gives
            // "a\nb", with none left over at either end.
            if (!kept.empty()) kept.push_back(u'\n');
            kept.append(line);
        }
        start = end + 1;
    }
    return kept;
}

std::u16string bareAccountName(std::u16string_view name) {
    // Without a "/" find() gives npos, and substr() then takes the whole name.
    return std::u16string(name.substr(0, name.find(u'/')));
}

std::u16string resourceOf(std::u16string_view name) {
    const auto slash = name.find(u'/');
    return slash == std::u16string_view::npos ? std::u16string() : std::u16string(name.substr(slash + 1));
}

std::u16string foldedName(std::u16string_view name) {
    std::u16string folded(name);
    for (char16_t& c : folded)
        if (c >= u'A' && c <= u'Z') c = static_cast<char16_t>(c - u'A' + u'a');
    return folded;
}

std::u16string foldedNick(std::u16string_view nick) {
    // Letters first, then the four special characters: "Nick[A]~" becomes "nick{a}^".
    std::u16string folded = foldedName(nick);
    for (char16_t& c : folded) {
        switch (c) {
            case u'[': c = u'{'; break;
            case u']': c = u'}'; break;
            case u'\\': c = u'|'; break;
            case u'~': c = u'^'; break;
            default: break;
        }
    }
    return folded;
}

}  // namespace quib
