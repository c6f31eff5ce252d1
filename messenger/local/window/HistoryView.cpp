/*
 * Keeps the history as a queue of paragraphs already broken into lines, and draws and scrolls them
 * by whole lines. Each paragraph stores its first line and first character as running totals that
 * dropping old paragraphs never changes, and subtracting droppedLines_ or droppedChars_ turns them
 * into the positions that the scroll bar, the selection methods and callers use. The scroll bar's
 * value is itself the index of the top line, so there is no separate scroll state. New text is
 * measured, broken, added, trimmed and then scrolled into place in append, while a change of width
 * or font breaks everything again in rebreakAll. Both read the view's position before they change
 * the paragraphs, since the old line numbers mean nothing afterwards.
 */
#include "messenger/local/window/HistoryView.h"

#include <QAccessible>
#include <QClipboard>
#include <QGuiApplication>
#include <QMouseEvent>
#include <QEvent>
#include <QFontMetricsF>
#include <QKeyEvent>
#include <QPaintEvent>
#include <QPainter>
#include <QScrollBar>
#include <algorithm>
#include <climits>
#include <cmath>

#include "messenger/local/window/WrappedLines.h"
#include "widgets/SunkenScrollArea.h"

namespace quib::local {

namespace {

// The room left and right of the text, as a text box leaves it.
constexpr int kMargin = 4;

// Turns a running total into a view position. A negative difference, such as a selection end that
// lay in text since dropped, becomes 0, the start of what is left.
int clampToInt(long long value) { return static_cast<int>(std::clamp<long long>(value, 0, INT_MAX)); }

}  // namespace

HistoryView::HistoryView(QWidget* parent) : QAbstractScrollArea(parent) {
    // A read-only text box. The bar is always there, so that a bar coming or
    // going never narrows the text and breaks every paragraph anew.
    widgets::setUpSunkenScrollArea(*this, Qt::ScrollBarAlwaysOn);
    // At least 1, because the height of the view and the y of points are divided by it.
    lineHeight_ = std::max(1, fontMetrics().lineSpacing());
}

// Widths are kept in two caches, a flat table for the first 256 code points and a hash for the
// rest. Both belong to the current font, so changeEvent empties them when it changes.
qreal HistoryView::advance(char32_t c) const {
    if (c < 256) {
        // Each measured when first met: a conversation uses a few dozen of them.
        if (latinAdvances_.empty()) latinAdvances_.assign(256, -1);
        // A reference into the table, so that the assignment below also stores the width. The -1
        // it was filled with marks a width not measured yet.
        qreal& known = latinAdvances_[c];
        if (known < 0) {
            const QFontMetricsF metrics(font());
            const QChar ch(static_cast<char16_t>(c));
            // A printable character is its glyph's advance, which the glyph
            // alone gives; the controls and the soft hyphen are shaped, as in
            // a line of text (a tab, for one, is wider than its glyph).
            const bool printable = (c >= 0x20 && c < 0x7f) || (c >= 0xa0 && c != 0xad);
            known = printable ? metrics.horizontalAdvance(ch) : metrics.horizontalAdvance(QString(ch));
        }
        return known;
    }
    const auto found = advances_.constFind(c);
    if (found != advances_.constEnd()) return *found;
    // fromUcs4 makes a surrogate pair of a code point above U+FFFF, so that it is measured as one
    // character.
    const qreal width = QFontMetricsF(font()).horizontalAdvance(QString::fromUcs4(&c, 1));
    advances_.insert(c, width);
    return width;
}

// At least 1 even when the viewport is narrower than its two margins, as it can be before it is
// laid out.
qreal HistoryView::breakWidth() const { return std::max(1, viewport()->width() - 2 * kMargin); }

int HistoryView::textLeft() const { return kMargin; }

void HistoryView::breakParagraph(Paragraph& paragraph) const {
    paragraph.starts = lineStarts(paragraph.text, breakWidth(), [this](char32_t c) { return advance(c); });
}

void HistoryView::rebreakAll() {
    // The first line in view stays the first in view.
    const int top = topLine();
    // Read before the breaks change, as is the top line: both compare the bar's value with the old
    // line count.
    const bool atEnd = showsEnd();
    const int topParagraph = paragraphOfLine(top);
    int topChar = 0;
    if (topParagraph >= 0) {
        const Paragraph& p = paragraphs_[static_cast<std::size_t>(topParagraph)];
        topChar = p.starts[static_cast<std::size_t>(top - clampToInt(p.firstLine - droppedLines_))];
    }
    long long line = droppedLines_;
    for (Paragraph& p : paragraphs_) {
        breakParagraph(p);
        p.firstLine = line;
        line += static_cast<long long>(p.starts.size());
    }
    // Lets viewportEvent tell a change of width, which needs new breaks, from a change of height
    // alone.
    brokenAt_ = viewport()->width();
    // The range must be set before the value below, because the bar clamps a value to the range it
    // has at that moment.
    updateScrollRange(atEnd);
    if (!atEnd && topParagraph >= 0)
        verticalScrollBar()->setValue(
            clampToInt(paragraphs_[static_cast<std::size_t>(topParagraph)].firstLine - droppedLines_) +
            lineOf(topParagraph, topChar));
}

void HistoryView::append(const QString& text) {
    // Whether to follow the end is decided before anything is added; afterwards the old last line
    // may no longer be the last. An empty history counts as showing its end, so the first text is
    // followed.
    const bool follow = showsEnd();
    // This and the next value are running totals from before the change, so showMoved can still
    // compare them with the new state after paragraphs have been dropped.
    const long long shownFrom = droppedLines_ + topLine();
    const long long existed = droppedLines_ + lineCount();
    // Empty pieces are kept: an empty text adds one empty paragraph, and a '\n' at the end of the
    // text adds one after it.
    const QStringList lines = text.split(QLatin1Char('\n'));
    // What a screen reader is told: the text as it joins the end (after a
    // line break if there was text before), and the oldest text it pushed out.
    const bool told = QAccessible::isActive();
    const QString inserted = (paragraphs_.empty() ? QString() : QStringLiteral("\n")) + text;
    QString removed;
    for (const QString& line : lines) {
        Paragraph p;
        p.text = line;
        if (!paragraphs_.empty()) {
            const Paragraph& last = paragraphs_.back();
            p.firstLine = last.firstLine + static_cast<long long>(last.starts.size());
            p.firstChar = last.firstChar + last.text.size() + 1;
        } else {
            p.firstLine = droppedLines_;
            p.firstChar = droppedChars_;
        }
        breakParagraph(p);
        paragraphs_.push_back(std::move(p));
    }
    int dropped = 0;
    // The limit is applied only here, so a lowered maximum takes effect at the next append. Since
    // it is above 0 in this loop, at least one paragraph stays.
    while (maximum_ > 0 && paragraphs_.size() > static_cast<std::size_t>(maximum_)) {
        const Paragraph& first = paragraphs_.front();
        if (told) removed += first.text + QLatin1Char('\n');
        droppedLines_ += static_cast<long long>(first.starts.size());
        dropped += static_cast<int>(first.starts.size());
        droppedChars_ += first.text.size() + 1;
        paragraphs_.pop_front();
    }
    // Lines dropped above keep what is in view where it was. The bar's moves
    // here move nothing on the screen: what is in view moves once, below.
    appending_ = true;
    // The bar still holds the old top line here: with 10 at the top and 3 lines dropped, 7 is the
    // same text. This goes before the new range, which might otherwise clamp the old value first
    // and have the dropped lines taken off a second time.
    if (dropped > 0 && !follow) verticalScrollBar()->setValue(std::max(0, topLine() - dropped));
    updateScrollRange(follow);
    appending_ = false;
    showMoved(shownFrom, existed);
    // Sent once the paragraphs and the bar are in their final state, so a slot can read both. With
    // a maximum of 500 and 3 new lines it reports 497 and 3; a text of more lines than the maximum
    // reports 0 and all that is left.
    emit appended(std::max(0, paragraphCount() - static_cast<int>(lines.size())),
                  std::min(paragraphCount(), static_cast<int>(lines.size())));
    if (told) {
        if (!removed.isEmpty()) {
            QAccessibleTextRemoveEvent gone(this, 0, removed);
            QAccessible::updateAccessibility(&gone);
        }
        // The place is worked out from the end, after the drop: "cd" appended to "ab" inserts
        // three characters into a text that is now five long, so at 2. It is 0 when the new text
        // itself was cut at the top.
        QAccessibleTextInsertEvent came(this, std::max(0, characterCount() - static_cast<int>(inserted.size())),
                                        inserted);
        QAccessible::updateAccessibility(&came);
    }
}

QString HistoryView::paragraph(int index) const {
    if (index < 0 || index >= paragraphCount()) return {};
    return paragraphs_[static_cast<std::size_t>(index)].text;
}

QString HistoryView::toPlainText() const {
    QString all;
    all.reserve(characterCount());
    for (std::size_t i = 0; i < paragraphs_.size(); ++i) {
        if (i > 0) all += QLatin1Char('\n');
        all += paragraphs_[i].text;
    }
    return all;
}

// Walks the paragraphs from the one holding start and takes from each the part inside the range,
// with the line break after it if that lies inside too. In "ab\ncd", 1 to 4 takes "b", the break
// at 2, and "c".
QString HistoryView::textBetween(int start, int end) const {
    QString part;
    for (int index = std::max(0, paragraphOfChar(start)); index < paragraphCount(); ++index) {
        const Paragraph& p = paragraphs_[static_cast<std::size_t>(index)];
        const int from = clampToInt(p.firstChar - droppedChars_);
        if (from >= end) break;
        const int to = from + static_cast<int>(p.text.size());
        if (to > start) part += p.text.mid(std::max(start, from) - from, std::min(end, to) - std::max(start, from));
        if (to >= start && to < end && index + 1 < paragraphCount()) part += QLatin1Char('\n');
    }
    return part;
}

int HistoryView::characterCount() const {
    if (paragraphs_.empty()) return 0;
    const Paragraph& last = paragraphs_.back();
    return clampToInt(last.firstChar + last.text.size() - droppedChars_);
}

int HistoryView::lineCount() const {
    if (paragraphs_.empty()) return 0;
    const Paragraph& last = paragraphs_.back();
    return clampToInt(last.firstLine + static_cast<long long>(last.starts.size()) - droppedLines_);
}

int HistoryView::topLine() const { return verticalScrollBar()->value(); }

// Counts only lines that fit whole; a strip of a further line at the bottom does not count as in
// view.
int HistoryView::linesInView() const { return std::max(1, viewport()->height() / lineHeight_); }

bool HistoryView::showsEnd() const { return topLine() + linesInView() >= lineCount(); }

// The bar counts lines, and its maximum is the top line at which the last line is just in view: 30
// lines with 10 in view give 0 to 20.
void HistoryView::updateScrollRange(bool follow) {
    QScrollBar* bar = verticalScrollBar();
    bar->setSingleStep(1);
    bar->setPageStep(linesInView());
    bar->setRange(0, std::max(0, lineCount() - linesInView()));
    if (follow) bar->setValue(bar->maximum());
}

int HistoryView::paragraphOfLine(int line) const {
    if (paragraphs_.empty() || line < 0 || line >= lineCount()) return -1;
    const long long absolute = droppedLines_ + line;
    const auto after = std::upper_bound(paragraphs_.begin(), paragraphs_.end(), absolute,
                                        [](long long l, const Paragraph& p) { return l < p.firstLine; });
    return static_cast<int>(after - paragraphs_.begin()) - 1;
}

// A line break belongs to the paragraph before it: in "ab\ncd", offset 2 gives the first
// paragraph. The position after the last character belongs to none and gives -1.
int HistoryView::paragraphOfChar(int offset) const {
    if (paragraphs_.empty() || offset < 0 || offset >= characterCount()) return -1;
    const long long absolute = droppedChars_ + offset;
    const auto after = std::upper_bound(paragraphs_.begin(), paragraphs_.end(), absolute,
                                        [](long long c, const Paragraph& p) { return c < p.firstChar; });
    return static_cast<int>(after - paragraphs_.begin()) - 1;
}

int HistoryView::lineOf(int paragraph, int offsetInParagraph) const {
    const std::vector<int>& starts = paragraphs_[static_cast<std::size_t>(paragraph)].starts;
    return static_cast<int>(std::upper_bound(starts.begin(), starts.end(), offsetInParagraph) - starts.begin()) - 1;
}

// The line must exist, as the paragraph index is used without a check: offsetAt tests it first and
// offsetNear clamps it.
int HistoryView::offsetOnLine(int line, int x) const {
    const Paragraph& p = paragraphs_[static_cast<std::size_t>(paragraphOfLine(line))];
    const std::size_t inParagraph = static_cast<std::size_t>(line - clampToInt(p.firstLine - droppedLines_));
    const int start = p.starts[inParagraph];
    const int end = inParagraph + 1 < p.starts.size() ? p.starts[inParagraph + 1] : static_cast<int>(p.text.size());
    // The edge between two characters nearest to x: past the middle of one is after it.
    qreal left = textLeft();
    // With characters 8 wide from a left edge of 4, x = 9 is past the first one's middle at 8 but
    // before the second's at 16, so the position is 1.
    int at = start;
    while (at < end) {
        const qreal w = advance(p.text[at].unicode());
        if (left + w / 2 > x) break;
        left += w;
        ++at;
    }
    return clampToInt(p.firstChar - droppedChars_) + at;
}

int HistoryView::offsetAt(QPoint point) const {
    if (!viewport()->rect().contains(point)) return -1;
    const int line = topLine() + point.y() / lineHeight_;
    if (paragraphOfLine(line) < 0) return -1;
    return offsetOnLine(line, point.x());
}

qreal HistoryView::xOf(const Paragraph& paragraph, int start, int offsetInParagraph) const {
    return textLeft() + QFontMetricsF(font()).horizontalAdvance(paragraph.text.mid(start, offsetInParagraph - start));
}

// Unlike offsetAt it always gives a position, which dragging outside the view needs. A point above
// the view means the line just over the top one, and a point below the text means its last line.
int HistoryView::offsetNear(QPoint point) const {
    if (paragraphs_.empty()) return 0;
    if (point.y() < 0 && topLine() == 0) return 0;
    const int line = std::clamp(topLine() + (point.y() < 0 ? -1 : point.y() / lineHeight_), 0, lineCount() - 1);
    return offsetOnLine(line, point.x());
}

// The ends are kept as running totals, so appending never shifts the selection. When 10 characters
// are dropped, a selection from 5 to 20 becomes 0 to 10.
int HistoryView::selectionStart() const {
    return std::clamp(clampToInt(std::min(anchor_, cursor_) - droppedChars_), 0, characterCount());
}

int HistoryView::selectionEnd() const {
    return std::clamp(clampToInt(std::max(anchor_, cursor_) - droppedChars_), 0, characterCount());
}

// The start may lie after the end: the anchor keeps the first value, and the selection's ends are
// sorted when they are read.
void HistoryView::select(int start, int end) {
    anchor_ = droppedChars_ + std::clamp(start, 0, characterCount());
    cursor_ = droppedChars_ + std::clamp(end, 0, characterCount());
    viewport()->update();
}

QString HistoryView::selectedText() const { return textBetween(selectionStart(), selectionEnd()); }

void HistoryView::mousePressEvent(QMouseEvent* event) {
    if (event->button() != Qt::LeftButton) {
        QAbstractScrollArea::mousePressEvent(event);
        return;
    }
    const int at = offsetNear(event->position().toPoint());
    select(at, at);
    event->accept();
}

void HistoryView::mouseMoveEvent(QMouseEvent* event) {
    if (!(event->buttons() & Qt::LeftButton)) {
        QAbstractScrollArea::mouseMoveEvent(event);
        return;
    }
    const QPoint at = event->position().toPoint();
    // Only the moving end changes; the anchor stays where the button was pressed. It is worked out
    // before the bar moves, so dragging above the view selects the line that the step then brings
    // in.
    cursor_ = droppedChars_ + offsetNear(at);
    // Dragged past an edge: the text follows.
    if (at.y() < 0) verticalScrollBar()->triggerAction(QAbstractSlider::SliderSingleStepSub);
    if (at.y() >= viewport()->height()) verticalScrollBar()->triggerAction(QAbstractSlider::SliderSingleStepAdd);
    viewport()->update();
    event->accept();
}

void HistoryView::mouseReleaseEvent(QMouseEvent* event) {
    if (event->button() != Qt::LeftButton) {
        QAbstractScrollArea::mouseReleaseEvent(event);
        return;
    }
    event->accept();
}

QRect HistoryView::characterRect(int offset) const {
    const int index = paragraphOfChar(offset);
    if (index < 0) return {};
    const Paragraph& p = paragraphs_[static_cast<std::size_t>(index)];
    const int inParagraph = offset - clampToInt(p.firstChar - droppedChars_);
    if (inParagraph >= p.text.size()) return {};  // the line break between two paragraphs
    const int line = lineOf(index, inParagraph);
    const int start = p.starts[static_cast<std::size_t>(line)];
    const QFontMetricsF metrics(font());
    const qreal x = textLeft() + metrics.horizontalAdvance(p.text.mid(start, inParagraph - start));
    // Negative for a line above the view, since characters out of view get a rectangle too.
    const int y = (clampToInt(p.firstLine - droppedLines_) + line - topLine()) * lineHeight_;
    // At least 1, so that a character without a width of its own still has a rectangle that is not
    // empty.
    const qreal w = std::max<qreal>(1, advance(p.text[inParagraph].unicode()));
    return QRect(static_cast<int>(x), y, static_cast<int>(std::ceil(w)), lineHeight_);
}

void HistoryView::scrollToOffset(int offset) {
    // The position after the last character is in no paragraph, so the character before it is
    // looked up instead. An empty history gives -1 and nothing scrolls.
    const int index = paragraphOfChar(std::min(offset, characterCount() - 1));
    if (index < 0) return;
    const Paragraph& p = paragraphs_[static_cast<std::size_t>(index)];
    const int line = clampToInt(p.firstLine - droppedLines_) +
                     lineOf(index, std::max(0, offset - clampToInt(p.firstChar - droppedChars_)));
    QScrollBar* bar = verticalScrollBar();
    if (line < bar->value()) {
        bar->setValue(line);
    } else if (line >= bar->value() + linesInView()) {
        bar->setValue(line - linesInView() + 1);
    }
}

void HistoryView::paintEvent(QPaintEvent* event) {
    QPainter painter(viewport());
    painter.setPen(palette().color(isEnabled() ? QPalette::Active : QPalette::Disabled, QPalette::Text));
    const QRect dirty = event->rect();
    // Only the lines that the exposed rectangle touches are drawn, so painting costs the same
    // however long the history is, apart from the search for the first paragraph.
    const int first = topLine() + std::max(0, dirty.top()) / lineHeight_;
    const int last = std::min(lineCount() - 1, topLine() + std::max(0, dirty.bottom()) / lineHeight_);
    int index = paragraphOfLine(first);
    if (index < 0) return;
    const int ascent = fontMetrics().ascent();
    const int leading = (lineHeight_ - fontMetrics().height()) / 2;
    const int selectedFrom = selectionStart();
    const int selectedTo = selectionEnd();
    const QPalette::ColorGroup group = !isEnabled() ? QPalette::Disabled
                                       : hasFocus() ? QPalette::Active
                                                    : QPalette::Inactive;
    int line = first;
    while (line <= last && index < paragraphCount()) {
        const Paragraph& p = paragraphs_[static_cast<std::size_t>(index)];
        const int paragraphTop = clampToInt(p.firstLine - droppedLines_);
        const int paragraphChar = clampToInt(p.firstChar - droppedChars_);
        // Starts inside the first paragraph if its upper lines are out of view. For each later
        // paragraph line equals paragraphTop, so i starts at 0.
        for (std::size_t i = static_cast<std::size_t>(line - paragraphTop); i < p.starts.size() && line <= last;
             ++i, ++line) {
            const int start = p.starts[i];
            const int end = i + 1 < p.starts.size() ? p.starts[i + 1] : static_cast<int>(p.text.size());
            const int top = (line - topLine()) * lineHeight_;
            const QString shown = p.text.mid(start, end - start);
            painter.drawText(QPoint(textLeft(), top + leading + ascent), shown);
            // The selected part of the line, drawn again over its highlight.
            const int from = std::max(selectedFrom - paragraphChar, start);
            const int to = std::min(selectedTo - paragraphChar, end);
            if (from < to) {
                const QRectF band(QPointF(xOf(p, start, from), top), QPointF(xOf(p, start, to), top + lineHeight_));
                painter.save();
                // The whole line is drawn again inside this clip, not just the selected part, so
                // that its glyphs land exactly on those drawn before.
                painter.setClipRect(band);
                painter.fillRect(band, palette().color(group, QPalette::Highlight));
                painter.setPen(palette().color(group, QPalette::HighlightedText));
                painter.drawText(QPoint(textLeft(), top + leading + ascent), shown);
                painter.restore();
            }
        }
        ++index;
    }
}

bool HistoryView::viewportEvent(QEvent* event) {
    if (event->type() == QEvent::Resize) {
        const bool rebreak = viewport()->width() != brokenAt_;
        if (rebreak) {
            rebreakAll();
        } else {
            updateScrollRange(showsEnd());
        }
    }
    return QAbstractScrollArea::viewportEvent(event);
}

void HistoryView::showMoved(long long shownFrom, long long existed) {
    // A line keeps its text once broken: what stays in view moves up by as
    // many lines as the view went down (a copy on the screen; the toolkit
    // draws the strip it uncovers at the bottom), and the lines that were not
    // there before are drawn: a message at the end costs its own lines, not
    // the whole view, also when as many lines go at the top.
    const long long shown = droppedLines_ + topLine();
    const long long moved = shown - shownFrom;
    const int height = viewport()->height();
    // When the view went up, or moved by as much as it holds, nothing on the screen can be reused.
    if (moved < 0 || moved >= height / lineHeight_) {
        viewport()->update();
        return;
    }
    if (moved > 0) viewport()->scroll(0, -static_cast<int>(moved) * lineHeight_);
    const int top = static_cast<int>(std::clamp<long long>((existed - shown) * lineHeight_, 0, height));
    if (top < height) viewport()->update(QRect(0, top, viewport()->width(), height - top));
}

void HistoryView::scrollContentsBy(int /*dx*/, int dy) {
    // dy comes in the bar's units, which are lines. During an append the bar may move twice, and
    // showMoved then shifts the picture once for both; scrolling here as well would shift it too
    // far.
    if (!appending_) viewport()->scroll(0, dy * lineHeight_);
}

void HistoryView::keyPressEvent(QKeyEvent* event) {
    if (event == QKeySequence::Copy) {
        // Copy without a selection leaves the clipboard as it was, though the key still counts as
        // handled.
        if (selectionStart() != selectionEnd()) QGuiApplication::clipboard()->setText(selectedText());
        event->accept();
        return;
    }
    if (event == QKeySequence::SelectAll) {
        select(0, characterCount());
        event->accept();
        return;
    }
    QScrollBar* bar = verticalScrollBar();
    switch (event->key()) {
    case Qt::Key_Home: bar->setValue(bar->minimum()); break;
    case Qt::Key_End: bar->setValue(bar->maximum()); break;
    default: QAbstractScrollArea::keyPressEvent(event); return;
    }
    event->accept();
}

void HistoryView::changeEvent(QEvent* event) {
    QAbstractScrollArea::changeEvent(event);
    if (event->type() == QEvent::FontChange) {
        // The caches and the line height must be renewed before rebreakAll, which measures with
        // the one and works out the scroll range from the other.
        advances_.clear();
        latinAdvances_.clear();
        lineHeight_ = std::max(1, fontMetrics().lineSpacing());
        rebreakAll();
        viewport()->update();
    }
}

}  // namespace quib::local
