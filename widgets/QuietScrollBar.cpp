#include "widgets/QuietScrollBar.h"

#include <QEvent>
#include <QRegion>
#include <QMetaObject>
#include <QPaintEvent>
#include <QPainter>
#include <QStyle>
#include <QStyleOptionSlider>
#include <algorithm>
#include <cstdlib>

namespace quib::widgets {

namespace {

// How far from its end the slider's rounded, outlined edge reaches.
constexpr int kEdge = 4;

}  // namespace

QuietScrollBar::QuietScrollBar(QWidget* parent) : QScrollBar(Qt::Vertical, parent) {}

bool QuietScrollBar::event(QEvent* event) {
    const bool handled = QScrollBar::event(event);
    // The style fills every pixel of the bar with its groove, so what lies
    // behind it (the scroll area's container, frame and window) need not be
    // drawn again each time the bar is. The style's polish clears the mark, so
    // it is set again after each.
    if (event->type() == QEvent::Polish || event->type() == QEvent::StyleChange)
        setAttribute(Qt::WA_OpaquePaintEvent);
    return handled;
}

void QuietScrollBar::sliderChange(SliderChange change) {
    if (change != SliderRangeChange && change != SliderValueChange && change != SliderStepsChange) {
        QScrollBar::sliderChange(change);
        return;
    }
    if (checkPending_) return;
    checkPending_ = true;
    QMetaObject::invokeMethod(this, &QuietScrollBar::checkLooks, Qt::QueuedConnection);
}

void QuietScrollBar::checkLooks() {
    checkPending_ = false;
    const Looks now = looks();
    if (painted_ && *painted_ == now) return;
    if (!painted_ || painted_->atTop != now.atTop || painted_->atBottom != now.atBottom ||
        painted_->slider.left() != now.slider.left() || painted_->slider.right() != now.slider.right()) {
        update();
        return;
    }
    // Only the slider's ends moved: the groove and the slider's body look the
    // same on every row, so the rows between each end's old and new place
    // (and the few its rounded edge takes) are all that change.
    QRegion changed;
    const auto between = [&](int a, int b) {
        if (a != b) changed += QRect(0, std::min(a, b) - kEdge, width(), std::abs(a - b) + 1 + 2 * kEdge);
    };
    between(painted_->slider.top(), now.slider.top());
    between(painted_->slider.bottom(), now.slider.bottom());
    update(changed);
}

void QuietScrollBar::paintEvent(QPaintEvent* event) {
    // Under the pointer or held, a part may be drawn lit or pressed, which the
    // toolkit's own paint knows; otherwise the style is asked only for the
    // parts the rows to draw meet (an arrow left out costs its whole drawing).
    if (underMouse() || isSliderDown()) {
        QScrollBar::paintEvent(event);
    } else {
        QPainter painter(this);
        QStyleOptionSlider option;
        initStyleOption(&option);
        option.subControls = QStyle::SC_None;
        option.activeSubControls = QStyle::SC_None;
        const QRect dirty = event->rect();
        for (const QStyle::SubControl part :
             {QStyle::SC_ScrollBarGroove, QStyle::SC_ScrollBarAddLine, QStyle::SC_ScrollBarSubLine,
              QStyle::SC_ScrollBarAddPage, QStyle::SC_ScrollBarSubPage, QStyle::SC_ScrollBarFirst,
              QStyle::SC_ScrollBarLast, QStyle::SC_ScrollBarSlider}) {
            if (style()->subControlRect(QStyle::CC_ScrollBar, &option, part, this).intersects(dirty))
                option.subControls |= part;
        }
        style()->drawComplexControl(QStyle::CC_ScrollBar, &option, &painter, this);
    }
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
