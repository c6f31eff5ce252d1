// The floor of the start-up figure: bare Qt putting up the pixels that quib
// shows at start-up on the built-in messenger, in two top-level windows of
// the same sizes, and nothing more. Each window is one widget that paints
// itself (bench/FloorPainting.h): the texts in the same faces, sizes and
// weights where Quib's layouts put them, the bar's fills, the controls'
// frames, boxes, buttons and arrows drawn by the style, and the greeting in
// the conversation. No child widget, layout, model or text document.
#include <QApplication>
#include <QEvent>
#include <QPaintEvent>
#include <QPainter>
#include <QWidget>

#include "bench/FloorPainting.h"

namespace {

using namespace quib::bench::floor;

// The level at start (0) fills the bar from here.
constexpr int kCalmFillTop = 204;

class MainWindow final : public QWidget {
public:
    MainWindow() {
        setObjectName(QStringLiteral("FloorMain"));
        setAttribute(Qt::WA_OpaquePaintEvent);
        setFont(face(8, false));
        setFixedSize(kMainSize);
        move(130, 112);
    }

protected:
    void paintEvent(QPaintEvent* event) override {
        QPainter painter(this);
        menuBar(painter, *this);
        formStill(painter, *this, event->region());
        bar(painter, kCalmFillTop);
        caption(painter, *this, QStringLiteral("Quib's is Normal"));
        // The reply log, empty.
        painter.fillRect(kLogInside, palette().color(QPalette::Base));
    }
};

class ConversationWindow final : public QWidget {
public:
    ConversationWindow() {
        setObjectName(QStringLiteral("FloorConversation"));
        setAttribute(Qt::WA_OpaquePaintEvent);
        setFont(face(8, false));
        setFixedSize(kConversationSize);
        move(747, 86);
    }

protected:
    // The contact's box shows the focus only while the window is active, as a text box does.
    void changeEvent(QEvent* event) override {
        if (event->type() == QEvent::ActivationChange) update(kContactInput);
        QWidget::changeEvent(event);
    }

    void paintEvent(QPaintEvent* event) override {
        QPainter painter(this);
        conversationStill(painter, *this, event->region());
        painter.fillRect(kHistoryLines, palette().color(QPalette::Base));
        int top = kHistoryLines.top();
        for (const QString& paragraph : greeting())
            historyParagraph(*this, paragraph, [&](const QString& line) {
                historyLine(painter, *this, top, line);
                top += fontMetrics().lineSpacing();
            });
        scrollBar(painter, *this, kHistoryBar, 0, kHistoryLines.height() / fontMetrics().lineSpacing());
    }
};

}  // namespace

int main(int argc, char** argv) {
    QApplication app(argc, argv);
    // As quib: the conversation window first, then the main window, shown and activated.
    ConversationWindow conversation;
    conversation.show();
    MainWindow main;
    main.show();
    main.activateWindow();
    return QApplication::exec();
}
