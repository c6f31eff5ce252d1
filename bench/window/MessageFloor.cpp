// The floor of one answered message through both windows: bare Qt making the
// same visible changes as quib, in two windows that show quib's pixels
// (bench/FloorPainting.h; scripts/bench compares them once the messages are
// shown). Per message, in the main window: the bar filled to the new level,
// the caption's new word, and the reply log's new line at its end, the lines
// before it moved up by a copy on the screen once the log is full; in the
// conversation window: the contact's line and the reply, the lines before
// them moved up by a copy. A scroll bar is drawn again only when its slider
// moves, as quib's are. Nothing else: no widget inside the windows, no
// layout, and of the texts only the lines in view.
#include <QApplication>
#include <QEvent>
#include <QPaintEvent>
#include <QPainter>
#include <QWidget>

#include <algorithm>
#include <deque>

#include "bench/FloorPainting.h"
#include "bench/window/MessageClock.h"

namespace {

using namespace quib::bench::floor;

// Where the bar's fill starts at the two levels the messages move between.
constexpr int kCalmFillTop = 204;  // 0, at start and after "oops"
constexpr int kOkFillTop = 201;    // 5, after "hi"

// The lines of a view that shows the end of a text that only grows at the
// end, and what a new line does to it on the screen.
class FollowedLines {
public:
    FollowedLines(int lineHeight, int inView) : lineHeight_(lineHeight), inView_(inView) {}

    // Counted from the first line ever added, dropped ones included.
    long long top() const { return dropped_ + std::max(0LL, count_ - dropped_ - inView_); }
    long long count() const { return count_; }
    // The text of a line still kept; lines above the view are not.
    const QString& line(long long index) const { return kept_[static_cast<std::size_t>(index - keptFrom_)]; }
    bool has(long long index) const { return index >= keptFrom_ && index < count_; }
    int y(long long index) const { return static_cast<int>((index - top()) * lineHeight_); }

    void add(const QString& text) {
        kept_.push_back(text);
        ++count_;
        // The lines in view, and the one below them that the bottom strip shows a part of.
        while (static_cast<long long>(kept_.size()) > inView_ + 1) {
            kept_.pop_front();
            ++keptFrom_;
        }
    }
    // Lines that went at the top, as a history keeping a number of paragraphs drops them.
    void drop(long long lines) { dropped_ += lines; }
    long long dropped() const { return dropped_; }

private:
    int lineHeight_;
    long long inView_;
    long long count_ = 0;
    long long dropped_ = 0;
    long long keptFrom_ = 0;
    std::deque<QString> kept_;
};

// After lines were added: what was in view and stays moved up by a copy (the
// uncovered strip is drawn by the toolkit), and the new lines drawn.
void showAdded(QWidget& window, const QRect& area, int lineHeight, long long movedBy, int newY) {
    const long long whole = area.height() / lineHeight;
    if (movedBy >= whole) {
        window.update(area);
        return;
    }
    if (movedBy > 0) window.scroll(0, -static_cast<int>(movedBy) * lineHeight, area);
    const int top = std::clamp(newY, 0, area.height());
    if (top < area.height()) window.update(QRect(area.left(), area.top() + top, area.width(), area.height() - top));
}

class MainWindow final : public QWidget {
public:
    MainWindow()
        : rowHeight_(QFontMetrics(face(8, false)).height()),
          page_(kLogInside.height() / rowHeight_),
          log_(rowHeight_, page_) {
        setObjectName(QStringLiteral("FloorMain"));
        setAttribute(Qt::WA_OpaquePaintEvent);
        setFont(face(8, false));
        setFixedSize(kMainSize);
    }

    void message(bool hi) {
        fillTop_ = hi ? kOkFillTop : kCalmFillTop;
        caption_ = hi ? QStringLiteral("Quib's is Ok") : QStringLiteral("Quib's is Normal");
        update(kBar);
        update(kCaption);
        const bool hadBar = log_.count() > page_;
        const long long shownFrom = log_.top();
        const long long existed = log_.count();
        log_.add(hi ? QStringLiteral("Ann: Hello ") : QStringLiteral("Ann: Oops What? What Did You Do :S"));
        if (log_.count() > page_ && !hadBar) {
            update(kLogInside);  // the bar comes, and every line is narrower
        } else {
            showAdded(*this, rows(), rowHeight_, log_.top() - shownFrom, log_.y(existed));
        }
        if (log_.count() > page_) {
            const QRect slider = sliderOf(*this, logBar(), static_cast<int>(log_.count() - page_), page_);
            if (slider != slider_) update(logBar());
            slider_ = slider;
        }
    }

protected:
    void paintEvent(QPaintEvent* event) override {
        QPainter painter(this);
        const QRegion asked = event->region();
        if (asked.intersects(kMenuBar)) menuBar(painter, *this);
        formStill(painter, *this, asked);
        if (asked.intersects(kBar)) bar(painter, fillTop_);
        if (asked.intersects(kCaption)) caption(painter, *this, caption_);
        const QRect area = rows();
        const QRegion inside = asked.intersected(area);
        if (!inside.isEmpty()) {
            fill(painter, inside, palette().color(QPalette::Base));
            const QRect dirty = inside.boundingRect();
            for (long long row = log_.top() + (dirty.top() - area.top()) / rowHeight_;
                 log_.has(row) && log_.y(row) + area.top() <= dirty.bottom(); ++row)
                logRow(painter, *this, QRect(area.left(), area.top() + log_.y(row), area.width(), rowHeight_),
                       log_.line(row));
        }
        if (log_.count() > page_ && asked.intersects(logBar()))
            scrollBar(painter, *this, logBar(), static_cast<int>(log_.count() - page_), page_);
    }

private:
    QRect rows() const {
        return log_.count() > page_ ? kLogInside.adjusted(0, 0, -kScrollBarWidth, 0) : kLogInside;
    }
    static QRect logBar() {
        return {kLogInside.right() + 1 - kScrollBarWidth, kLogInside.top(), kScrollBarWidth, kLogInside.height()};
    }

