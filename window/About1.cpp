#include "window/About1.h"

#include <QGroupBox>
#include <QPainter>
#include <QPalette>
#include <qdrawutil.h>

#include "common/BuildSettings.h"
#include "window/Colours.h"
#include "window/Controls.h"
#include "window/Twips.h"

namespace quib::window {

namespace {

const QColor kLightGrey(192, 192, 192);

// A captionless frame in the window's grey, edged by an etched line in the
// shades of that grey. The style would draw its own panel, a shade darker,
// over the grey.
class Frame final : public QGroupBox {
public:
    explicit Frame(QWidget* parent) : QGroupBox(parent) {}

protected:
    void paintEvent(QPaintEvent*) override {
        QPainter painter(this);
        painter.fillRect(rect(), kLightGrey);
        QPalette edge = palette();
        edge.setColor(QPalette::Light, QColor(255, 255, 255));
        edge.setColor(QPalette::Dark, QColor(128, 128, 128));
        qDrawShadeRect(&painter, rect(), edge, true, 1, 0);
    }
};

}  // namespace

QRect About1::openingGeometry() { return twipRect(2865, 3015, 6630, 2925); }

About1::About1(QWidget* parent) : QWidget(parent, Qt::Window) {
    setObjectName(QStringLiteral("About1"));
    setWindowTitle(QStringLiteral("About"));
    setWindowIcon(quibIcon());
    setFont(defaultFont());
    // The grey is the window's own; its texts are the desktop's where they read
    // on that grey, and black where a dark desktop would make them light.
    QPalette grey = palette();
    grey.setColor(QPalette::Window, kLightGrey);
    grey.setColor(QPalette::WindowText, readableOn(grey.color(QPalette::WindowText), kLightGrey));
    setPalette(grey);
    setAutoFillBackground(true);
    setGeometry(openingGeometry());

    // A frame without a caption that fills the window and holds the labels.
    auto* frame = new Frame(this);
    frame->setObjectName(QStringLiteral("Frame1"));
    frame->setGeometry(twipRect(0, 0, 6615, 2895));
    frame->setPalette(grey);
    frame->setAutoFillBackground(true);

    const QString site = fromSetting(build::kSiteAddress);
    addLabel(frame, {.name = "About",
                     .rect = twipRect(120, 240, 6375, 975),
                     .text = QStringLiteral("Quib Is An Advanced MSN Messenger Assistant, Made By ") +
                             fromSetting(build::kMakersNames),
                     .font = arialBold(12),
                     .alignment = Qt::AlignHCenter,
                     .background = {.colour = kLightGrey}});
    addLabel(frame, {.name = "Label2",
                     .rect = twipRect(120, 1080, 6375, 1215),
                     .text = QStringLiteral("Quib Is Updated Daily, Please Check The Website ") + site +
                             QStringLiteral(" Or Email Us At"),
                     .font = arialBold(14.25),
                     .alignment = Qt::AlignHCenter,
                     .background = {.transparent = true}});
    // Left at the default, which on the desktop the window was drawn on was
    // this same grey: no band of another colour across the frame.
    addLabel(frame, {.name = "Label1",
                     .rect = twipRect(120, 2400, 6375, 375),
                     .text = fromSetting(build::kContactAddress),
                     .font = arialBold(12),
                     .alignment = Qt::AlignHCenter,
                     .background = {.colour = kLightGrey}});
}

}  // namespace quib::window
