#include "messenger/purple/PurpleText.h"

namespace quib {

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

std::u16string bareAccountName(std::u16string_view name) {
    return std::u16string(name.substr(0, name.find(u'/')));
}

}  // namespace quib