    int rowHeight_;
    int page_;
    FollowedLines log_;
    QRect slider_;
    int fillTop_ = kCalmFillTop;
    QString caption_ = QStringLiteral("Quib's is Normal");
};

class ConversationWindow final : public QWidget {
public:
    ConversationWindow()
        : lineHeight_(QFontMetrics(face(8, false)).lineSpacing()),
          inView_(kHistoryLines.height() / lineHeight_),
          lines_(lineHeight_, inView_) {
        setObjectName(QStringLiteral("FloorConversation"));
        setAttribute(Qt::WA_OpaquePaintEvent);
        setFont(face(8, false));
        setFixedSize(kConversationSize);
        for (const QString& paragraph : greeting()) add(paragraph);
        slider_ = slider();
    }

    void message(bool hi) {
        const long long shownFrom = lines_.top();
        const long long existed = lines_.count();
        add(hi ? QStringLiteral("Ann: hi") : QStringLiteral("Ann: oops"));
        add(nickname() + (hi ? QStringLiteral(": Hello ") : QStringLiteral(": Oops What? What Did You Do :S")));
        showAdded(*this, kHistoryLines, lineHeight_, lines_.top() - shownFrom, lines_.y(existed));
        if (const QRect now = slider(); now != slider_) {
            slider_ = now;
            update(kHistoryBar);
        }
    }

protected:
    // The contact's box shows the focus only while the window is active, as a text box does.
    void changeEvent(QEvent* event) override {
        if (event->type() == QEvent::ActivationChange) update(kContactInput);
        QWidget::changeEvent(event);
    }

    void paintEvent(QPaintEvent* event) override {
        QPainter painter(this);
        const QRegion asked = event->region();
        conversationStill(painter, *this, asked);
        const QRegion inside = asked.intersected(kHistoryLines);
        if (!inside.isEmpty()) {
            fill(painter, inside, palette().color(QPalette::Base));
            const QRect dirty = inside.boundingRect();
            painter.setClipRegion(inside);
            for (long long line = lines_.top() + (dirty.top() - kHistoryLines.top()) / lineHeight_;
                 lines_.has(line) && lines_.y(line) + kHistoryLines.top() <= dirty.bottom(); ++line)
                historyLine(painter, *this, kHistoryLines.top() + lines_.y(line), lines_.line(line));
            painter.setClipping(false);
        }
        if (asked.intersects(kHistoryBar)) scrollBar(painter, *this, kHistoryBar, range(), inView_);
    }

private:
    // A paragraph at the end, broken into lines once; beyond the history's
    // 1000 paragraphs the oldest goes, with its lines.
    void add(const QString& paragraph) {
        int count = 0;
        historyParagraph(*this, paragraph, [&](const QString& line) {
            lines_.add(line);
            ++count;
        });
        paragraphLines_.push_back(count);
        if (paragraphLines_.size() > kParagraphs) {
            lines_.drop(paragraphLines_.front());
            paragraphLines_.pop_front();
        }
    }
    int range() const { return static_cast<int>(std::max(0LL, lines_.count() - lines_.dropped() - inView_)); }
    QRect slider() const { return sliderOf(*this, kHistoryBar, range(), inView_); }

    static constexpr std::size_t kParagraphs = 1000;
    int lineHeight_;
    int inView_;
    FollowedLines lines_;
    std::deque<int> paragraphLines_;
    QRect slider_;
};

}  // namespace

int main(int argc, char** argv) {
    QApplication app(argc, argv);
    ConversationWindow conversation;
    conversation.move(kMainSize.width() + 170, 130);
    conversation.show();
    MainWindow main;
    main.move(130, 112);
    main.show();
    main.activateWindow();

    bool hi = true;
    return quib::bench::timeMessages(argc, argv, [&] {
        main.message(hi);
        conversation.message(hi);
        hi = !hi;
    });
}
