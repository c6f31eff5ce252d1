// Quib's windows on a scaled screen, one run per screen and scale (set by the
// test's environment): the built-in messenger's window whole on the screen
// beside the main window, which keeps its fixed place, as About and Help do.
#include <gtest/gtest.h>

#include <QApplication>
#include <QGuiApplication>
#include <QPushButton>
#include <QScreen>

#include "window/About1.h"
#include "window/Help1.h"
#include "window/BuiltinMessenger.h"
#include "window/QuibWindow.h"
#include "tests/window/WindowTestSupport.h"

namespace quib::window {
namespace {

using testing::visibleWindows;

QRect screenArea() { return QGuiApplication::primaryScreen()->availableGeometry(); }

TEST(ScaledScreen, IsTheOneTheTestAskedFor) {
    // A run on an unscaled screen would check nothing the other tests do not.
    const QString wanted = QStringLiteral(QUIB_TEST_LOGICAL_SCREEN);
    const QSize size = screenArea().size();
    EXPECT_EQ(QStringLiteral("%1x%2").arg(size.width()).arg(size.height()), wanted);
}

TEST(ScaledScreen, TheMessengersWindowLiesWholeOnTheScreen) {
    const auto messenger = builtinMessenger();
    const QList<QWidget*> found = visibleWindows("BuiltinMessenger");
    ASSERT_EQ(found.size(), 1);
    QWidget* window = found.front();
    EXPECT_TRUE(screenArea().contains(window->frameGeometry())) << "at " << window->frameGeometry().x() << ","
                                                               << window->frameGeometry().y() << " size "
                                                               << window->frameGeometry().width() << "x"
                                                               << window->frameGeometry().height();
    for (const char* name : {"ContactSend", "Send"}) {
        auto* button = window->findChild<QPushButton*>(name);
        ASSERT_NE(button, nullptr);
        const QRect onScreen(button->mapToGlobal(QPoint(0, 0)), button->size());
        EXPECT_TRUE(screenArea().contains(onScreen)) << name;
    }
    // Never over the mood bar and its word; beside Quib's window, and not
    // over it, where the screen has room for its narrowest.
    EXPECT_FALSE(window->frameGeometry().intersects(QuibWindow::moodGeometry()));
    fakes::FakeFactory factory;
    fakes::NoWindows windows;
    QuibWindow main(factory, windows);
    main.setAttribute(Qt::WA_DeleteOnClose, false);
    main.show();
    const int room = std::max(screenArea().right() - main.frameGeometry().right(),
                              main.frameGeometry().left() - screenArea().left()) - 40;
    // The frame's borders, which the placement allows for before they are known, need room too.
    if (room >= window->minimumWidth() + 16) {
        EXPECT_FALSE(window->frameGeometry().intersects(main.frameGeometry()))
            << "room " << room << ", at " << window->frameGeometry().x() << " width "
            << window->frameGeometry().width();
    }
}

TEST(ScaledScreen, QuibsOwnWindowsKeepTheirPlacesWhereTheyFit) {
    fakes::FakeFactory factory;
    fakes::NoWindows windows;
    QuibWindow main(factory, windows);
    main.setAttribute(Qt::WA_DeleteOnClose, false);
    main.show();
    const QPoint client = main.centralWidget()->mapToGlobal(QPoint(0, 0));
    // Where its frame fits at its fixed place, it is there; else it is kept on the screen.
    if (screenArea().contains(QuibWindow::clientGeometry().marginsAdded(QMargins(4, 60, 4, 4)))) {
        EXPECT_EQ(client, QPoint(130, 130));
    } else {
        EXPECT_NE(client, QPoint(130, 130));
    }
    EXPECT_EQ(client, QuibWindow::openingClientGeometry().topLeft());
    // The bar and its word in view where the window shows them.
    auto* bar = main.findChild<QWidget*>(QStringLiteral("EmotionBar"));
    ASSERT_NE(bar, nullptr);
    const QRect barOnScreen(bar->mapToGlobal(QPoint(0, 0)), bar->size());
    EXPECT_TRUE(QuibWindow::moodGeometry().contains(barOnScreen));
    EXPECT_TRUE(screenArea().contains(QuibWindow::moodGeometry()));
    About1 about;
    about.show();
    EXPECT_EQ(about.geometry(), About1::openingGeometry());
    Help1 help;
    help.show();
    EXPECT_EQ(help.geometry(), Help1::openingGeometry());
}

}  // namespace
}  // namespace quib::window

// The screen and the scale are the platform's: set before the application starts.
int main(int argc, char** argv) {
    ::testing::InitGoogleTest(&argc, argv);
    qputenv("QT_QPA_PLATFORM", "offscreen:configfile=" QUIB_TEST_SCREEN_CONFIG);
    qputenv("QT_SCALE_FACTOR", QUIB_TEST_SCALE);
    QApplication app(argc, argv);
    return RUN_ALL_TESTS();
}
