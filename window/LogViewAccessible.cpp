/*
 * Presents the view to assistive technology as a list with one child object per line. A line
 * object stores just its view and row and reads text, place and state from the view when asked.
 * The child method creates these objects on first request and registers them with Qt's
 * accessibility cache, and lines_ remembers their ids so that a row keeps the same object. The
 * view's listener calls become accessibility events, and clearing the log announces and then
 * deletes the registered objects.
 */
#include "window/LogViewAccessible.h"

#include <QPointer>
#include <QWindow>

namespace quib::window {

namespace {

// One line of the log: a list item named by its text.
class LogLineAccessible final : public QAccessibleInterface {
public:
    LogLineAccessible(LogView* view, int row) : view_(view), row_(row) {}

    // A line object can outlast its row or its view, so both are checked.
    bool isValid() const override {
        const LogView* v = view();
        return v != nullptr && row_ < v->rowCount();
    }
    QObject* object() const override { return nullptr; }
    // A line has no QObject behind it, so its window is found through the view's top-level widget.
    QWindow* window() const override {
        const LogView* v = view();
        return v != nullptr ? v->window()->windowHandle() : nullptr;
    }
    QAccessibleInterface* parent() const override { return QAccessible::queryAccessibleInterface(view_.data()); }
    QAccessibleInterface* child(int) const override { return nullptr; }
    int childCount() const override { return 0; }
    int indexOfChild(const QAccessibleInterface*) const override { return -1; }
    QAccessibleInterface* childAt(int, int) const override { return nullptr; }
    QAccessibleInterface* focusChild() const override { return nullptr; }
    QString text(QAccessible::Text t) const override {
        const LogView* v = view();
        return v != nullptr && t == QAccessible::Name ? v->text(row_) : QString();
    }
    void setText(QAccessible::Text, const QString&) override {}
    QRect rect() const override {
        const LogView* v = view();
        if (v == nullptr) return {};
        const QRect local = v->rowRect(row_);
        // Accessibility rectangles are in screen coordinates, while rowRect answers in the
        // viewport's.
        return QRect(v->viewport()->mapToGlobal(local.topLeft()), local.size());
    }
    QAccessible::Role role() const override { return QAccessible::ListItem; }
    QAccessible::State state() const override {
        QAccessible::State s;
        s.selectable = true;
        s.focusable = true;
        const LogView* v = view();
        if (v == nullptr) return s;
        s.selected = v->selectedRow() == row_;
        s.focused = v->hasFocus() && v->currentRow() == row_;
        s.invisible = !v->isVisible();
        // Scrolled out of view is reported apart from invisible, which concerns the view as a
        // whole.
        s.offscreen = !v->rowInView(row_);
        return s;
    }

