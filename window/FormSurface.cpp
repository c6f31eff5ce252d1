#include "window/FormSurface.h"

#include <algorithm>
#include <cmath>

#include <QAccessible>
#include <QAccessibleWidget>
#include <QPaintEvent>

namespace quib::window {

namespace {

// The controls a reader can reach: the hidden ones are the window's string
// fields, not something the user sees.
class FormAccessible final : public QAccessibleWidget {
public:
    explicit FormAccessible(QWidget* surface) : QAccessibleWidget(surface, QAccessible::Client) {}

    int childCount() const override { return static_cast<int>(shown().size()); }
    QAccessibleInterface* child(int index) const override {
        const QList<QWidget*> children = shown();
        return index >= 0 && index < children.size() ? QAccessible::queryAccessibleInterface(children[index])
                                                     : nullptr;
    }
    int indexOfChild(const QAccessibleInterface* child) const override {
        if (!child || !child->object()) return -1;
        return static_cast<int>(shown().indexOf(qobject_cast<QWidget*>(child->object())));
    }

private:
    QList<QWidget*> shown() const {
        QList<QWidget*> children;
        for (QObject* o : widget()->children())
            if (auto* w = qobject_cast<QWidget*>(o); w && !w->isWindow() && !w->isHidden()) children.append(w);
        return children;
    }
};

QAccessibleInterface* formFactory(const QString& key, QObject* object) {
    if (key == QLatin1String("quib::window::FormSurface"))
        if (auto* surface = qobject_cast<FormSurface*>(object)) return new FormAccessible(surface);
    return nullptr;
}

}  // namespace

FormSurface::FormSurface(QSize size, QRect bar, QColor background, QWidget* parent)
    : QWidget(parent), bar_(bar & QRect(QPoint(0, 0), size)), background_(background) {
    static const bool installed = [] {
        QAccessible::installFactory(formFactory);
        return true;
    }();
    (void)installed;
    setFixedSize(size);
    setAttribute(Qt::WA_OpaquePaintEvent);
    // Sharp on a scaled desktop: one image pixel per device pixel.
    const qreal ratio = devicePixelRatioF();
    image_ = QImage(bar_.size() * ratio, QImage::Format_RGB32);
    image_.setDevicePixelRatio(ratio);
    image_.fill(background);
}

void FormSurface::setBackground(QColor background) {
    background_ = background;
    update(QRegion(rect()).subtracted(bar_));
}

void FormSurface::beginDrawing() {
    if (!painter_) {
        painter_.emplace(&image_);
        painter_->translate(-bar_.topLeft());
    }
}

void FormSurface::fill(const QRect& pixels, QColor colour) {
    if (!painter_) return;
    const QRect kept = pixels & bar_;
    if (kept.isEmpty()) return;
    painter_->fillRect(kept, colour);
    dirty_ |= kept;
}

void FormSurface::endDrawing() {
    if (!painter_) return;
    painter_.reset();
    if (!dirty_.isEmpty()) update(dirty_);
    dirty_ = QRect();
}

void FormSurface::paintEvent(QPaintEvent* event) {
    QPainter painter(this);
    const QRegion asked = event->region();
    for (const QRect& plain : asked.subtracted(bar_)) painter.fillRect(plain, background_);
    const qreal ratio = image_.devicePixelRatio();
    // The bar in bands of a few rows: the toolkit hands a taller copy out to
    // its helper threads, which costs more in waking them than it saves for a
    // copy of this size, and leaves them to wake once more half a minute later
    // to end. On a scaled screen a band is a whole number of image rows too.
    constexpr int kBandRows = 64;
    int band = std::max(1, static_cast<int>(kBandRows / ratio));
    while (band > 1 && std::abs(band * ratio - std::round(band * ratio)) > 1e-6) --band;
    if (std::abs(band * ratio - std::round(band * ratio)) > 1e-6) band = height();
    for (const QRect& dirty : asked.intersected(bar_)) {
        for (int top = dirty.top(); top <= dirty.bottom(); top += band) {
            const QRect part(dirty.left(), top, dirty.width(), std::min(band, dirty.bottom() + 1 - top));
            painter.drawImage(part, image_,
                              QRectF(QPointF(part.topLeft() - bar_.topLeft()) * ratio, QSizeF(part.size()) * ratio));
        }
    }
}

}  // namespace quib::window
