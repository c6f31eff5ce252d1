// What the floors of the window figures paint: the pixels of quib's two
// windows on the built-in messenger, drawn with bare Qt into one widget a
// window. Texts in the same faces, sizes and weights, where Quib's layouts put
// them at Quib's face (the places are written down here, not laid out); the
// controls' frames, boxes, buttons and arrows drawn by the style, as the
// controls have them drawn. scripts/bench checks that the floors show the
// very pixels quib shows. Each part is drawn only where the region asked for
// meets it, so that a floor repaints no more than what changed.
#pragma once

#include <QFont>
#include <QFontMetrics>
#include <QPainter>
#include <QRegion>
#include <QString>
#include <QStyle>
#include <QStyleOption>
#include <QTextLayout>
#include <QWidget>

#include <string_view>

#include "common/BuildSettings.h"

namespace quib::bench::floor {

inline QString fromBuild(std::string_view setting) {
    return QString::fromUtf8(setting.data(), static_cast<qsizetype>(setting.size()));
}

inline QFont face(qreal points, bool bold) {
    QFont font;
    font.setFamilies({QStringLiteral("Arial"), QStringLiteral("Liberation Sans")});
    font.setPointSizeF(points);
    font.setBold(bold);
    return font;
}

// The main window, in its own pixels.
inline constexpr QSize kMainSize(573, 417);
inline constexpr QRect kMenuBar(0, 0, 573, 18);
inline constexpr QRect kForm(0, 18, 573, 399);
inline constexpr QRect kTitle(0, 10, 577, 57);
inline constexpr QRect kBar(520, 67, 41, 276);
inline constexpr QRect kCaption(96, 346, 465, 17);
inline constexpr QRect kNames(0, 370, 561, 41);
inline constexpr QRect kClear(0, 346, 73, 17);
inline constexpr QRect kLog(0, 66, 513, 277);      // its frame
inline constexpr QRect kLogInside(1, 67, 511, 275);  // rows, and the scroll bar once there is one
inline constexpr int kScrollBarWidth = 14;

// The conversation window.
inline constexpr QSize kConversationSize(420, 440);
inline constexpr QRect kSignedIn(11, 11, 398, 13);
inline constexpr QRect kHistory(11, 30, 398, 273);  // its frame
inline constexpr QRect kHistoryLines(12, 31, 382, 271);
inline constexpr QRect kHistoryBar(394, 31, 14, 271);
inline constexpr int kHistoryMargin = 4;
inline constexpr QRect kInputLabel(11, 309, 398, 13);
inline constexpr QRect kInput(11, 328, 312, 22);
inline constexpr QRect kSend(329, 328, 80, 21);
inline constexpr QRect kHint(11, 356, 398, 26);
inline constexpr QRect kContactLabel(11, 388, 398, 13);
inline constexpr QRect kContactInput(11, 407, 312, 22);
inline constexpr QRect kContactSend(329, 407, 80, 21);

inline QString nickname() { return QStringLiteral("Me [Quib Loaded]"); }
inline QString hint() {
    return QStringLiteral("Try \"hi\", \"ty\", \"brb\" or \"options\" as Ann: Quib answers only whole messages that "
                          "match its table exactly, capitals and blanks included.");
}

// A label's text as a label draws it: from the top of its box, wrapped at words.
inline void label(QPainter& painter, const QRect& box, Qt::Alignment alignment, const QString& text) {
    painter.drawText(box, static_cast<int>(alignment | Qt::AlignTop) | Qt::TextWordWrap, text);
}

// The sunken frame of one pixel around a list or text box, drawn where the region meets it.
inline void sunkenFrame(QPainter& painter, const QWidget& window, const QRect& box, const QRegion& asked) {
    if (!asked.intersects(QRegion(box).subtracted(box.adjusted(1, 1, -1, -1)))) return;
    QStyleOptionFrame frame;
    frame.initFrom(&window);
    frame.rect = box;
    frame.state |= QStyle::State_Sunken;
    frame.frameShape = QFrame::StyledPanel;
    frame.lineWidth = 1;
    frame.midLineWidth = 0;
    window.style()->drawControl(QStyle::CE_ShapedFrame, &frame, &painter, nullptr);
}

inline void fill(QPainter& painter, const QRegion& region, const QColor& colour) {
    for (const QRect& r : region) painter.fillRect(r, colour);
}

// A vertical scroll bar at its end, whose slider the style sizes for the range and page.
inline QStyleOptionSlider scrollBarOption(const QWidget& window, const QRect& box, int maximum, int page) {
    QStyleOptionSlider bar;
    bar.initFrom(&window);
    bar.rect = QRect(QPoint(0, 0), box.size());
    bar.orientation = Qt::Vertical;
    bar.state &= ~QStyle::State_Horizontal;
    bar.minimum = 0;
    bar.maximum = maximum;
    bar.sliderPosition = maximum;
    bar.sliderValue = maximum;
    bar.pageStep = page;
    bar.singleStep = 1;
    bar.subControls = QStyle::SC_All;
    return bar;
}

// Where the slider is drawn: a bar is drawn again only when this changes.
inline QRect sliderOf(const QWidget& window, const QRect& box, int maximum, int page) {
    const QStyleOptionSlider bar = scrollBarOption(window, box, maximum, page);
    return window.style()->subControlRect(QStyle::CC_ScrollBar, &bar, QStyle::SC_ScrollBarSlider, nullptr);
}

inline void scrollBar(QPainter& painter, const QWidget& window, const QRect& box, int maximum, int page) {
    const QStyleOptionSlider bar = scrollBarOption(window, box, maximum, page);
    painter.save();
    // The style draws past the bar's edges, which a bar of its own would clip.
    painter.setClipRect(box);
    painter.translate(box.topLeft());
    window.style()->drawComplexControl(QStyle::CC_ScrollBar, &bar, &painter, nullptr);
    painter.restore();
}

inline void menuBar(QPainter& painter, const QWidget& window) {
    QStyleOptionMenuItem bar;
    bar.initFrom(&window);
    bar.rect = kMenuBar;
    bar.menuRect = bar.rect;
    bar.state = QStyle::State_None;
    bar.menuItemType = QStyleOptionMenuItem::EmptyArea;
    bar.checkType = QStyleOptionMenuItem::NotCheckable;
    window.style()->drawControl(QStyle::CE_MenuBarEmptyArea, &bar, &painter, nullptr);
    const struct {
        const char* text;
        QRect box;
    } entries[] = {{"File", {6, 0, 26, 18}}, {"Options", {38, 0, 46, 18}}, {"Help", {90, 0, 31, 18}}};
    for (const auto& entry : entries) {
        QStyleOptionMenuItem item;
        item.initFrom(&window);
        item.rect = entry.box;
        item.menuRect = bar.rect;
        item.text = QString::fromLatin1(entry.text);
        item.menuItemType = QStyleOptionMenuItem::Normal;
        item.checkType = QStyleOptionMenuItem::NotCheckable;
        item.state |= QStyle::State_Enabled;
        painter.save();
        painter.setClipRect(entry.box);
        window.style()->drawControl(QStyle::CE_MenuBarItem, &item, &painter, nullptr);
        painter.restore();
    }
}

// The bar: white above the level's fill, navy from fillTop down (the calm levels' colour).
inline void bar(QPainter& painter, int fillTop) {
    painter.fillRect(QRect(kBar.topLeft(), QPoint(kBar.right(), fillTop - 1)), Qt::white);
    painter.fillRect(QRect(QPoint(kBar.left(), fillTop), kBar.bottomRight()), QColor(0, 0, 128));
}

// The form under the controls, and what on it never changes: the title, the
// makers' names, the Clear box and the reply log's frame; drawn where the
// region meets them. The bar, the caption's text and the log's inside are
// the caller's.
inline void formStill(QPainter& painter, const QWidget& window, const QRegion& asked) {
    const QPalette& colours = window.palette();
    fill(painter, asked.intersected(kForm).subtracted(kLogInside).subtracted(kBar),
         colours.color(QPalette::Active, QPalette::Button));
    sunkenFrame(painter, window, kLog, asked);
    painter.save();
    // The texts on the form, which ends at the menu bar.
    painter.setClipRect(kForm);
    if (asked.intersects(kTitle & kForm)) {
        painter.setPen(colours.color(QPalette::Active, QPalette::ButtonText));
        painter.setFont(face(27.75, true));
        label(painter, kTitle, Qt::AlignHCenter, QStringLiteral("Quib"));
    }
    if (asked.intersects(kNames)) {
        painter.setPen(Qt::black);
        painter.setFont(face(18, true));
        label(painter, kNames, Qt::AlignHCenter, fromBuild(quib::build::kMakersNames));
    }
    if (asked.intersects(kClear)) {
        QStyleOptionButton clear;
        clear.initFrom(&window);
        clear.rect = kClear;
        clear.text = QStringLiteral("Clear");
        clear.state |= QStyle::State_Off;
        clear.fontMetrics = QFontMetrics(face(9.75, true));
        painter.setFont(face(9.75, true));
        window.style()->drawControl(QStyle::CE_CheckBox, &clear, &painter, nullptr);
    }
    painter.restore();
}

inline void caption(QPainter& painter, const QWidget& window, const QString& text) {
    painter.setPen(window.palette().color(QPalette::Active, QPalette::ButtonText));
    painter.setFont(window.font());
    label(painter, kCaption, Qt::AlignRight, text);
}

// A line of the reply log as the log draws it, as an item view draws one of its items.
inline void logRow(QPainter& painter, const QWidget& window, const QRect& row, const QString& text) {
    QStyleOptionViewItem item;
    item.initFrom(&window);
    item.state &= ~(QStyle::State_MouseOver | QStyle::State_HasFocus);
    item.palette.setCurrentColorGroup(item.state & QStyle::State_Active ? QPalette::Active : QPalette::Inactive);
    item.font = window.font();
    item.fontMetrics = window.fontMetrics();
    item.displayAlignment = Qt::AlignLeft | Qt::AlignVCenter;
    item.decorationAlignment = Qt::AlignCenter;
    item.decorationPosition = QStyleOptionViewItem::Left;
    item.textElideMode = Qt::ElideNone;
    item.showDecorationSelected = true;
    item.features = QStyleOptionViewItem::HasDisplay;
    item.rect = row;
    item.text = text;
    window.style()->drawControl(QStyle::CE_ItemViewItem, &item, &painter, nullptr);
}

// One line of the conversation's history, its top at top, as the history draws it.
inline void historyLine(QPainter& painter, const QWidget& window, int top, const QString& text) {
    const QFontMetrics metrics = window.fontMetrics();
    const int leading = (metrics.lineSpacing() - metrics.height()) / 2;
    painter.setPen(window.palette().color(QPalette::Active, QPalette::Text));
    painter.drawText(QPoint(kHistoryLines.left() + kHistoryMargin, top + leading + metrics.ascent()), text);
}

// Where a paragraph of the history breaks into lines: at words, to the text's width.
template <class Line>
void historyParagraph(const QWidget& window, const QString& paragraph, Line&& line) {
    QTextLayout layout(paragraph, window.font());
    layout.beginLayout();
    for (QTextLine broken = layout.createLine(); broken.isValid(); broken = layout.createLine()) {
        broken.setLineWidth(kHistoryLines.width() - 2 * kHistoryMargin);
        line(paragraph.mid(broken.textStart(), broken.textLength()));
    }
    layout.endLayout();
}

// A text box, with the focus's frame and the text cursor when it has the focus in the active window.
inline void box(QPainter& painter, const QWidget& window, const QRect& at, bool focused) {
    QStyleOptionFrame frame;
    frame.initFrom(&window);
    frame.rect = at;
    frame.lineWidth = window.style()->pixelMetric(QStyle::PM_DefaultFrameWidth, &frame, nullptr);
    frame.midLineWidth = 0;
    frame.state |= QStyle::State_Sunken;
    const bool shown = focused && window.isActiveWindow();
    if (shown) frame.state |= QStyle::State_HasFocus;
    window.style()->drawPrimitive(QStyle::PE_PanelLineEdit, &frame, &painter, nullptr);
    // The cursor: a line of the font's height at the start of the text, centred.
    const int tall = window.fontMetrics().height();
    if (shown)
        painter.fillRect(QRect(at.left() + 3, at.top() + (at.height() - tall + 1) / 2, 1, tall),
                         window.palette().color(QPalette::Text));
}

inline void button(QPainter& painter, const QWidget& window, const QRect& at, const QString& text) {
    QStyleOptionButton option;
    option.initFrom(&window);
    option.rect = at;
    option.text = text;
    option.state |= QStyle::State_Raised;
    window.style()->drawControl(QStyle::CE_PushButton, &option, &painter, nullptr);
}

// The conversation window but for the inside of the history (its lines and
// its scroll bar, the caller's), where the region meets it; the contact's box
// has the focus.
inline void conversationStill(QPainter& painter, const QWidget& window, const QRegion& asked) {
    const QPalette& colours = window.palette();
    fill(painter, asked.subtracted(kHistory.adjusted(1, 1, -1, -1)), colours.color(QPalette::Window));
    sunkenFrame(painter, window, kHistory, asked);
    painter.setPen(colours.color(QPalette::WindowText));
    painter.setFont(window.font());
    if (asked.intersects(kSignedIn))
        label(painter, kSignedIn, Qt::AlignLeft, QStringLiteral("Signed in as ") + nickname() + QStringLiteral(" (Away)"));
    if (asked.intersects(kInputLabel))
        label(painter, kInputLabel, Qt::AlignLeft, QStringLiteral("You (") + nickname() + QStringLiteral(") type:"));
    if (asked.intersects(kHint)) label(painter, kHint, Qt::AlignLeft, hint());
    if (asked.intersects(kContactLabel)) label(painter, kContactLabel, Qt::AlignLeft, QStringLiteral("Ann types:"));
    if (asked.intersects(kInput)) box(painter, window, kInput, false);
    if (asked.intersects(kSend)) button(painter, window, kSend, QStringLiteral("Send"));
    if (asked.intersects(kContactInput)) box(painter, window, kContactInput, true);
    if (asked.intersects(kContactSend)) button(painter, window, kContactSend, QStringLiteral("Send as Ann"));
}

// The greeting Quib types into the conversation when it starts, as the history shows it.
inline QStringList greeting() {
    return {nickname() + QStringLiteral(": Hello I Am Quib, An Msn Messenger Assistant"),
            nickname() + QStringLiteral(": Visit My Website At ") + fromBuild(quib::build::kSiteAddress) +
                QStringLiteral(" And Download Me")};
}

}  // namespace quib::bench::floor
