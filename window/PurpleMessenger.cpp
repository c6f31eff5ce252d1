/*
 * Ties one messenger factory's events to what the user sees: a notice or a loss goes to standard
 * error first, then to the window's log or a failure box. The other overrides hand straight on to
 * that factory or set the window.
 */
#include "window/PurpleMessenger.h"

#include <QCoreApplication>
#include <QPointer>
#include <iostream>

#include "app/ProgramExit.h"
#include "common/Utf.h"
#include "messenger/purple/PurpleMessenger.h"
#include "window/FailureBox.h"
#include "window/QuibWindow.h"

namespace quib::window {

namespace {

class PurpleOnWindow final : public PurpleMessenger {
public:
    PurpleOnWindow() {
        PurpleClientEvents events;
        // Reads window_ afresh at each notice: before showNoticesIn, or after that window is
        // destroyed, standard error alone gets the text.
        events.notice = [this](const std::string& text) {
            std::cerr << "quib: " << text << '\n';
            if (window_) window_->core().List1().append(u"Quib: " + fromUtf8(text));
        };
        events.lost = [](const std::string& why) {
            std::cerr << "quib: " << why << '\n';
            reportFailure(nullptr, Outcome::failure(why));
            QCoreApplication::exit(kExitFailure);
        };
        factory_.setEvents(std::move(events));
    }

    MessengerFactory& factory() override { return factory_; }
    WindowMessages& windows() override { return factory_.windows(); }
    Outcome claim() override { return factory_.claim(); }
    void showNoticesIn(QuibWindow& window) override { window_ = &window; }

private:
    quib::PurpleMessengerFactory factory_;
    // Not owned: it turns null by itself when the window is destroyed.
    QPointer<QuibWindow> window_;
};

}  // namespace

std::unique_ptr<PurpleMessenger> purpleMessenger() { return std::make_unique<PurpleOnWindow>(); }

}  // namespace quib::window
