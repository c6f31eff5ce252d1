#include "window/Controls.h"

#include <QPalette>
#include <QPixmap>

#include "window/Twips.h"

namespace {
#include "window/quib.xpm"
}  // namespace

namespace quib::window {

namespace {

// Arial where it is installed, else the face of Arial's measures that Quib's
// set-up installs, named too so as not to rest on the desktop's aliases.
QFont arial() {
    QFont font;
    font.setFamilies({QStringLiteral("Arial"), QStringLiteral("Liberation Sans")});
    return font;
}

}  // namespace

QFont arialBold(qreal pointSize) {
    QFont font = arial();
    font.setPointSizeF(pointSize);
    font.setBold(true);
    return font;
}

QFont defaultFont() {
    QFont font = arial();
    font.setPointSizeF(8);
    return font;
}

QIcon quibIcon() {
    // Read from its picture once: both windows carry it, and so may About and
    // Help. Kept for the whole run, and never destroyed after the toolkit is.
    static const QIcon* const icon = new QIcon(QPixmap(quib_xpm));
    return *icon;
}

QLabel* addLabel(QWidget* parent, const LabelLayout& layout) {
    auto* label = new QLabel(parent);
    label->setObjectName(QString::fromLatin1(layout.name));
    label->setTextFormat(Qt::PlainText);
    label->setText(layout.text);
    label->setWordWrap(true);
    // Text starts at the top of the box, as in a list of captions; only the
    // horizontal alignment varies.
    label->setAlignment(layout.alignment | Qt::AlignTop);
    label->setGeometry(layout.rect);
    if (layout.font) label->setFont(*layout.font);
    QPalette palette = label->palette();
    if (layout.background.colour) palette.setColor(QPalette::Window, *layout.background.colour);
    if (layout.textColour) palette.setColor(QPalette::WindowText, *layout.textColour);
    label->setPalette(palette);
    label->setAutoFillBackground(!layout.background.transparent);
    return label;
}

}  // namespace quib::window
