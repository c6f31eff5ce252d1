// List1 as the user sees it: a list box of the reply log's lines, read from
// the log itself when they are painted rather than copied, so the log keeps
// its one buffer. Every line has the same height, so whatever is in view is
// found by arithmetic, and a line appended costs the same however long the
// log already is: the scroll range grows, and only the new line is repainted,
// and only when it is in view.
#pragma once

#include <QAbstractScrollArea>
#include <QString>

#include "app/ReplyLog.h"

namespace quib::window {

// What a screen reader's view of the log is told, after the change; the
// view's accessible interface is one.
class LogViewListener {
public:
    virtual void lineAppended(int row) = 0;
    // Before the view lets go of the lines, while they still count, so that a
    // reader can be told of each going; then once they are gone.
    virtual void aboutToClear() = 0;
    virtual void cleared() = 0;
    virtual void currentMoved(int row) = 0;

protected:
    ~LogViewListener() = default;
};

// Home and End go to the first and the last line, as in any list box. While
// the last line is in view, each new line scrolls into view.
class LogView final : public QAbstractScrollArea, private ReplyLog::Observer {
    Q_OBJECT
public:
    explicit LogView(ReplyLog& log, QWidget* parent = nullptr);
    ~LogView() override;

    // The lines the view has been told of; a log longer than a scroll bar can
    // count shows its first INT_MAX lines.
    int rowCount() const { return rows_; }
    // The text of a line as shown; empty for a row the view does not have.
    QString text(int row) const;
    int lineHeight() const { return lineHeight_; }
    // The first line in view.
    int topRow() const;
    // Where a line lies in the viewport's coordinates.
    QRect rowRect(int row) const;
    // Whether the line lies wholly or partly in view.
    bool rowInView(int row) const;

    // The line the keyboard is on, -1 for none; it is selected unless the
    // focus only put it there.
    int currentRow() const { return current_; }
    // The one selected line, -1 for none.
    int selectedRow() const { return currentSelected_ ? current_ : -1; }
    // Makes the line current and selected, and scrolls it into view.
    void selectRow(int row);
    // The line at a point of the viewport, -1 for none.
    int rowAt(QPoint point) const;

signals:
    // The context menu was asked for on a line (-1 for none), to be shown at the place on the screen.
    void lineMenuAsked(int row, QPoint globalPos);

protected:
    void paintEvent(QPaintEvent* event) override;
    void resizeEvent(QResizeEvent* event) override;
    void scrollContentsBy(int dx, int dy) override;
    void changeEvent(QEvent* event) override;
    void focusInEvent(QFocusEvent* event) override;
    void focusOutEvent(QFocusEvent* event) override;
    void mousePressEvent(QMouseEvent* event) override;
    void keyPressEvent(QKeyEvent* event) override;
    void contextMenuEvent(QContextMenuEvent* event) override;

private:
    void lineAppended(std::size_t index) override;
    void cleared() override;

    // Lines that fit wholly in the viewport; at least one.
    int wholeRowsInView() const;
    bool showsLastRow() const;
    // Null unless a screen reader listens.
    LogViewListener* accessible();
    void updateScrollRange();
    // The range a burst of appended lines needs, set once after it: a range
    // set makes the scroll area queue a check of whether the bar shows, one
    // per line otherwise.
    void scheduleScrollRange();
    void scrollTo(int row);
    void updateRow(int row);

    ReplyLog& log_;
    int rows_ = 0;
    int lineHeight_ = 1;
    int current_ = -1;
    bool currentSelected_ = false;
    bool rangePending_ = false;
    // The next range set scrolls to the end.
    bool following_ = false;
};

}  // namespace quib::window
