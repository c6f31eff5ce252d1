#include "window/LogView.h"

#include <QAccessible>
#include <QContextMenuEvent>
#include <QEvent>
#include <QKeyEvent>
#include <QMouseEvent>
#include <QPaintEvent>
#include <QPainter>
#include <QScrollBar>
#include <QStyle>
#include <QStyleOptionViewItem>
#include <algorithm>
#include <climits>

#include "common/ShownText.h"
#include "widgets/CoreText.h"
#include "widgets/SunkenScrollArea.h"

namespace quib::window {

LogView::LogView(ReplyLog& log, QWidget* parent) : QAbstractScrollArea(parent), log_(log) {
    // A list box: white, in a sunken frame, taking the focus by click and Tab.
    widgets::setUpSunkenScrollArea(*this, Qt::ScrollBarAsNeeded);
    lineHeight_ = std::max(1, fontMetrics().height());
    rows_ = log_.size() > static_cast<std::size_t>(INT_MAX) ? INT_MAX : static_cast<int>(log_.size());
    updateScrollRange();
    log_.setObserver(this);
}

// Without this the log would go on calling a view that no longer exists.
LogView::~LogView() { log_.setObserver(nullptr); }

QString LogView::text(int row) const {
    // The log may already have been cleared when a paint asks.
    if (row < 0 || row >= rows_ || static_cast<std::size_t>(row) >= log_.size()) return {};
    // A contact's name may hold what would turn the line around or break it: shown as escapes.
    return widgets::fromCore(shownText(log_.line(static_cast<std::size_t>(row))));
}

int LogView::topRow() const { return verticalScrollBar()->value(); }

// With 100 rows and 20 fitting, a top row of 80 counts as the end and 79 does not.
bool LogView::showsLastRow() const { return rows_ == 0 || topRow() + wholeRowsInView() >= rows_; }

LogViewListener* LogView::accessible() {
    // Only a listening screen reader needs the lines as objects of their own.
    if (!QAccessible::isActive()) return nullptr;
    // Null as well when the interface registered for this view is not a LogViewListener.
    return dynamic_cast<LogViewListener*>(QAccessible::queryAccessibleInterface(this));
}

// A line cut off at the bottom does not count: 105 pixels at 20 a line give 5. The minimum of one
// keeps paging moving in a very low viewport.
int LogView::wholeRowsInView() const { return std::max(1, viewport()->height() / lineHeight_); }

QRect LogView::rowRect(int row) const {
    // Rows above the top one get a negative y, which rowInView relies on to rule them out.
    return {0, (row - topRow()) * lineHeight_, viewport()->width(), lineHeight_};
}

bool LogView::rowInView(int row) const {
    return row >= 0 && row < rows_ && rowRect(row).intersects(viewport()->rect());
}

void LogView::updateRow(int row) {
    if (rowInView(row)) viewport()->update(rowRect(row));
}

// The first call of a burst queues the update and later ones return early, until updateScrollRange
// clears the flag.
void LogView::scheduleScrollRange() {
    if (rangePending_) return;
    rangePending_ = true;
    QMetaObject::invokeMethod(this, &LogView::updateScrollRange, Qt::QueuedConnection);
}

void LogView::updateScrollRange() {
    rangePending_ = false;
    // Scrolled a whole line at a time: at the end the last line shows whole.
    const int page = wholeRowsInView();
    QScrollBar* bar = verticalScrollBar();
    bar->setSingleStep(1);
    bar->setPageStep(page);
    // The maximum is the top row at which the last line is still whole: 100 rows with a page of 20
    // give 80.
    bar->setRange(0, std::max(0, rows_ - page));
    // This has to follow setRange, since a scroll bar cuts its value off at the current maximum.
    if (following_) bar->setValue(bar->maximum());
    following_ = false;
}

void LogView::scrollTo(int row) {
    // A queued range may still be too short for a line just appended, and setValue would then stop
    // before it.
    if (rangePending_) updateScrollRange();
    QScrollBar* bar = verticalScrollBar();
    if (row < bar->value()) {
        bar->setValue(row);
    } else if (row >= bar->value() + wholeRowsInView()) {
        // The row becomes the lowest whole one: row 50 with 20 in view puts row 31 at the top.
        bar->setValue(row - wholeRowsInView() + 1);
    }
}

void LogView::selectRow(int row) {
    if (row < 0 || row >= rows_) return;
    const int before = current_;
    current_ = row;
    currentSelected_ = true;
    // The row left behind loses its highlight. The new row is repainted only after scrolling,
    // because updateRow skips a row that is not yet in view; -1 is skipped too.
    updateRow(before);
    scrollTo(row);
    updateRow(row);
    if (hasFocus())
        if (LogViewListener* a = accessible()) a->currentMoved(row);
}

void LogView::lineAppended(std::size_t index) {
    if (index >= static_cast<std::size_t>(INT_MAX)) return;
    const int row = static_cast<int>(index);
    // A reader at the end keeps reading the newest line; one who scrolled back
    // to read an older one is not moved away from it.
    following_ = following_ || showsLastRow();
    rows_ = row + 1;
    scheduleScrollRange();
    updateRow(row);
    if (LogViewListener* a = accessible()) a->lineAppended(row);
}

void LogView::cleared() {
    if (LogViewListener* a = accessible()) a->aboutToClear();
    rows_ = 0;
    current_ = -1;
    currentSelected_ = false;
    following_ = false;
    // Run directly, so the range shrinks to zero and the top row returns to 0 before the repaint.
    updateScrollRange();
    viewport()->update();
    if (LogViewListener* a = accessible()) a->cleared();
}

void LogView::paintEvent(QPaintEvent* event) {
    QPainter painter(viewport());
    // Each line as an item view draws one of its items, so that the list
    // looks like the style's other lists.
    QStyleOptionViewItem option;
    option.initFrom(this);
    // These states describe the whole widget and would mark every row; focus is put back below for
    // the current row alone.
    option.state &= ~(QStyle::State_MouseOver | QStyle::State_HasFocus);
    option.palette.setCurrentColorGroup(!isEnabled()                             ? QPalette::Disabled
                                        : option.state & QStyle::State_Active ? QPalette::Active
                                                                                : QPalette::Inactive);
    option.font = font();
    option.fontMetrics = fontMetrics();
    option.displayAlignment = Qt::AlignLeft | Qt::AlignVCenter;
    option.decorationAlignment = Qt::AlignCenter;
    option.decorationPosition = QStyleOptionViewItem::Left;
    option.textElideMode = Qt::ElideNone;
    option.showDecorationSelected = true;
    option.features = QStyleOptionViewItem::HasDisplay;
    option.widget = this;
    const QStyle::State common = option.state;

    const int top = topRow();
    const QRect dirty = event->rect();
    // Only rows touching the exposed area are drawn. With lines of 20 pixels and top row 10, an
    // area from y 30 to 70 gives rows 11 to 13.
    const int first = top + std::max(0, dirty.top()) / lineHeight_;
    const int last = std::min(rows_ - 1, top + std::max(0, dirty.bottom()) / lineHeight_);
    for (int row = first; row <= last; ++row) {
        option.rect = rowRect(row);
        option.text = text(row);
        // Started afresh for each row, so the selection does not carry over to the rows after it.
        option.state = common;
        if (row == current_) {
            if (currentSelected_) option.state |= QStyle::State_Selected;
            if (hasFocus()) option.state |= QStyle::State_HasFocus;
        }
        style()->drawControl(QStyle::CE_ItemViewItem, &option, &painter, this);
    }
}

void LogView::resizeEvent(QResizeEvent* event) {
    QAbstractScrollArea::resizeEvent(event);
    updateScrollRange();
}

// The distance arrives in scroll bar units, which are lines: going from top row 10 to 12 gives -2
// and moves the pixels up by two line heights.
void LogView::scrollContentsBy(int /*dx*/, int dy) { viewport()->scroll(0, dy * lineHeight_); }

void LogView::changeEvent(QEvent* event) {
    QAbstractScrollArea::changeEvent(event);
    // A new font changes the line height, and with it how many rows fit and how far the bar may
    // go.
    if (event->type() == QEvent::FontChange) {
        lineHeight_ = std::max(1, fontMetrics().height());
        updateScrollRange();
        viewport()->update();
    }
}

void LogView::focusInEvent(QFocusEvent* event) {
    QAbstractScrollArea::focusInEvent(event);
    // The keyboard needs a line to start from; it is not selected until moved.
    if (current_ < 0 && rows_ > 0) {
        current_ = topRow();
        currentSelected_ = false;
    }
    updateRow(current_);
}

void LogView::focusOutEvent(QFocusEvent* event) {
    QAbstractScrollArea::focusOutEvent(event);
    updateRow(current_);
}

int LogView::rowAt(QPoint point) const {
    // The test for a negative y matters because division rounds towards zero: -5 / 20 is 0, which
    // would name the top row.
    if (point.y() < 0 || !viewport()->rect().contains(point)) return -1;
    const int row = topRow() + point.y() / lineHeight_;
    return row < rows_ ? row : -1;
}

void LogView::contextMenuEvent(QContextMenuEvent* event) {
    // From the keyboard (the menu key, Shift+F10) the menu is for the line the keyboard is on, shown below it.
    if (event->reason() == QContextMenuEvent::Keyboard) {
        const int row = current_ >= 0 && current_ < rows_ ? current_ : -1;
        const QPoint at = row >= 0 ? viewport()->mapToGlobal(rowRect(row).bottomLeft()) : event->globalPos();
        emit lineMenuAsked(row, at);
    } else {
        // rowAt expects viewport coordinates, while the signal carries the place on the screen.
        emit lineMenuAsked(rowAt(viewport()->mapFromGlobal(event->globalPos())), event->globalPos());
    }
    event->accept();
}

void LogView::mousePressEvent(QMouseEvent* event) {
    if (event->button() != Qt::LeftButton) {
        QAbstractScrollArea::mousePressEvent(event);
        return;
    }
    const int y = event->position().toPoint().y();
    const int row = topRow() + y / lineHeight_;
    // Below the last line there is nothing to pick; the selection stays.
    if (y >= 0 && row < rows_) selectRow(row);
    event->accept();
}

void LogView::keyPressEvent(QKeyEvent* event) {
    // With no current line, the arrow keys select the top row itself instead of stepping past it.
    const int from = current_ < 0 ? topRow() : current_;
    int to = -1;
    switch (event->key()) {
    case Qt::Key_Up:
        to = current_ < 0 ? from : from - 1;
        break;
    case Qt::Key_Down:
        to = current_ < 0 ? from : from + 1;
        break;
    case Qt::Key_PageUp:
        to = from - wholeRowsInView();
        break;
    case Qt::Key_PageDown:
        to = from + wholeRowsInView();
        break;
    case Qt::Key_Home:
        to = 0;
        break;
    case Qt::Key_End:
        to = rows_ - 1;
        break;
    default:
        QAbstractScrollArea::keyPressEvent(event);
        return;
    }
    // Steps beyond either end stop there: Page Up from row 5 with 20 in view gives -15, taken as
    // 0. An empty log is kept out because the upper bound would be -1, below the lower one.
    if (rows_ > 0) selectRow(std::clamp(to, 0, rows_ - 1));
    event->accept();
}

}  // namespace quib::window
