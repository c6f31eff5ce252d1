#include "window/FailureBox.h"

#include <QMessageBox>

#include "window/QuibWindow.h"

namespace quib::window {

void reportFailure(QWidget* parent, const Outcome& failed) {
    QMessageBox::critical(parent, QuibWindow::caption(),
                          QStringLiteral("Quib has to close.\n\n") + QString::fromStdString(failed.error()));
}

}  // namespace quib::window
