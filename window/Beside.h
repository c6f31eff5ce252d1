// Where a window that belongs with another goes: beside it, and whole on the
// screen whatever the screen's size and scale.
#pragma once

#include <QRect>
#include <QSize>

namespace quib::window {

// The frame rectangle for a window of the given frame size next to anchor:
// right of it, with the gap between and the tops level, where that lies
// within the available area; else left of it; else moved in from the right
// place as little as keeps it whole in the area. A window larger than the
// area is made as large as the area, no smaller than its minimum.
QRect besideRect(const QRect& anchor, QSize size, QSize minimum, const QRect& available, int gap);

}  // namespace quib::window
