// The pixels of a program's windows as the window system holds them, written
// so that a program and its floor can be shown to put up the same pixels.
#pragma once

#include <QApplication>
#include <QByteArray>
#include <QImage>
#include <QList>
#include <QPixmap>
#include <QScreen>
#include <QString>
#include <QWidget>

namespace quib::bench {

// One image a window, in the order named, as PREFIX-0.ppm, PREFIX-1.ppm, ...:
// each the shown top-level widget of that object name. False when a window
// is missing or an image cannot be written.
inline bool writeWindowPixels(const QString& prefix, const QList<QByteArray>& names) {
    for (qsizetype i = 0; i < names.size(); ++i) {
        QWidget* shown = nullptr;
        for (QWidget* window : QApplication::topLevelWidgets())
            if (window->isVisible() && window->objectName().toUtf8() == names[i]) shown = window;
        if (shown == nullptr) return false;
        const QPixmap pixels = shown->screen()->grabWindow(shown->winId());
        if (!pixels.toImage().save(prefix + QStringLiteral("-%1.ppm").arg(i), "PPM")) return false;
    }
    return true;
}

}  // namespace quib::bench
