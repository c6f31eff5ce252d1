// Which messenger Quib attaches to, chosen the same way by both programs:
// --messenger builtin|purple|xmpp|auto, auto (the default) taking Pidgin or
// Finch when its service is on the session bus, else Quib's own XMPP session
// when an account is configured, else the built-in messenger. Whether the
// service is there is asked over D-Bus, by the caller.
#pragma once

#include <cstdint>
#include <functional>
#include <string>
#include <string_view>

#include "app/CommandLine.h"

namespace quib {

enum class MessengerChoice : std::uint8_t {
    Auto,
    Builtin,
    Purple,  // Pidgin or Finch over D-Bus
    Xmpp,    // Quib's own XMPP session
};

enum class MessengerKind : std::uint8_t { Builtin, Purple, Xmpp };

// The --messenger option, setting the choice.
CommandOption messengerOption(MessengerChoice& choice);
// The bus is asked only for Auto.
MessengerKind chooseMessenger(MessengerChoice choice, const std::function<bool()>& purpleServiceOnBus,
                              bool xmppAccountConfigured = false);
// What either program says on standard error when start-up failed: one line.
std::string startUpFailure(std::string_view program, std::string_view error);
// What a program says on standard error once Quib is attached, under its own name.
std::string attachedNotice(std::string_view program, MessengerKind kind);

}  // namespace quib
