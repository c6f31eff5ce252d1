// How a paragraph of the conversation breaks into lines of a given width,
// measured a character at a time: one pass over the text, whatever its length
// and whether or not it has blanks, so that a long message costs its length
// and no more.
#pragma once

#include <QStringView>
#include <functional>
#include <vector>

namespace quib::local {

// The width of one character (a code point) as drawn.
using CharAdvance = std::function<qreal(char32_t)>;

// Where each line of the paragraph starts, the first at 0. A line breaks
// after blanks; a word wider than the whole line breaks where the line is
// full, between two code points but never before a combining mark; blanks at
// a line's end hang past its edge. Every line holds at least one character,
// so even a width too small for any makes progress; an empty paragraph is one
// empty line.
std::vector<int> lineStarts(QStringView text, qreal width, const CharAdvance& advance);

}  // namespace quib::local
