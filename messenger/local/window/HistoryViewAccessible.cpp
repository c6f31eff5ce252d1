/*
 * Answers a screen reader's questions about text, selection and positions by asking the
 * HistoryView it wraps, keeping no copy of its own. install() registers a factory with Qt, which
 * calls it when an object needs an accessible interface. Offsets pass through as the view counts
 * them; points and rectangles are converted between screen and viewport coordinates.
 */
#include "messenger/local/window/HistoryViewAccessible.h"

#include <algorithm>

namespace quib::local {

namespace {

QAccessibleInterface* historyFactory(const QString& key, QObject* object) {
    // The key is a class name from Qt's meta-object, namespace included, so renaming or moving
    // HistoryView means changing this string too. Null leaves the object to other factories.
    if (key == QLatin1String("quib::local::HistoryView"))
        if (auto* view = qobject_cast<HistoryView*>(object)) return new HistoryViewAccessible(view);
    return nullptr;
}

}  // namespace

void HistoryViewAccessible::install() {
    // The static's initialiser runs on the first call only, so later calls register nothing more.
    static const bool installed = [] {
        QAccessible::installFactory(historyFactory);
        return true;
    }();
    (void)installed;
}

HistoryViewAccessible::HistoryViewAccessible(HistoryView* view) : QAccessibleWidget(view, QAccessible::EditableText) {}

HistoryView* HistoryViewAccessible::view() const { return static_cast<HistoryView*>(widget()); }

void* HistoryViewAccessible::interface_cast(QAccessible::InterfaceType type) {
    // The cast comes before the conversion to void*: the text interface is a second base, whose
    // address differs from this.
    if (type == QAccessible::TextInterface) return static_cast<QAccessibleTextInterface*>(this);
    return QAccessibleWidget::interface_cast(type);
}

QAccessible::State HistoryViewAccessible::state() const {
    QAccessible::State s = QAccessibleWidget::state();
    // The role is EditableText, so this state is what says that the text can't be typed into.
    s.readOnly = true;
    s.multiLine = true;
    s.focusable = true;
    return s;
}

void HistoryViewAccessible::selection(int selectionIndex, int* startOffset, int* endOffset) const {
    const bool one = selectionIndex == 0 && selectionCount() == 1;
    *startOffset = one ? view()->selectionStart() : 0;
    *endOffset = one ? view()->selectionEnd() : 0;
}

int HistoryViewAccessible::selectionCount() const {
    return view()->selectionStart() != view()->selectionEnd() ? 1 : 0;
}

void HistoryViewAccessible::addSelection(int startOffset, int endOffset) { view()->select(startOffset, endOffset); }

void HistoryViewAccessible::removeSelection(int selectionIndex) {
    // An empty range at the old end leaves start equal to end, which selectionCount() reports as
    // 0.
    if (selectionIndex == 0) view()->select(view()->selectionEnd(), view()->selectionEnd());
}

void HistoryViewAccessible::setSelection(int selectionIndex, int startOffset, int endOffset) {
    if (selectionIndex == 0) view()->select(startOffset, endOffset);
}

// The reader's caret rests at the end, where new lines arrive.
int HistoryViewAccessible::cursorPosition() const { return view()->characterCount(); }

QString HistoryViewAccessible::text(int startOffset, int endOffset) const {
    const int count = view()->characterCount();
    const int start = std::clamp(startOffset, 0, count);
    // A negative end means the end of the text, and an end before start gives an empty range: of
    // 10 characters, (4, -1) reads 4 to 10 and (7, 3) reads nothing.
    const int end = endOffset < 0 ? count : std::clamp(endOffset, start, count);
    return view()->textBetween(start, end);
}

int HistoryViewAccessible::characterCount() const { return view()->characterCount(); }

QRect HistoryViewAccessible::characterRect(int offset) const {
    const QRect local = view()->characterRect(offset);
    if (local.isEmpty()) return {};
    return QRect(view()->viewport()->mapToGlobal(local.topLeft()), local.size());
}

int HistoryViewAccessible::offsetAtPoint(const QPoint& point) const {
    return view()->offsetAt(view()->viewport()->mapFromGlobal(point));
}

void HistoryViewAccessible::scrollToSubstring(int startIndex, int) { view()->scrollToOffset(startIndex); }

QString HistoryViewAccessible::attributes(int offset, int* startOffset, int* endOffset) const {
    // Plain text: one run without attributes.
    (void)offset;
    *startOffset = 0;
    *endOffset = view()->characterCount();
    return {};
}

}  // namespace quib::local
