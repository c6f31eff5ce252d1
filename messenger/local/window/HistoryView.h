// The conversation's history as the messenger's window shows it: paragraphs
// of plain text, each broken into lines of the view's width once, when it
// arrives (or when the width changes), and drawn only where a line is in
// view. A new paragraph therefore costs its own length, however long the
// earlier ones are, and a paragraph without a blank costs no more than one
// with blanks. Scrolled a whole line at a time; while the last line is in
// view, each new paragraph scrolls into view, so the history follows its end.
// Text is selected with the mouse (or all of it with the keyboard's Select
// All) and copied with Copy, as in a read-only text box.
#pragma once

#include <QAbstractScrollArea>
#include <QHash>
#include <QString>
#include <deque>
#include <vector>

namespace quib::local {

class HistoryView final : public QAbstractScrollArea {
    Q_OBJECT
public:
    explicit HistoryView(QWidget* parent = nullptr);

    // Beyond this many paragraphs the oldest go; 0 keeps all.
    void setMaximumParagraphs(int count) { maximum_ = count; }
    // Each line of the text ('\n' between them) becomes a paragraph at the end.
    void append(const QString& text);

    int paragraphCount() const { return static_cast<int>(paragraphs_.size()); }
    QString paragraph(int index) const;
    // The paragraphs with a '\n' between each two, as a screen reader reads them.
    QString toPlainText() const;
    int characterCount() const;
    // The characters from start up to end, as toPlainText counts them.
    QString textBetween(int start, int end) const;
    // The lines the paragraphs are broken into at the view's width.
    int lineCount() const;
    int topLine() const;
    int linesInView() const;
    // Whether the last line is in view.
    bool showsEnd() const;

    // Positions in the text, as toPlainText counts them, and where they lie
    // in the viewport's coordinates; -1 and an empty rectangle where none.
    int offsetAt(QPoint point) const;
    QRect characterRect(int offset) const;
    // Scrolls the line holding the offset into view.
    void scrollToOffset(int offset);

    // The selected text's start and end, as toPlainText counts them; equal
    // when nothing is selected. Paragraphs dropped at the top take their part
    // of it with them.
    int selectionStart() const;
    int selectionEnd() const;
    void select(int start, int end);
    QString selectedText() const;

signals:
    // Once for each append, however many paragraphs it brought.
    void appended(int firstParagraph, int count);

protected:
    void paintEvent(QPaintEvent* event) override;
    bool viewportEvent(QEvent* event) override;
    void scrollContentsBy(int dx, int dy) override;
    void keyPressEvent(QKeyEvent* event) override;
    void mousePressEvent(QMouseEvent* event) override;
    void mouseMoveEvent(QMouseEvent* event) override;
    void mouseReleaseEvent(QMouseEvent* event) override;
    void changeEvent(QEvent* event) override;

private:
    struct Paragraph {
        QString text;
        std::vector<int> starts;  // where each of its lines starts
        long long firstLine = 0;  // counted from the first paragraph ever appended
        long long firstChar = 0;
    };

    qreal advance(char32_t c) const;
    qreal breakWidth() const;
    void breakParagraph(Paragraph& paragraph) const;
    void rebreakAll();
    void updateScrollRange(bool follow);
    // After an append: what was in view from that line on (counted from the
    // first paragraph ever appended) moved to where it is now shown, and the
    // lines from existed on, which were not there, drawn.
    void showMoved(long long shownFrom, long long existed);
    // The paragraph holding the line or the character, counted as the view counts them.
    int paragraphOfLine(int line) const;
    int paragraphOfChar(int offset) const;
    int lineOf(int paragraph, int offsetInParagraph) const;
    int textLeft() const;
    // The nearest position to a point, inside the text or not.
    int offsetNear(QPoint point) const;
    // The position on the line (one in view or not) nearest to the viewport's x.
    int offsetOnLine(int line, int x) const;
    // Where in its line a position lies, in the viewport's x.
    qreal xOf(const Paragraph& paragraph, int start, int offsetInParagraph) const;

    std::deque<Paragraph> paragraphs_;
    long long droppedLines_ = 0;
    long long droppedChars_ = 0;
    int maximum_ = 0;
    int lineHeight_ = 1;
    int brokenAt_ = -1;  // the width the paragraphs were broken at
    bool appending_ = false;
    // The selection's anchor and moving end, counted like firstChar.
    long long anchor_ = 0;
    long long cursor_ = 0;
    mutable QHash<char32_t, qreal> advances_;
    mutable std::vector<qreal> latinAdvances_;
};

}  // namespace quib::local
