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
// box at least as wide as its title needs, by the style's own measure of a
// title bar (its buttons and margins) and the title in bold.
void keepTitleWhole(QMessageBox& box);
// That width, for a window with this title and these flags.
int titleBarWidthFor(const QWidget& window);

}  // namespace quib::window
