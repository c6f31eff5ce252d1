// List1 as a screen reader sees it: a list whose items are the log's lines,
// each read from the log when asked, with every appended line announced. A
// line becomes an object of its own only once a reader asks for it or it is
// announced, so a long log costs nothing while no reader listens.
#pragma once

#include <QAccessibleWidget>
#include <map>

#include "window/LogView.h"

namespace quib::window {

class LogViewAccessible final : public QAccessibleWidget, public LogViewListener {
public:
    // Makes every LogView answer with this interface; once per program is enough.
    static void install();

    explicit LogViewAccessible(LogView* view);
    ~LogViewAccessible() override;

    void lineAppended(int row) override;
    void aboutToClear() override;
    void cleared() override;
    void currentMoved(int row) override;

    int childCount() const override;
    QAccessibleInterface* child(int index) const override;
    int indexOfChild(const QAccessibleInterface* child) const override;
    QAccessibleInterface* childAt(int x, int y) const override;
    QAccessibleInterface* focusChild() const override;
    QString text(QAccessible::Text t) const override;
    QAccessible::State state() const override;

private:
    LogView* view() const;

    // The lines asked for so far, by row, as registered with the accessibility
    // framework, which hands them out by id.
    mutable std::map<int, QAccessible::Id> lines_;
};

}  // namespace quib::window
