#include <QApplication>
#include <QGuiApplication>
#include <QWindow>
#include <algorithm>
#include <QScreen>
#include <QStyle>

#include "messenger/local/LocalMessengerFactory.h"
#include "messenger/local/window/BuiltinMessengerWindow.h"
#include "window/Beside.h"
#include "window/Controls.h"
#include "window/BuiltinMessenger.h"
#include "window/QuibWindow.h"

namespace quib::window {

namespace {

class BuiltinMessenger final : public MessengerBackend {
public:
    BuiltinMessenger()
        : messenger_(std::make_shared<local::LocalMessenger>(u"Me")),
          factory_(messenger_),
          window_(*messenger_, u"Ann") {
        window_.setWindowIcon(quibIcon());
        window_.setHint(newcomerHint());
        placeBesideQuib();
        window_.show();
    }

    MessengerFactory& factory() override { return factory_; }
    WindowMessages& windows() override { return *messenger_; }

private:
    // Quib's own face, whatever fonts the desktop happens to have, from the
    // window's first widget on: set afterwards, each would first be measured
    // and laid out in the desktop's face, and that face looked up too.
    static bool useQuibsFace() {
        QApplication::setFont(defaultFont());
        return true;
    }

    // Beside Quib's window rather than over it, and whole on the screen at any
    // scale, so that both boxes and their buttons can be reached. A window
    // manager's frame is known only once the window is shown: at least a title
    // bar and thin borders are allowed for.
    void placeBesideQuib() {
        const QRect quib = QuibWindow::clientGeometry();
        const QScreen* screen = QGuiApplication::screenAt(quib.center());
        if (screen == nullptr) screen = QGuiApplication::primaryScreen();
        if (screen == nullptr) return;
        window_.winId();
        const QMargins known = window_.windowHandle()->frameMargins();
        const int titleBar = window_.style()->pixelMetric(QStyle::PM_TitleBarHeight, nullptr, &window_);
        const QSize frame(std::max(known.left() + known.right(), 8),
                          std::max(known.top() + known.bottom(), titleBar + 4));
        const QRect placed = besideRect(quib, window_.size() + frame, window_.minimumSizeHint() + frame,
                                        screen->availableGeometry(), 40);
        window_.resize(placed.size() - frame);
        window_.move(placed.topLeft());
    }

    std::shared_ptr<local::LocalMessenger> messenger_;
    local::LocalMessengerFactory factory_;
    const bool quibsFace_ = useQuibsFace();
    local::BuiltinMessengerWindow window_;
};

}  // namespace

QString newcomerHint() {
    return QStringLiteral("Try \"hi\", \"ty\", \"brb\" or \"options\" as Ann: Quib answers only whole messages "
                          "that match its table exactly, capitals and blanks included.");
}

std::unique_ptr<MessengerBackend> builtinMessenger() { return std::make_unique<BuiltinMessenger>(); }

}  // namespace quib::window