    int row() const { return row_; }
    const LogView* view() const { return view_.data(); }

private:
    // Turns null by itself when the view is destroyed, which the null checks above depend on.
    QPointer<LogView> view_;
    int row_;
};

// Qt passes a class name as the key; null means this factory has no interface for that object and
// leaves it to others.
QAccessibleInterface* logViewFactory(const QString& key, QObject* object) {
    if (key == QLatin1String("quib::window::LogView"))
        if (auto* view = qobject_cast<LogView*>(object)) return new LogViewAccessible(view);
    return nullptr;
}

}  // namespace

void LogViewAccessible::install() {
    // The initialiser of a static local runs once, so repeated calls do not install the factory
    // again.
    static const bool installed = [] {
        QAccessible::installFactory(logViewFactory);
        return true;
    }();
    (void)installed;
}

LogViewAccessible::LogViewAccessible(LogView* view) : QAccessibleWidget(view, QAccessible::List) {}

LogViewAccessible::~LogViewAccessible() {
    // The registered lines belong to Qt's cache, not to the map, so they have to be deleted there
    // by id.
    for (const auto& [row, id] : lines_) QAccessible::deleteAccessibleInterface(id);
}

// The cast holds because the constructor accepts nothing but a LogView.
LogView* LogViewAccessible::view() const { return static_cast<LogView*>(widget()); }

void LogViewAccessible::lineAppended(int row) {
    // Asking for the child creates and registers its object. LogView raises its row count before
    // this call; otherwise child would return null here.
    QAccessibleEvent created(child(row), QAccessible::ObjectCreated);
    QAccessible::updateAccessibility(&created);
}

void LogViewAccessible::aboutToClear() {
    // Told while the lines still answer, so that a reader can drop them.
    for (const auto& [row, id] : lines_) {
        QAccessibleEvent removed(QAccessible::accessibleInterface(id), QAccessible::ObjectDestroyed);
        QAccessible::updateAccessibility(&removed);
    }
    // A second pass, so that no line is deleted until every removal has been announced.
    for (const auto& [row, id] : lines_) QAccessible::deleteAccessibleInterface(id);
    lines_.clear();
}

void LogViewAccessible::cleared() {
    // Lines asked for after the reader was told, before the view let go.
    aboutToClear();
    // By now the row count is 0, so a reader that asks for the children again finds an empty list.
    QAccessibleEvent changed(this, QAccessible::ObjectReorder);
    QAccessible::updateAccessibility(&changed);
}

void LogViewAccessible::currentMoved(int row) {
    QAccessibleInterface* line = child(row);
    if (!line) return;
    QAccessibleEvent focus(line, QAccessible::Focus);
    QAccessible::updateAccessibility(&focus);
    QAccessibleEvent selected(line, QAccessible::Selection);
    QAccessible::updateAccessibility(&selected);
}

// The cache drops this interface when its view goes, so the view is there
// whenever it is asked; the checks keep that from being taken on trust.
int LogViewAccessible::childCount() const {
    const LogView* v = view();
    return v != nullptr ? v->rowCount() : 0;
}

// Const to callers, yet it fills the mutable map. Registering hands the new object to Qt's cache,
// so callers must not delete what they get; it lasts until the log is cleared or this interface
// goes.
QAccessibleInterface* LogViewAccessible::child(int index) const {
    LogView* v = view();
    if (v == nullptr || index < 0 || index >= v->rowCount()) return nullptr;
    if (const auto found = lines_.find(index); found != lines_.end())
        return QAccessible::accessibleInterface(found->second);
    auto* line = new LogLineAccessible(v, index);
    lines_.emplace(index, QAccessible::registerAccessibleInterface(line));
    return line;
}

int LogViewAccessible::indexOfChild(const QAccessibleInterface* child) const {
    const auto* line = dynamic_cast<const LogLineAccessible*>(child);
    // Refuses a null or foreign interface, a line of another view and a row the view no longer
    // has.
    return line && line->view() == view() && line->isValid() ? line->row() : -1;
}

QAccessibleInterface* LogViewAccessible::childAt(int x, int y) const {
    const LogView* v = view();
    if (v == nullptr) return nullptr;
    const QPoint local = v->viewport()->mapFromGlobal(QPoint(x, y));
    if (!v->viewport()->rect().contains(local)) return nullptr;
    // Below the last line the computed row reaches the row count, and child answers null.
    return child(v->topRow() + local.y() / v->lineHeight());
}

QAccessibleInterface* LogViewAccessible::focusChild() const {
    const LogView* v = view();
    // With no current line the row is -1, for which child returns null.
    return v != nullptr && v->hasFocus() ? child(v->currentRow()) : nullptr;
}

QString LogViewAccessible::text(QAccessible::Text t) const {
    QString s = QAccessibleWidget::text(t);
    // A name set on the widget itself takes precedence over this one.
    if (t == QAccessible::Name && s.isEmpty()) s = QStringLiteral("Reply log");
    return s;
}

QAccessible::State LogViewAccessible::state() const {
    QAccessible::State s = QAccessibleWidget::state();
    s.focusable = true;
    return s;
}

}  // namespace quib::window
