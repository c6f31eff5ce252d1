#include <QApplication>
#include <QGuiApplication>
#include <QWindow>
#include <algorithm>
#include <QScreen>
#include <QStyle>

#include "messenger/local/LocalMessengerFactory.h"
#include "messenger/local/window/BuiltinMessengerWindow.h"
#include "app/Beside.h"
#include "window/Controls.h"
#include "window/BuiltinMessenger.h"
#include "window/QuibStyle.h"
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
    // and laid out in the desktop's face, and that face looked up too. The
    // same for Quib's style.
    static bool useQuibsFace() {
        QApplication::setFont(defaultFont());
        useQuibStyle();
        return true;
    }

    // Beside Quib's window rather than over it, and whole on the screen at
    // any size and scale, so that both boxes and their buttons can be
    // reached; over Quib's window only where the screen leaves no room, and
    // then never over the mood bar and its word. A window manager's frame is
    // known only once a window is shown: at least a title bar and thin
    // borders are allowed for, around this window and around Quib's, whose
    // menu bar lies above its client area too, where Quib's window opens (kept
    // on the screen when it does not fit at its fixed place).
    void placeBesideQuib() {
        // A Wayland compositor places every window itself and hears of no
        // place asked for: the window keeps its size and goes where it is put.
        if (QGuiApplication::platformName().startsWith(QLatin1String("wayland"))) return;
        const QRect quibFrame = QuibWindow::openingFrameGeometry();
        const QScreen* screen = QGuiApplication::screenAt(quibFrame.center());
        if (screen == nullptr) screen = QGuiApplication::primaryScreen();
        if (screen == nullptr) return;
        // Asked before the native window exists, so that the window system
        // takes the place as the program's own, as it does for Quib's window:
        // a window manager places a window made without one as it likes.
        const int titleBar = window_.style()->pixelMetric(QStyle::PM_TitleBarHeight, nullptr, &window_);
        const QMargins frame(4, titleBar, 4, 4);
        const QSize around(frame.left() + frame.right(), frame.top() + frame.bottom());
        const QSize wanted = window_.size() + around;
        window_.setMinimumWidth(kNarrowest);
        const QSize minimum = window_.minimumSizeHint().expandedTo(window_.minimumSize()) + around;
        const PixelRect placed = besideRect({.anchor = pixels(quibFrame),
                                             .keepClear = pixels(QuibWindow::moodGeometry()),
                                             .wanted = {wanted.width(), wanted.height()},
                                             .minimum = {minimum.width(), minimum.height()},
                                             .available = pixels(screen->availableGeometry()),
                                             .gap = 40});
        window_.resize(placed.width - around.width(), placed.height - around.height());
        window_.move(placed.left, placed.top);
    }

    static PixelRect pixels(const QRect& r) { return {r.x(), r.y(), r.width(), r.height()}; }

    // Narrower than this, the boxes show too little of what is typed in them.
    static constexpr int kNarrowest = 240;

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
