/*
 * Keeps at most one warning box, reusing it while open and building another after it was closed.
 */
#include "window/SettingsProblemsBox.h"

#include "window/Controls.h"

namespace quib::window {

void SettingsProblemsBox::show(QWidget* parent, const QStringList& problems) {
    // An empty list leaves shown_ as it was, so the same problems coming back after it stay
    // silent.
    if (problems.isEmpty() || problems == shown_) return;
    shown_ = problems;
    const QString text = QStringLiteral("These lines of the settings file could not be read and were left out:\n\n") +
                         problems.join(QLatin1Char('\n'));
    if (!box_) {
        // Not modal: Quib goes on answering while it is open.
        box_ = new QMessageBox(QMessageBox::Warning, quibCaption(), text, QMessageBox::Ok, parent);
        box_->setObjectName(QStringLiteral("SettingsProblems"));
        // Closing deletes the box, which nulls box_.
        box_->setAttribute(Qt::WA_DeleteOnClose);
        box_->setWindowModality(Qt::NonModal);
        box_->setWindowIcon(quibIcon());
        box_->setFont(defaultFont());
        // Markup in a problem's text shows literally.
        box_->setTextFormat(Qt::PlainText);
    }
    box_->setText(text);
    box_->show();
    box_->raise();
}

}  // namespace quib::window
