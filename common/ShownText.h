// A stranger's text as it is put before the user's eyes (the console's plain
// output, the reply log's lines): a character that would act on the screen
// rather than show (a control character, C0 or C1, that a terminal obeys; a
// bidirectional control that turns the text after it around; a line or
// paragraph separator that breaks the line) is shown as an escape, \xHH below
// U+0100 and \uHHHH above, so that "Ann" cannot be made to read as someone
// else's line. A tab shows as it is, as may the line breaks (\n, \r, \f) when
// the caller lays them out itself. Everything else is left as it came.
#pragma once

#include <string>
#include <string_view>

namespace quib {

enum class LineBreaks : bool { Escaped, Kept };

// Whether the character is one shown as an escape (the line breaks counted in).
bool shownEscaped(char16_t unit);
std::u16string shownText(std::u16string_view text, LineBreaks lineBreaks = LineBreaks::Escaped);

}  // namespace quib
