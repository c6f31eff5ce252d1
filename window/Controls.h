// Building blocks shared by Quib's windows: labels as the layouts describe
// them, placed absolutely, and the icon every window carries.
#pragma once

#include <QColor>
#include <QFont>
#include <QIcon>
#include <QLabel>
#include <QRect>
#include <QString>
#include <optional>
#include <string_view>

#include "widgets/CoreText.h"

namespace quib::window {

// The core's UTF-16 texts and the build's UTF-8 settings, as Qt strings.
using widgets::fromCore;
inline QString fromSetting(std::string_view setting) {
    return QString::fromUtf8(setting.data(), static_cast<qsizetype>(setting.size()));
}

// Quib's 32 x 32 icon.
QIcon quibIcon();

// The main window's title, which Quib's message boxes carry too.
inline QString quibCaption() { return QStringLiteral("Quib - MSN Messenger Assistant"); }

// The font of every control whose font the layouts leave at the default: the
// system's 8 pt dialog font where they were drawn; Arial of that size is the
// nearest face available everywhere.
QFont defaultFont();

// How a label's background is drawn: in a colour of its own, or not at all
// so that whatever lies behind it shows through.
struct LabelBackground {
    bool transparent = false;
    std::optional<QColor> colour = std::nullopt;  // none: the palette it inherits
};

struct LabelLayout {
    const char* name = nullptr;
    QRect rect = {};  // in pixels, relative to the parent
    QString text = {};
    std::optional<QFont> font = std::nullopt;  // none: the parent's
    Qt::Alignment alignment = Qt::AlignLeft;
    LabelBackground background = {};
    std::optional<QColor> textColour = std::nullopt;
};

// A plain-text label that wraps at word boundaries and never treats '&' as a
// mnemonic (the makers' names may contain one).
QLabel* addLabel(QWidget* parent, const LabelLayout& layout);

}  // namespace quib::window
