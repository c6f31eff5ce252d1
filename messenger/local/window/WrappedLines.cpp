/*
 * Fills each line as far as it goes, in one pass that carries two widths: the current line's, and
 * the part of it since the latest blank. When a word moves down whole, the second becomes the new
 * line's width, so nothing is measured twice.
 */
#include "messenger/local/window/WrappedLines.h"

#include <QChar>

namespace quib::local {

namespace {

bool isBlank(char32_t c) { return c == U' ' || c == U'\t'; }

}  // namespace

std::vector<int> lineStarts(QStringView text, qreal width, const CharAdvance& advance) {
    std::vector<int> starts{0};
    const int length = static_cast<int>(text.size());
    int lineStart = 0;
    qreal used = 0;        // the line's width so far, hanging blanks included
    int breakAt = -1;      // where the next line may start: after the latest blanks
    qreal sinceBreak = 0;  // the width from there on
    for (int i = 0; i < length;) {
        char32_t c = text[i].unicode();
        int units = 1;
        if (QChar::isHighSurrogate(c) && i + 1 < length && QChar::isLowSurrogate(text[i + 1].unicode())) {
            c = QChar::surrogateToUcs4(text[i], text[i + 1]);
            units = 2;
        }
        const qreal w = advance(c);
        if (isBlank(c)) {
            // Blanks are added without testing the width, so only a later non-blank character can
            // start a new line.
            used += w;
            i += units;
            breakAt = i;
            sinceBreak = 0;
            continue;
        }
        const bool mark = QChar::isMark(c);
        if (used + w > width && i > lineStart && !mark) {
            // With each advance 1 and width 5, "ab cdef" overflows at 'e': breakAt is 3 and
            // sinceBreak 2, so the new line starts at 3 with "cd" already counted.
            if (breakAt > lineStart && breakAt <= i) {
                lineStart = breakAt;
                used = sinceBreak;
            } else {
                lineStart = i;
                used = 0;
            }
            starts.push_back(lineStart);
            breakAt = -1;
            sinceBreak = used;
        }
        used += w;
        sinceBreak += w;
        i += units;
    }
    return starts;
}

}  // namespace quib::local
