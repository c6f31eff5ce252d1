/*
 * Drives a quiet scroll bar and a plain QScrollBar through the same ranges and values, and checks
 * both how often the quiet one is painted and that the two look alike on screen. The fixture shows
 * each bar in its own window, brings both to the bottom end and zeroes the paint count. The tests
 * then change the bars, call settle(), and only afterwards read counts or grab images, so what is
 * judged is the outcome of a whole turn and not of single calls.
 */
#include <gtest/gtest.h>

#include <QApplication>
#include <QEvent>
#include <QImage>
#include <QPixmap>
#include <QScreen>
#include <QScrollBar>
#include <QTest>
#include <QWidget>

#include "widgets/QuietScrollBar.h"
#include "tests/window/WindowTestSupport.h"

namespace quib::widgets {
namespace {

// Counts the paint events a widget gets.
class PaintCounter final : public QObject {
public:
    explicit PaintCounter(QWidget& watched) { watched.installEventFilter(this); }
    int paints = 0;

protected:
    bool eventFilter(QObject*, QEvent* event) override {
        if (event->type() == QEvent::Paint) ++paints;
        // False passes the event on, so the watched widget still paints as it would without the
        // counter.
        return false;
    }
};

using quib::window::testing::settle;

// The range must come before the value, which Qt clamps to it: on a new bar, whose maximum is 99,
// a value of 1000 set first would end as 99.
void setUp(QScrollBar& bar, int maximum, int value) {
    bar.resize(16, 277);
    bar.setPageStep(20);
    bar.setRange(0, maximum);
    bar.setValue(value);
}

class QuietScrollBarTest : public ::testing::Test {
protected:
    void SetUp() override {
        for (QWidget* w : {&window, &plainWindow}) {
            // Away from the pointer, which would light the part under it.
            w->move(200, 200);
            w->resize(16, 277);
            w->show();
            ASSERT_TRUE(QTest::qWaitForWindowExposed(w));
        }
        setUp(bar, 1000, 1000);
        setUp(plain, 1000, 1000);
        settle();
        counter.paints = 0;
    }

    // The quiet bar and the toolkit's own, each in a window of its own at the same place.
    QWidget window;
    // The windows come before the bars because they are their parents and delete them; the fixture
    // holds references only.
    QWidget plainWindow;
    QuietScrollBar& bar = *new QuietScrollBar(&window);
    QScrollBar& plain = *new QScrollBar(Qt::Vertical, &plainWindow);
    PaintCounter counter{bar};
};

// The slider's share of the bar goes from 20/1020 to 20/1070, about 5.4 to 5.2 of 277 pixels, so
// the longer range leaves nothing new to draw.
TEST_F(QuietScrollBarTest, IsNotRedrawnWhileItsSliderStays) {
    // A long log gains a line and follows it; one at its limit drops one too.
    for (int line = 1; line <= 50; ++line) {
        bar.setRange(0, 1000 + line);
        bar.setValue(bar.maximum());
    }
    settle();
    EXPECT_EQ(counter.paints, 0);
    // Shrinking the range from 1050 clamps the value to 1001 and then to 1000, so the bar stays at
    // its end throughout.
    bar.setRange(0, 1001);
    bar.setRange(0, 1000);
    bar.setValue(1000);
    settle();
    EXPECT_EQ(counter.paints, 0);
}

TEST_F(QuietScrollBarTest, IsRedrawnOnceATurnWhenItsLookChanges) {
    const struct {
        const char* change;
        int maximum;
        int value;
    } cases[] = {
        {"the slider moves up", 1000, 500},
        {"it leaves the bottom end by one step", 1000, 999},
        {"the slider grows", 60, 60},
        {"it comes to the top end", 1000, 0},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.change);
        // Each case starts from the bottom end again, and the paint this may cause is settled
        // before the count is zeroed.
        setUp(bar, 1000, 1000);
        settle();
        counter.paints = 0;
        bar.setRange(0, c.maximum);
        bar.setValue(c.value);
        bar.setValue(c.value);
        settle();
        EXPECT_EQ(counter.paints, 1);
    }
}

// What the window system was given, not what a fresh paint would draw.
QImage onScreen(QWidget& window) {
    return window.screen()->grabWindow(window.winId()).toImage();
}

// The steps build on each other without a reset, so their order matters: the second leaves the end
// only because the first had reached it.
TEST_F(QuietScrollBarTest, ShowsWhatTheToolkitsOwnBarShowsAfterEveryChange) {
    const struct {
        const char* change;
        int maximum;
        int value;
    } steps[] = {
        {"a line more, followed", 1001, 1001},
        {"a line more, not followed", 1002, 1001},
        {"scrolled up", 1002, 400},
        {"a line more while scrolled up", 1003, 400},
        {"back to the end", 1003, 1003},
        {"to the top", 1003, 0},
        {"a short log", 10, 10},
    };
    for (const auto& step : steps) {
        SCOPED_TRACE(step.change);
        // The cast gives both list entries one type, without which the loop's list could not be
        // deduced.
        for (QScrollBar* b : {static_cast<QScrollBar*>(&bar), &plain}) {
            b->setRange(0, step.maximum);
            b->setValue(step.value);
        }
        settle();
        EXPECT_EQ(onScreen(window), onScreen(plainWindow));
    }
}

TEST_F(QuietScrollBarTest, ShowsWhatTheToolkitsOwnBarShowsAsItsSliderShrinksOrGrows) {
    // A conversation's first lines: the range grows a line at a time from
    // nothing, the bar following its end, and a cleared log starts again.
    const struct {
        const char* change;
        int from;
        int to;
        int step;
        bool followed;
    } runs[] = {
        {"lines one at a time, followed", 0, 60, 1, true},
        {"several lines at a time, followed", 60, 200, 7, true},
        {"lines one at a time, scrolled up", 200, 240, 1, false},
        {"lines going, followed", 240, 0, -9, true},
    };
    for (const auto& run : runs) {
        // Runs both ways: the last run goes 240, 231 and so on to 6, and stops there because -3 is
        // below its end.
        for (int maximum = run.from; run.step > 0 ? maximum <= run.to : maximum >= run.to; maximum += run.step) {
            SCOPED_TRACE(::testing::Message() << run.change << ", range 0-" << maximum);
            for (QScrollBar* b : {static_cast<QScrollBar*>(&bar), &plain}) {
                b->setRange(0, maximum);
                if (run.followed) b->setValue(maximum);
            }
            settle();
            ASSERT_EQ(onScreen(window), onScreen(plainWindow));
        }
    }
}

TEST_F(QuietScrollBarTest, WhatLiesBehindItIsNotRedrawnWithIt) {
    PaintCounter behind{window};
    for (int maximum = 0; maximum <= 40; ++maximum) {
        bar.setRange(0, maximum);
        bar.setValue(maximum);
        settle();
    }
    // Without a paint of the bar itself, the zero below would prove nothing.
    EXPECT_GT(counter.paints, 0);
    EXPECT_EQ(behind.paints, 0);
}

TEST_F(QuietScrollBarTest, AClickInItsTroughMovesAndRedrawsIt) {
    // With the value at 1000 the slider is at the bottom, so y = 60 is in the trough above it. One
    // page up would give 980, but any lower value passes.
    QTest::mouseClick(&bar, Qt::LeftButton, {}, QPoint(8, 60));
    settle();
    EXPECT_LT(bar.value(), 1000);
    EXPECT_GE(counter.paints, 1);
}

}  // namespace
}  // namespace quib::widgets
