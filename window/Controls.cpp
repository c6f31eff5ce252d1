#include "window/Controls.h"

#include <QPalette>
#include <QPixmap>

#include "window/Twips.h"

namespace {
#include "window/quib.xpm"
}  // namespace

namespace quib::window {

QFont arialBold(qreal pointSize) {
    QFont font(QStringLiteral("Arial"));
    font.setPointSizeF(pointSize);
    font.setBold(true);
    return font;
}

QFont defaultFont() {
    QFont font(QStringLiteral("Arial"));
    font.setPointSizeF(8);
    return font;
}

QIcon quibIcon() { return QIcon(QPixmap(quib_xpm)); }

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
