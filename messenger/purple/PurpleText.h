// Texts on their way between Quib and the client: plain text into the
// client's HTML, and a protocol name without its resource part.
#pragma once

#include <string>
#include <string_view>

namespace quib {

// The client takes HTML for every message it sends, so the characters HTML
// gives a meaning are escaped and arrive as typed. A line break and a form
// feed become a <br>: XMPP strips form feeds, and the menu replies use them
// to separate their words, which would otherwise run together.
std::u16string purpleHtmlFromPlain(std::u16string_view plain);

// The account name without the resource: "ann@example.org/laptop" gives
// "ann@example.org". A resource may itself hold "/", so the first one ends the name.
std::u16string bareAccountName(std::u16string_view name);

}  // namespace quib
