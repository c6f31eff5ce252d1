/*
 * Range, value and step changes queue a single comparison, which runs later from the event loop
 * and asks for a repaint if the look differs from the one recorded at the last paint. Painting
 * records the look, and a change event clears the record, so that the next comparison asks for a
 * repaint whatever it finds.
 */
#include "widgets/QuietScrollBar.h"

#include <QEvent>
#include <QMetaObject>
#include <QPaintEvent>
#include <QStyle>
#include <QStyleOptionSlider>

namespace quib::widgets {

QuietScrollBar::QuietScrollBar(QWidget* parent) : QScrollBar(Qt::Vertical, parent) {}

void QuietScrollBar::sliderChange(SliderChange change) {
    if (change != SliderRangeChange && change != SliderValueChange && change != SliderStepsChange) {
        QScrollBar::sliderChange(change);
        return;
    }
    // The check already queued covers this change too, since it reads the slider only when it
    // runs.
    if (checkPending_) return;
    checkPending_ = true;
    QMetaObject::invokeMethod(this, &QuietScrollBar::checkLooks, Qt::QueuedConnection);
}

void QuietScrollBar::checkLooks() {
    checkPending_ = false;
    if (!painted_ || *painted_ != looks()) update();
}

void QuietScrollBar::paintEvent(QPaintEvent* event) {
    QScrollBar::paintEvent(event);
    painted_ = looks();
}

void QuietScrollBar::changeEvent(QEvent* event) {
    // A new style, palette or state draws differently whatever the slider does.
    painted_.reset();
    QScrollBar::changeEvent(event);
}

QuietScrollBar::Looks QuietScrollBar::looks() const {
    QStyleOptionSlider option;
    initStyleOption(&option);
    return {style()->subControlRect(QStyle::CC_ScrollBar, &option, QStyle::SC_ScrollBarSlider, this),
            value() == minimum(), value() == maximum()};
}

}  // namespace quib::widgets
