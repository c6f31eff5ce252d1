#include "window/About1.h"

#include <QGroupBox>
#include <QGuiApplication>
#include <QPalette>

#include "common/BuildSettings.h"
#include "window/Controls.h"
#include "window/Twips.h"

namespace quib::window {

namespace {

const QColor kLightGrey(192, 192, 192);

}  // namespace

QRect About1::openingGeometry() { return twipRect(2865, 3015, 6630, 2925); }

About1::About1(QWidget* parent) : QWidget(parent, Qt::Window) {
    setObjectName(QStringLiteral("About1"));
    setWindowTitle(QStringLiteral("About"));
    setWindowIcon(quibIcon());
    setFont(defaultFont());
    QPalette grey = palette();
    grey.setColor(QPalette::Window, kLightGrey);
    setPalette(grey);
    setAutoFillBackground(true);
    setGeometry(openingGeometry());

    // A frame without a caption that fills the window and holds the labels.
    auto* frame = new QGroupBox(this);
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
    // A label's own default background is the system's, not the grey of the frame.
    addLabel(frame, {.name = "Label1",
                     .rect = twipRect(120, 2400, 6375, 375),
                     .text = fromSetting(build::kContactAddress),
                     .font = arialBold(12),
                     .alignment = Qt::AlignHCenter,
                     .background = {.colour = QGuiApplication::palette().color(QPalette::Window)}});
}

}  // namespace quib::window
