#include "window/SettingsProblemsBox.h"

#include "window/Controls.h"

namespace quib::window {

namespace {

// The box's own text lists this many problems, each cut to a length a line of
// it can hold; all of them, whole, are under Show Details, which scrolls: a file
// of thousands of bad lines keeps the box on the screen and its OK button in reach.
constexpr qsizetype kProblemsInText = 10;
constexpr qsizetype kLongestShownProblem = 200;

QString boxText(const QStringList& problems) {
    QString text = QStringLiteral("These lines of the settings file could not be read and were left out:\n");
    for (qsizetype i = 0; i < problems.size() && i < kProblemsInText; ++i) {
        const QString& problem = problems[i];
        text += QLatin1Char('\n');
        text += problem.size() > kLongestShownProblem ? problem.left(kLongestShownProblem - 1) + QChar(0x2026) : problem;
    }
    if (problems.size() > kProblemsInText)
        text += QStringLiteral("\n\nand %1 more; Show Details lists them all.").arg(problems.size() - kProblemsInText);
    return text;
}

bool needsDetails(const QStringList& problems) {
    if (problems.size() > kProblemsInText) return true;
    for (const QString& problem : problems)
        if (problem.size() > kLongestShownProblem) return true;
    return false;
}

}  // namespace

void SettingsProblemsBox::show(QWidget* parent, const QStringList& problems) {
    if (problems.isEmpty() || problems == shown_) return;
    shown_ = problems;
    if (!box_) {
        // Not modal: Quib goes on answering while it is open.
        box_ = new QMessageBox(QMessageBox::Warning, quibCaption(), QString(), QMessageBox::Ok, parent);
        box_->setObjectName(QStringLiteral("SettingsProblems"));
        box_->setAttribute(Qt::WA_DeleteOnClose);
        box_->setWindowModality(Qt::NonModal);
        box_->setWindowIcon(quibIcon());
        box_->setFont(defaultFont());
        box_->setTextFormat(Qt::PlainText);
    }
    box_->setText(boxText(problems));
    box_->setDetailedText(needsDetails(problems) ? problems.join(QLatin1Char('\n')) : QString());
    box_->show();
    box_->raise();
}

}  // namespace quib::window
