/*
 * Works on reply text in single passes from left to right; the settings reader resolves the
 * escapes first and looks for stray braces in the result.
 */
#include "settings/ReplyText.h"

namespace quib {

std::u16string unescaped(std::u16string_view text) {
    std::u16string out;
    out.reserve(text.size());
    for (std::size_t at = 0; at < text.size(); ++at) {
        const char16_t next = at + 1 < text.size() ? text[at + 1] : u'\0';
        // Both characters of a pair are taken together, so two backslashes and an "n" give a
        // backslash and an "n", not a line break.
        if (text[at] == u'\\' && (next == u'n' || next == u'\\')) {
            out.push_back(next == u'n' ? u'\n' : u'\\');
            ++at;
        } else {
            out.push_back(text[at]);
        }
    }
    return out;
}

std::optional<std::size_t> strayBrace(std::u16string_view text) {
    for (auto at = text.find(u'{'); at != std::u16string_view::npos; at = text.find(u'{', at + 1))
        if (text.substr(at, kNamePlaceholder.size()) != kNamePlaceholder) return at;
    return std::nullopt;
}

bool namesContact(std::u16string_view text) { return text.find(kNamePlaceholder) != std::u16string_view::npos; }

std::u16string withName(std::u16string_view text, std::u16string_view name) {
    std::u16string out;
    std::size_t from = 0;
    // The search goes on in the input behind the placeholder, so a name that itself holds "{name}"
    // is not expanded again.
    for (auto at = text.find(kNamePlaceholder); at != std::u16string_view::npos;
         at = text.find(kNamePlaceholder, from)) {
        out += text.substr(from, at - from);
        out += name;
        from = at + kNamePlaceholder.size();
    }
    out += text.substr(from);
    return out;
}

}  // namespace quib
