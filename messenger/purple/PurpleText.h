// Texts on their way between Quib and the client: plain text into the
// client's HTML, and the parts of a protocol's names.
#pragma once

#include <string>
#include <string_view>

namespace quib {

// The client takes HTML for every message it sends, so the characters HTML
// gives a meaning are escaped and arrive as typed. A line break and a form
// feed become a <br>: XMPP strips form feeds, and the menu replies use them
// to separate their words, which would otherwise run together.
std::u16string purpleHtmlFromPlain(std::u16string_view plain);

// The text without its empty lines (nothing but blanks), for a protocol that
// sends each line as a message of its own: there an empty line would go out
// as an empty message. The lines are separated by line breaks and form feeds,
// and the ones kept by single line breaks.
std::u16string withoutEmptyLines(std::u16string_view plain);

// The account name without the resource: "ann@example.org/laptop" gives
// "ann@example.org". A resource may itself hold "/", so the first one ends the name.
std::u16string bareAccountName(std::u16string_view name);
// What follows the first "/", the resource; empty where there is none.
std::u16string resourceOf(std::u16string_view name);

// ASCII letters in one case, as XMPP addresses and most protocols' names compare.
std::u16string foldedName(std::u16string_view name);
// An IRC nick as IRC servers compare nicks: letters of either case alike, and
// "[]\~" alike with "{}|^" (the casemapping of RFC 1459).
std::u16string foldedNick(std::u16string_view nick);

}  // namespace quib
