// The conversation's history as a screen reader sees it: a read-only text of
// many lines, named after the conversation, that can be read by character,
// word or line and tells of every paragraph appended.
#pragma once

#include <QAccessibleWidget>

#include "messenger/local/window/HistoryView.h"

namespace quib::local {

class HistoryViewAccessible final : public QAccessibleWidget, public QAccessibleTextInterface {
public:
    // Makes every HistoryView answer with this interface; once per program is enough.
    static void install();

    explicit HistoryViewAccessible(HistoryView* view);

    // The widget's name and description, beside the text interface's text(start, end).
    using QAccessibleWidget::text;

    void* interface_cast(QAccessible::InterfaceType type) override;
    QAccessible::State state() const override;

    // QAccessibleTextInterface, with the one selection the view has.
    void selection(int selectionIndex, int* startOffset, int* endOffset) const override;
    int selectionCount() const override;
    void addSelection(int startOffset, int endOffset) override;
    void removeSelection(int selectionIndex) override;
    void setSelection(int selectionIndex, int startOffset, int endOffset) override;
    int cursorPosition() const override;
    void setCursorPosition(int) override {}
    QString text(int startOffset, int endOffset) const override;
    int characterCount() const override;
    QRect characterRect(int offset) const override;
    int offsetAtPoint(const QPoint& point) const override;
    void scrollToSubstring(int startIndex, int endIndex) override;
    QString attributes(int offset, int* startOffset, int* endOffset) const override;

private:
    HistoryView* view() const;
};

}  // namespace quib::local
