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

// The surface shows its image whole after fills of every height, tall ones
// copied in bands, and after a repaint of the whole window.
TEST(FormSurfaceTest, ShowsItsImageAfterFillsOfAnyHeight) {
    const QSize size(465, 300);
    QWidget window;
    window.resize(size);
    auto* surface = new FormSurface(size, Qt::white, &window);
    window.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&window));
    settle();

    QImage expected(size, QImage::Format_RGB32);
    expected.fill(Qt::white);
    const struct {
        QRect rect;
        QColor colour;
    } fills[] = {
        {{10, 5, 445, 17}, Qt::red},       // a bar's height
        {{0, 30, 200, 250}, Qt::green},    // taller than a band, not starting at one
        {{300, 63, 40, 66}, Qt::blue},     // across two band edges
        {{450, 299, 15, 1}, Qt::black},    // the last row
    };
    for (const auto& f : fills) {
        SCOPED_TRACE(f.rect.y());
        surface->beginDrawing();
        surface->fill(f.rect, f.colour);
        surface->endDrawing();
        QPainter(&expected).fillRect(f.rect, f.colour);
        settle();
        EXPECT_EQ(window.screen()->grabWindow(window.winId()).toImage().convertToFormat(QImage::Format_RGB32),
                  expected);
    }
    window.repaint();
    settle();
    EXPECT_EQ(window.screen()->grabWindow(window.winId()).toImage().convertToFormat(QImage::Format_RGB32), expected);
}

}  // namespace
}  // namespace quib::window
