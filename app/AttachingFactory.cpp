#include "app/AttachingFactory.h"

#include <string>

namespace quib {

Result<std::shared_ptr<MessengerClient>> AttachingFactory::create() {
    auto client = inner_.create();
    if (client) {
        if (notices_ != nullptr) *notices_ << attachedNotice(program_, kind_) << '\n';
        return client;
    }
    switch (kind_) {
        case MessengerKind::Builtin:
        case MessengerKind::Xmpp: return client;
        case MessengerKind::Purple: break;
    }
    // Most often the client runs with no account enabled, or is not there at all.
    return Result<std::shared_ptr<MessengerClient>>::failure(
        client.error() + " (Pidgin or Finch must be running with an account enabled; or start with --messenger builtin)");
}

}  // namespace quib
