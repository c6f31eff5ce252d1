/*
 * Judges text colours by contrast: channels are made linear and weighted into a luminance, and the
 * ratio of two luminances decides whether a wanted colour is kept.
 */
#include "window/Colours.h"

#include <algorithm>
#include <cmath>

namespace quib::window {

namespace {

constexpr double kReadable = 4.5;

// Undoes the sRGB curve for a channel from 0 to 1, which is a straight line near black.
double linear(double channel) {
    return channel <= 0.03928 ? channel / 12.92 : std::pow((channel + 0.055) / 1.055, 2.4);
}

double luminance(QColor c) {
    return 0.2126 * linear(c.redF()) + 0.7152 * linear(c.greenF()) + 0.0722 * linear(c.blueF());
}

}  // namespace

QColor formBackground(const QPalette& desktop) { return desktop.color(QPalette::Active, QPalette::Button); }

QColor formText(const QPalette& desktop) {
    return readableOn(desktop.color(QPalette::Active, QPalette::ButtonText), formBackground(desktop));
}

double contrastRatio(QColor a, QColor b) {
    const double la = luminance(a);
    const double lb = luminance(b);
    return (std::max(la, lb) + 0.05) / (std::min(la, lb) + 0.05);
}

QColor readableOn(QColor wanted, QColor background) {
    if (contrastRatio(wanted, background) >= kReadable) return wanted;
    const QColor black(0, 0, 0);
    const QColor white(255, 255, 255);
    // One of the two reaches 4.5 on any opaque background: at the worst luminance, about 0.18,
    // both give about 4.58.
    return contrastRatio(black, background) >= contrastRatio(white, background) ? black : white;
}

}  // namespace quib::window
