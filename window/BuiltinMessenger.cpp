
#include "messenger/local/window/BuiltinMessengerWindow.h"
#include "window/Messenger.h"
#include "window/QuibWindow.h"
#include "messenger/local/LocalMessengerFactory.h"

namespace quib::window {

namespace {

class BuiltinMessenger final : public MessengerBackend {
public:
    BuiltinMessenger()
        : messenger_(std::make_shared<local::LocalMessenger>(u"Me")),
          factory_(messenger_),
          window_(*messenger_, u"Ann") {
        // Beside Quib's window rather than over it.
        const QRect quib = QuibWindow::clientGeometry();
        window_.move(quib.right() + 40, quib.top());
        window_.show();
    }

    MessengerFactory& factory() override { return factory_; }
    WindowMessages& windows() override { return *messenger_; }

private:
    std::shared_ptr<local::LocalMessenger> messenger_;
    local::LocalMessengerFactory factory_;
    local::BuiltinMessengerWindow window_;
};

}  // namespace

std::unique_ptr<MessengerBackend> builtinMessenger() { return std::make_unique<BuiltinMessenger>(); }

}  // namespace quib::window
