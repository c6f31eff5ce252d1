/*
 * Drops or replaces the UTF-16 units XML cannot carry before converting to UTF-8: "a", form feed,
 * bell, "b" becomes "a", line feed, "b".
 */
#include "messenger/xmpp/XmppText.h"

#include "common/Utf.h"

namespace quib::xmpp {

std::string xmlText(std::u16string_view text) {
    std::u16string kept;
    kept.reserve(text.size());
    for (const char16_t unit : text) {
        if (unit == u'\f') {
            kept.push_back(u'\n');
        } else if ((unit < 0x20 && unit != u'\t' && unit != u'\n' && unit != u'\r') || unit == 0xFFFE ||
                   unit == 0xFFFF) {
            continue;
        } else {
            // Surrogate halves pass singly here and are left to toUtf8().
            kept.push_back(unit);
        }
    }
    return toUtf8(kept);
}

}  // namespace quib::xmpp
