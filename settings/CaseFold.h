// Names in the settings file match a contact without regard to case: "ANN",
// "Ann" and "ann" are one contact, as are "ANN@Example.ORG" and the address
// the messenger gives. Folding is the simple one-to-one case folding of the
// Latin, Greek and Cyrillic letters, which covers the names people write;
// other letters are compared as they stand.
#pragma once

#include <string>
#include <string_view>

namespace quib {

char16_t caseFolded(char16_t unit);
std::u16string caseFolded(std::u16string_view text);
// Whether the two are one text with capitals aside, without folding either into a copy.
bool sameFolded(std::u16string_view a, std::u16string_view b);

}  // namespace quib
