// Attaches Quib to a built-in messenger at start-up: the client it creates is
// the messenger itself, already signed in. Creation can be made to fail, as
// when the client is not installed.
#pragma once

#include <memory>

#include "messenger/MessengerClient.h"
#include "messenger/local/LocalMessenger.h"

namespace quib::local {

class LocalMessengerFactory final : public MessengerFactory {
public:
    explicit LocalMessengerFactory(std::shared_ptr<LocalMessenger> messenger) : messenger_(std::move(messenger)) {}

    Result<std::shared_ptr<MessengerClient>> create() override {
        using Created = Result<std::shared_ptr<MessengerClient>>;
        if (failing_ || !messenger_) return Created::failure("the messenger is not running");
        return Created::of(messenger_);
    }
    void setFailing(bool fails) { failing_ = fails; }

private:
    std::shared_ptr<LocalMessenger> messenger_;
    bool failing_ = false;
};

}  // namespace quib::local
