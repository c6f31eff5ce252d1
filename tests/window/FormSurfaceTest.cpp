#include <gtest/gtest.h>

#include <QApplication>
#include <QImage>
#include <QPainter>
#include <QPixmap>
#include <QScreen>
#include <QTest>

#include "window/FormSurface.h"
#include "tests/window/WindowTestSupport.h"

namespace quib::window {
namespace {

using testing::settle;

// The surface shows the background colour with the bar's image in it: fills
// of every height inside the bar (tall ones copied in bands), a fill reaching
// past the bar cut at its edge, a new background colour around the bar that
// leaves the bar as drawn, and all of it again after a repaint of the window.
TEST(FormSurfaceTest, ShowsTheBarsFillsInTheBackgroundColour) {
    const QSize size(465, 300);
    const QRect bar(10, 5, 445, 295);  // down to the last row
    QWidget window;
    window.resize(size);
    auto* surface = new FormSurface(size, bar, Qt::white, &window);
    window.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&window));
    settle();

    QImage expected(size, QImage::Format_RGB32);
    expected.fill(Qt::white);
    const auto shown = [&] {
        return window.screen()->grabWindow(window.winId()).toImage().convertToFormat(QImage::Format_RGB32);
    };
    const struct {
        QRect rect;
        QColor colour;
    } fills[] = {
        {{10, 5, 445, 17}, Qt::red},        // a bar's height
        {{10, 30, 200, 250}, Qt::green},    // taller than a band, not starting at one
        {{300, 63, 40, 66}, Qt::blue},      // across two band edges
        {{450, 299, 5, 1}, Qt::black},      // the last row
        {{0, 100, 465, 20}, Qt::yellow},    // past both sides: only the bar's part
    };
    for (const auto& f : fills) {
        SCOPED_TRACE(f.rect.y());
        surface->beginDrawing();
        surface->fill(f.rect, f.colour);
        surface->endDrawing();
        QPainter(&expected).fillRect(f.rect & bar, f.colour);
        settle();
        EXPECT_EQ(shown(), expected);
    }
    surface->setBackground(Qt::gray);
    {
        QPainter painter(&expected);
        painter.setClipRegion(QRegion(expected.rect()).subtracted(bar));
        painter.fillRect(expected.rect(), Qt::gray);
    }
    settle();
    EXPECT_EQ(shown(), expected);
    window.repaint();
    settle();
    EXPECT_EQ(shown(), expected);
}

}  // namespace
}  // namespace quib::window
