#include "window/FailureBox.h"

#include <QMessageBox>

#include "window/Controls.h"

namespace quib::window {

void reportFailure(QWidget* parent, const Outcome& failed) {
    QMessageBox box(QMessageBox::Critical, quibCaption(),
                    QStringLiteral("Quib has to close.\n\n") + QString::fromStdString(failed.error()), QMessageBox::Ok,
                    parent);
    // Quib's own box, even where no window of Quib's is shown to own it.
    box.setWindowIcon(quibIcon());
    box.setFont(defaultFont());
    box.exec();
}

}  // namespace quib::window
