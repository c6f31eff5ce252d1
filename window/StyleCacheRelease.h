// The style keeps pixmaps of what it drew (button faces, frames) in the
// toolkit's pixmap cache, whose flush timer wakes the program half a minute
// after the first of them, also when nothing has happened since. Quib's
// windows are drawn once at start-up and then seldom: once each window given
// has painted, the cache is emptied, which stops that timer. What is drawn
// later is drawn again from scratch, the same pixels.
#pragma once

#include <QList>
#include <QWidget>

namespace quib::window {

// The windows must be shown; a window that goes before painting is not waited for.
void releaseStyleCacheAfterFirstPaint(const QList<QWidget*>& windows);

}  // namespace quib::window
