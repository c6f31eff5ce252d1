// What happens when a step that the main window does not catch fails: a
// message box gives the step's reason, and the program ends once it is closed.
#pragma once

#include <memory>

#include "common/Outcome.h"

class QMessageBox;
class QWidget;

namespace quib::window {

// Shows the failure's reason in a message box and returns when it is closed.
void reportFailure(QWidget* parent, const Outcome& failed);

// The box reportFailure shows, not shown yet.
std::unique_ptr<QMessageBox> failureBox(QWidget* parent, const Outcome& failed);

// A message box sizes itself to its text, and a window manager cuts a title
// wider than the title bar ("Quib - MSN Me...ger Assistant"): this makes the
// box at least as wide as its title needs: the title in the desktop's title
// font, bold, with the style's measure of a title bar's buttons and margins
// kept free on both sides, as for a title in the middle of the bar.
void keepTitleWhole(QMessageBox& box);
// That width, for a window with its title and flags.
int titleBarWidthFor(const QWidget& window);

}  // namespace quib::window
