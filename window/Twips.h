// The windows are laid out in twips, as their layouts are written down; the
// toolkit places widgets in device-independent pixels, 15 twips to a pixel.
#pragma once

#include <QFont>
#include <QRect>
#include <QString>

namespace quib::window {

inline constexpr int kTwipsPerPixel = 15;

// Every layout value is a whole number of pixels; floor division keeps the
// mapping monotonic for the negative offsets some controls have.
constexpr int twipsToPixels(int twips) {
    return twips >= 0 ? twips / kTwipsPerPixel : -((-twips + kTwipsPerPixel - 1) / kTwipsPerPixel);
}

constexpr QRect twipRect(int left, int top, int width, int height) {
    return QRect(twipsToPixels(left), twipsToPixels(top), twipsToPixels(width), twipsToPixels(height));
}

// "Arial" resolves to a metric-compatible face (Liberation Sans) where Arial itself is missing.
QFont arialBold(qreal pointSize);

}  // namespace quib::window
