// Attaching to the messenger as both programs do: when Pidgin or Finch cannot
// give a client, the reason says how to go on; where a stream for notices is
// given, it is told which messenger Quib is on as soon as it is attached, in
// the name of the program.
#pragma once

#include <memory>
#include <ostream>
#include <string>
#include <utility>

#include "app/MessengerChoice.h"
#include "messenger/MessengerClient.h"

namespace quib {

class AttachingFactory final : public MessengerFactory {
public:
    AttachingFactory(MessengerFactory& inner, MessengerKind kind, std::ostream* notices = nullptr,
                     std::string program = {})
        : inner_(inner), kind_(kind), notices_(notices), program_(std::move(program)) {}

    Result<std::shared_ptr<MessengerClient>> create() override;

private:
    MessengerFactory& inner_;
    MessengerKind kind_;
    std::ostream* notices_;
    std::string program_;
};

}  // namespace quib
