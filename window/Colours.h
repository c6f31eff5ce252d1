// Colours that Quib's windows take from the desktop, and how a colour fixed by
// a window's layout stays readable when the desktop's palette is dark.
#pragma once

#include <QColor>
#include <QPalette>

namespace quib::window {

// The main window's background is the desktop's scroll-bar colour. Qt keeps no
// colour of its own for scroll bars: its styles paint them in the button
// colour, and in the classic scheme the window was laid out on the two are
// the same grey. The texts on it take the button text colour that goes with it.
QColor formBackground(const QPalette& desktop);
QColor formText(const QPalette& desktop);

// The ratio of the lighter colour's relative luminance to the darker's, each
// plus 0.05: 1 for equal colours, 21 for black on white.
double contrastRatio(QColor a, QColor b);

// The wanted text colour where it reads well on the background (a ratio of at
// least 4.5); otherwise black or white, whichever reads better.
QColor readableOn(QColor wanted, QColor background);

}  // namespace quib::window
