#include "window/QuibStyle.h"

#include <QApplication>
#include <QIconEngine>
#include <QPainter>
#include <QPointer>
#include <QStyleOption>
#include <QWidget>

namespace quib::window {

namespace {

// An icon that is the style's standard icon, read when first asked for.
class DeferredIcon final : public QIconEngine {
public:
    DeferredIcon(const QStyle* style, QStyle::StandardPixmap which) : style_(style), which_(which) {}

    void paint(QPainter* painter, const QRect& rect, QIcon::Mode mode, QIcon::State state) override {
        icon().paint(painter, rect, Qt::AlignCenter, mode, state);
    }
    QPixmap pixmap(const QSize& size, QIcon::Mode mode, QIcon::State state) override {
        return icon().pixmap(size, mode, state);
    }
    QPixmap scaledPixmap(const QSize& size, QIcon::Mode mode, QIcon::State state, qreal scale) override {
        return icon().pixmap(size, scale, mode, state);
    }
    QSize actualSize(const QSize& size, QIcon::Mode mode, QIcon::State state) override {
        return icon().actualSize(size, mode, state);
    }
    QList<QSize> availableSizes(QIcon::Mode mode, QIcon::State state) override {
        return icon().availableSizes(mode, state);
    }
    bool isNull() override { return icon().isNull(); }
    QString key() const override { return QStringLiteral("QuibDeferredIcon"); }
    QIconEngine* clone() const override { return new DeferredIcon(*this); }

private:
    const QIcon& icon() {
        if (!read_) {
            // The style that deferred it may have gone since: the application's draws in its place.
            if (const QStyle* style = style_ ? style_.data() : QApplication::style()) icon_ = style->standardIcon(which_);
            read_ = true;
        }
        return icon_;
    }

    QPointer<const QStyle> style_;
    QStyle::StandardPixmap which_;
    bool read_ = false;
    QIcon icon_;
};

}  // namespace

QuibStyle::QuibStyle(QStyle* desktop) : QProxyStyle(desktop) {}

QIcon QuibStyle::standardIcon(StandardPixmap which, const QStyleOption* option, const QWidget* widget) const {
    const Qt::LayoutDirection direction =
        option != nullptr ? option->direction
                          : (widget != nullptr ? widget->layoutDirection() : QGuiApplication::layoutDirection());
    // Read later as asked now: only left to right, without an option to heed.
    if ((which == SP_ToolBarHorizontalExtensionButton || which == SP_ToolBarVerticalExtensionButton) &&
        option == nullptr && direction == Qt::LeftToRight)
        return QIcon(new DeferredIcon(baseStyle(), which));
    return QProxyStyle::standardIcon(which, option, widget);
}

void useQuibStyle() {
    if (qobject_cast<QuibStyle*>(QApplication::style()) != nullptr) return;
    // The proxy takes the application's style over, so the application no longer deletes it on the change.
    QApplication::setStyle(new QuibStyle(QApplication::style()));
}

}  // namespace quib::window
