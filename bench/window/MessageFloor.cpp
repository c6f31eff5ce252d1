// The floor of one answered message through both windows: bare Qt making the
// same visible changes in two windows of the same sizes, places and fonts.
// In the first, two fills of the bar and one new text row in the list, all
// drawn into the window's persistent image and repainted from it; in the
// second, a text area scrolled up by two lines with the two new lines drawn.
// Nothing else: no model, no layout of text beyond drawing it, no scroll bar.
#include <QApplication>
#include <QFont>
#include <QFontMetrics>
#include <QImage>
#include <QPainter>
#include <QPaintEvent>
#include <QWidget>

#include <deque>

#include "bench/window/MessageClock.h"

namespace {

// The main window's client area, the bar and the list, in pixels, as Quib lays them out.
const QRect kClient(130, 130, 573, 399);
const QRect kBar(520, 48, 41, 277);
const QRect kList(2, 50, 509, 273);

class Surface final : public QWidget {
public:
    Surface() : image_(kClient.size(), QImage::Format_RGB32) {
        QFont font(QStringLiteral("Arial"));
        font.setPointSizeF(8);
        setFont(font);
        image_.fill(QColor(212, 208, 200));
        QPainter(&image_).fillRect(kList, Qt::white);
        setAttribute(Qt::WA_OpaquePaintEvent);
        setFixedSize(kClient.size());
        move(kClient.topLeft());
        rowHeight_ = QFontMetrics(font).height();
    }

    void message(bool rise, const QString& row) {
        const QRect fill(QPoint(520, rise ? 179 : 183), QPoint(560, 324));
        const QRect text(kList.left(), kList.top() + (next_++ % (kList.height() / rowHeight_)) * rowHeight_,
                         kList.width(), rowHeight_);
        QPainter painter(&image_);
        painter.fillRect(kBar, Qt::white);
        painter.fillRect(fill, QColor(0, 0, 128));
        painter.fillRect(text, Qt::white);
        painter.setFont(font());
        painter.drawText(text, Qt::AlignLeft | Qt::AlignVCenter, row);
        painter.end();
        update(kBar);
        update(text);
    }

protected:
    void paintEvent(QPaintEvent* event) override {
        QPainter painter(this);
        for (const QRect& r : event->region()) painter.drawImage(r, image_, r);
    }

private:
    QImage image_;
    int rowHeight_ = 1;
    int next_ = 0;
};

// A text area that shows its latest lines at the bottom: a new line scrolls
// the others up, and only the new lines are drawn.
class TextArea final : public QWidget {
public:
    explicit TextArea(QWidget* parent) : QWidget(parent) {
        setAttribute(Qt::WA_OpaquePaintEvent);
        lineHeight_ = fontMetrics().height();
    }

    void append(const QString& first, const QString& second) {
        for (const QString* line : {&first, &second}) {
            lines_.push_back(*line);
            if (lines_.size() > 64) lines_.pop_front();
        }
        scroll(0, -2 * lineHeight_);
    }

protected:
    void paintEvent(QPaintEvent* event) override {
        QPainter painter(this);
        painter.fillRect(event->rect(), Qt::white);
        int bottom = height();
        for (auto line = lines_.rbegin(); line != lines_.rend() && bottom > event->rect().top(); ++line) {
            const QRect row(4, bottom - lineHeight_, width() - 8, lineHeight_);
            if (row.intersects(event->rect())) painter.drawText(row, Qt::AlignLeft | Qt::AlignVCenter, *line);
            bottom -= lineHeight_;
        }
    }

private:
    std::deque<QString> lines_;
    int lineHeight_ = 1;
};

}  // namespace

int main(int argc, char** argv) {
    QApplication app(argc, argv);
    QWidget conversation;
    conversation.setGeometry(kClient.right() + 40, kClient.top(), 420, 440);
    auto* area = new TextArea(&conversation);
    area->setGeometry(11, 31, 398, 300);
    conversation.show();
    Surface main;
    main.show();

    bool rise = true;
    long n = 0;
    const QString replies[] = {QStringLiteral("Quib: Hello "), QStringLiteral("Quib: Oops, Never Mind ")};
    return quib::bench::timeMessages(argc, argv, [&] {
        const QString said = rise ? QStringLiteral("Ann: hi") : QStringLiteral("Ann: oops");
        main.message(rise, QStringLiteral("Ann: ") + replies[rise ? 0 : 1] + QString::number(n++));
        area->append(said, replies[rise ? 0 : 1]);
        rise = !rise;
    });
}
