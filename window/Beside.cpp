/*
 * Settles the size and the top first, as all three places share them, then tries right, left and a
 * clamped x.
 */
#include "window/Beside.h"

#include <algorithm>

namespace quib::window {

QRect besideRect(const QRect& anchor, QSize size, QSize minimum, const QRect& available, int gap) {
    size = size.boundedTo(available.size()).expandedTo(minimum);
    // The inner max keeps clamp's bounds in order when the minimum is taller than the area.
    const int top = std::clamp(anchor.top(), available.top(), std::max(available.top(), available.bottom() + 1 - size.height()));
    const int right = anchor.right() + 1 + gap;
    if (right >= available.left() && right + size.width() <= available.right() + 1) return QRect(QPoint(right, top), size);
    const int left = anchor.left() - gap - size.width();
    if (left >= available.left() && left + size.width() <= available.right() + 1) return QRect(QPoint(left, top), size);
    // In an area from 0 to 999, a width of 400 with right at 700 gives x = 600.
    const int x = std::max(available.left(), std::min(right, available.right() + 1 - size.width()));
    return QRect(QPoint(x, top), size);
}

}  // namespace quib::window
