/*
 * Stops Qt's global thread pool from ending idle threads; a negative timeout means they never
 * expire.
 */
#include "window/PaintHelpers.h"

#include <QThreadPool>

namespace quib::window {

void keepPaintHelpers() { QThreadPool::globalInstance()->setExpiryTimeout(-1); }

}  // namespace quib::window
