// For profiling only: a vertical scroll bar that repaints only when what it
// shows changes (the slider's rectangle, or whether it stands at either end,
// which greys an arrow), put in place of a scroll area's own bar from outside
// the window. It shows what a message would cost with such a bar in the
// product; MessageBench.cpp installs it when QUIB_BENCH_QUIET_SCROLL_BARS is set.
#pragma once

#include <QAbstractScrollArea>
#include <QMetaObject>
#include <QPaintEvent>
#include <QScrollBar>
#include <QStyle>
#include <QStyleOptionSlider>

namespace quib::bench {

class QuietScrollBar final : public QScrollBar {
public:
    explicit QuietScrollBar(QWidget* parent = nullptr) : QScrollBar(Qt::Vertical, parent) {}

    // Replaces the area's vertical bar with a quiet one of the same settings.
    static void install(QAbstractScrollArea& area) {
        QScrollBar* old = area.verticalScrollBar();
        auto* quiet = new QuietScrollBar;
        quiet->setRange(old->minimum(), old->maximum());
        quiet->setPageStep(old->pageStep());
        quiet->setSingleStep(old->singleStep());
        quiet->setValue(old->value());
        area.setVerticalScrollBar(quiet);
    }

protected:
    // A change is looked at once the event loop turns: a log that drops a
    // line at the top and adds one at the bottom passes through another range
    // on the way back to the same look.
    void sliderChange(SliderChange change) override {
        if (change == SliderOrientationChange) {
            QScrollBar::sliderChange(change);
            return;
        }
        if (pending_) return;
        pending_ = true;
        QMetaObject::invokeMethod(
            this,
            [this] {
                pending_ = false;
                if (shown() != painted_) update();
            },
            Qt::QueuedConnection);
    }

    void paintEvent(QPaintEvent* event) override {
        painted_ = shown();
        QScrollBar::paintEvent(event);
    }

private:
    struct Look {
        QRect slider;
        bool atMinimum = false;
        bool atMaximum = false;
        bool operator!=(const Look& other) const {
            return slider != other.slider || atMinimum != other.atMinimum || atMaximum != other.atMaximum;
        }
    };

    Look shown() const {
        QStyleOptionSlider option;
        initStyleOption(&option);
        return {style()->subControlRect(QStyle::CC_ScrollBar, &option, QStyle::SC_ScrollBarSlider, this),
                value() == minimum(), value() == maximum()};
    }

    Look painted_;
    bool pending_ = false;
};

}  // namespace quib::bench
