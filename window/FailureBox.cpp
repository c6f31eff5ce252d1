#include "window/FailureBox.h"

#include <QFontDatabase>
#include <QFontMetrics>
#include <QGridLayout>
#include <QMessageBox>
#include <QSpacerItem>
#include <QStyle>
#include <QStyleOptionTitleBar>
#include <algorithm>

#include "window/Controls.h"

namespace quib::window {

int titleBarWidthFor(const QWidget& window) {
    // The title is drawn by the window manager in the desktop's title font, bold more often than not; never
    // smaller than the window's own.
    QFont font = QFontDatabase::systemFont(QFontDatabase::TitleFont);
    font.setPointSizeF(std::max(font.pointSizeF(), window.font().pointSizeF()));
    font.setBold(true);
    const int text = QFontMetrics(font).horizontalAdvance(window.windowTitle());
    // What a title bar of some width leaves its label: the rest goes to its buttons, icon and margins. Many
    // window managers centre the title, so the wider of the two sides is kept free on both.
    QStyleOptionTitleBar bar;
    bar.initFrom(&window);
    bar.text = window.windowTitle();
    bar.titleBarFlags = window.windowFlags() | Qt::WindowTitleHint | Qt::WindowSystemMenuHint |
                        Qt::WindowCloseButtonHint;
    constexpr int kSome = 1000;
    bar.rect = QRect(0, 0, kSome, window.style()->pixelMetric(QStyle::PM_TitleBarHeight, &bar, &window));
    const QRect label = window.style()->subControlRect(QStyle::CC_TitleBar, &bar, QStyle::SC_TitleBarLabel, &window);
    return text + 2 * std::max(label.left(), kSome - 1 - label.right());
}

void keepTitleWhole(QMessageBox& box) {
    auto* grid = qobject_cast<QGridLayout*>(box.layout());
    if (grid == nullptr) return;
    const QMargins margins = grid->contentsMargins();
    const int wanted = titleBarWidthFor(box) - margins.left() - margins.right();
    grid->addItem(new QSpacerItem(wanted, 0, QSizePolicy::Minimum, QSizePolicy::Minimum), grid->rowCount(), 0, 1,
                  grid->columnCount());
}

std::unique_ptr<QMessageBox> failureBox(QWidget* parent, const Outcome& failed) {
    auto box = std::make_unique<QMessageBox>(QMessageBox::Critical, quibCaption(),
                                             QStringLiteral("Quib has to close.\n\n") +
                                                 QString::fromStdString(failed.error()),
                                             QMessageBox::Ok, parent);
    // Quib's own box, even where no window of Quib's is shown to own it.
    box->setWindowIcon(quibIcon());
    box->setFont(defaultFont());
    keepTitleWhole(*box);
    return box;
}

void reportFailure(QWidget* parent, const Outcome& failed) { failureBox(parent, failed)->exec(); }

}  // namespace quib::window
