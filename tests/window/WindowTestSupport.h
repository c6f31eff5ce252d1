// What the window tests share: a messenger factory over the fake client, and
// small helpers for the windows of the running program.
#pragma once

#include <QApplication>
#include <QImage>
#include <QWidget>
#include <memory>

#include "app/Quib.h"
#include "tests/fakes/FakeMessenger.h"

namespace quib::window::testing {

using fakes::FakeFactory;

// The visible top-level windows of that name (About1, Help1, Quib).
inline QList<QWidget*> visibleWindows(const char* name) {
    QList<QWidget*> found;
    for (QWidget* w : QApplication::topLevelWidgets())
        if (w->objectName() == QLatin1String(name) && w->isVisible()) found.append(w);
    return found;
}

inline QColor pixel(const QImage& image, int x, int y) { return QColor(image.pixel(x, y)); }

// Everything queued in this turn and the paints it asks for, done.
inline void settle() {
    for (int i = 0; i < 4; ++i) {
        QCoreApplication::sendPostedEvents();
        QCoreApplication::processEvents();
    }
}

}  // namespace quib::window::testing

