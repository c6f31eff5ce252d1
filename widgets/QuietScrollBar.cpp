#include "widgets/QuietScrollBar.h"

#include <QEvent>
#include <QRegion>
#include <QMetaObject>
#include <QPaintEvent>
#include <QPainter>
#include <QStyle>
#include <QStyleOptionSlider>
#include <algorithm>
#include <utility>
#include <vector>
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
    // The check already queued covers this change too, since it reads the slider only when it
    // runs.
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
    QPainter painter(this);
    const Looks now = looks();
    // Under the pointer or held, a part may be drawn lit or pressed, which the
    // toolkit's own paint knows.
    if (underMouse() || isSliderDown()) {
        painter.end();
        QScrollBar::paintEvent(event);
    } else if (event->rect() == rect() || devicePixelRatio() != 1) {
        paintWithStyle(painter, event->rect());
    } else if (!drawFromPicture(painter, event->region(), now)) {
        // A picture taken at other looks may lack a row this one needs.
        if (!picture_ || !(picture_->looks == now)) takePicture();
        if (!drawFromPicture(painter, event->region(), now)) paintWithStyle(painter, event->rect());
    }
    painted_ = now;
}

void QuietScrollBar::paintWithStyle(QPainter& painter, const QRect& dirty) {
    // The style is asked only for the parts the rows to draw meet (an arrow
    // left out costs its whole drawing).
    QStyleOptionSlider option;
    initStyleOption(&option);
    option.subControls = QStyle::SC_None;
    option.activeSubControls = QStyle::SC_None;
    for (const QStyle::SubControl part :
         {QStyle::SC_ScrollBarGroove, QStyle::SC_ScrollBarAddLine, QStyle::SC_ScrollBarSubLine,
          QStyle::SC_ScrollBarAddPage, QStyle::SC_ScrollBarSubPage, QStyle::SC_ScrollBarFirst,
          QStyle::SC_ScrollBarLast, QStyle::SC_ScrollBarSlider}) {
        if (style()->subControlRect(QStyle::CC_ScrollBar, &option, part, this).intersects(dirty))
            option.subControls |= part;
    }
    style()->drawComplexControl(QStyle::CC_ScrollBar, &option, &painter, this);
}

void QuietScrollBar::takePicture() {
    QStyleOptionSlider option;
    initStyleOption(&option);
    option.subControls = QStyle::SC_All;
    option.activeSubControls = QStyle::SC_None;
    Picture picture;
    picture.image = QImage(size(), QImage::Format_ARGB32_Premultiplied);
    picture.image.fill(Qt::transparent);
    {
        QPainter painter(&picture.image);
        style()->drawComplexControl(QStyle::CC_ScrollBar, &option, &painter, this);
    }
    picture.looks = looks();
    picture.freeTop =
        style()->subControlRect(QStyle::CC_ScrollBar, &option, QStyle::SC_ScrollBarSubLine, this).bottom() + 1 + kEdge;
    picture.freeBottom =
        style()->subControlRect(QStyle::CC_ScrollBar, &option, QStyle::SC_ScrollBarAddLine, this).top() - 1 - kEdge;
    picture_ = std::move(picture);
}

bool QuietScrollBar::drawFromPicture(QPainter& painter, const QRegion& region, const Looks& now) const {
    if (!picture_ || picture_->image.size() != size()) return false;
    const Picture& p = *picture_;
    if (p.looks.slider.left() != now.slider.left() || p.looks.slider.right() != now.slider.right()) return false;
    const int top = now.slider.top();
    const int bottom = now.slider.bottom();
    const int pTop = p.looks.slider.top();
    const int pBottom = p.looks.slider.bottom();
    // Slider ends so near that their rows meet are not copied.
    if (bottom - top <= 2 * kEdge + 1 || pBottom - pTop <= 2 * kEdge + 1) return false;
    const auto free = [&](int y) { return y >= p.freeTop && y <= p.freeBottom; };
    const int groove = pTop - kEdge - 1 >= p.freeTop ? p.freeTop
                       : pBottom + kEdge + 1 <= p.freeBottom ? p.freeBottom
                                                             : -1;
    const int body = pTop + kEdge + 1;
    std::vector<std::pair<int, int>> rows;  // the row to draw and the picture's row it is
    for (const QRect& r : region) {
        for (int y = std::max(0, r.top()); y <= std::min(height() - 1, r.bottom()); ++y) {
            int from = body;
            if (y < top - kEdge || y > bottom + kEdge) {
                from = groove;
            } else if (y <= top + kEdge) {
                from = pTop + (y - top);
            } else if (y >= bottom - kEdge) {
                from = pBottom + (y - bottom);
            }
            if (!free(y) || from < 0 || !free(from)) return false;
            rows.emplace_back(y, from);
        }
    }
    for (const auto& [y, from] : rows) painter.drawImage(QPoint(0, y), p.image, QRect(0, from, width(), 1));
    return true;
}

void QuietScrollBar::changeEvent(QEvent* event) {
    // A new style, palette or state draws differently whatever the slider does.
    painted_.reset();
    picture_.reset();
    QScrollBar::changeEvent(event);
}

QuietScrollBar::Looks QuietScrollBar::looks() const {
    QStyleOptionSlider option;
    initStyleOption(&option);
    return {style()->subControlRect(QStyle::CC_ScrollBar, &option, QStyle::SC_ScrollBarSlider, this),
            value() == minimum(), value() == maximum()};
}

}  // namespace quib::widgets
