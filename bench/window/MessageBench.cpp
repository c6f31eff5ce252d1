// One answered message through both of the windows that `quib` shows on the
// built-in messenger: the main window (lookup, reply, the log's new line, the
// bar and its word redrawn) and the messenger's conversation window beside
// it, with its hint line (the contact's line and Quib's reply appended), each
// repainted and flushed to the window system. Built the way the program
// builds them, in the same order.
// The floor is MessageFloor.cpp; both are timed by MessageClock.h.
#include <QApplication>

#include <cstdlib>
#include <memory>


#include "bench/window/MessageClock.h"
#include "messenger/local/LocalMessenger.h"
#include "messenger/local/LocalMessengerFactory.h"
#include "messenger/local/window/BuiltinMessengerWindow.h"
#include "window/BuiltinMessenger.h"
#include "window/Controls.h"
#include "window/QuibStyle.h"
#include "window/QuibWindow.h"

int main(int argc, char** argv) {
    QApplication app(argc, argv);
    auto messenger = std::make_shared<quib::local::LocalMessenger>(u"Me");
    quib::local::LocalMessengerFactory factory(messenger);
    // As the program does: Quib's face for every window, then the messenger's
    // window first, beside the main window.
    QApplication::setFont(quib::window::defaultFont());
    quib::window::useQuibStyle();
    quib::local::BuiltinMessengerWindow conversation(*messenger, u"Ann");
    conversation.setHint(quib::window::newcomerHint());
    const QRect quibArea = quib::window::QuibWindow::clientGeometry();
    conversation.move(quibArea.right() + 40, quibArea.top());
    conversation.show();
    auto* window = new quib::window::QuibWindow(factory, *messenger);
    if (!window->load()) return 1;
    window->show();
    window->activateWindow();

    // "hi" (+5) and "oops" (-5) move the level between 0 and 5 and back:
    // both are answered and logged, the bar's colour stays and its word
    // changes (Ok, Normal).
    bool rise = true;
    std::size_t sent = 0;
    const std::size_t logged = window->core().List1().size();
    const int code = quib::bench::timeMessages(argc, argv, [&] {
        if (!messenger->contactSends(u"Ann", rise ? u"hi" : u"oops")) std::abort();
        rise = !rise;
        ++sent;
    });
    // Every message answered and logged, or the figure would be of less work.
    if (window->core().List1().size() != logged + sent) {
        std::fprintf(stderr, "bench_message: %zu messages, %zu logged\n", sent,
                     window->core().List1().size() - logged);
        return 1;
    }
    delete window;
    return code;
}
