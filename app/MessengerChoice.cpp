/*
 * Turns the name given for --messenger into a choice, settles that choice into one kind of
 * messenger, and words the messages for start-up. Auto is a choice but not a kind, so
 * chooseMessenger has to resolve it before attachedNotice can name the messenger.
 */
#include "app/MessengerChoice.h"

namespace quib {

CommandOption messengerOption(MessengerChoice& choice) {
    constexpr std::string_view kNames = "builtin, purple, xmpp or auto";
    // The choice is held by reference and must outlive the option; kNames is copied, and views a
    // literal that stays valid. Names must match exactly, and a failure leaves the choice as it
    // was.
    return {"--messenger", {}, kNames, [&choice, kNames](std::string_view name) {
                if (name == "builtin") choice = MessengerChoice::Builtin;
                else if (name == "purple") choice = MessengerChoice::Purple;
                else if (name == "xmpp") choice = MessengerChoice::Xmpp;
                else if (name == "auto") choice = MessengerChoice::Auto;
                else return Outcome::failure("--messenger needs " + std::string(kNames));
                return Outcome::success();
            }};
}

MessengerKind chooseMessenger(MessengerChoice choice, const std::function<bool()>& purpleServiceOnBus,
                              bool xmppAccountConfigured) {
    switch (choice) {
        case MessengerChoice::Builtin: return MessengerKind::Builtin;
        case MessengerChoice::Purple: return MessengerKind::Purple;
        case MessengerChoice::Xmpp: return MessengerKind::Xmpp;
        case MessengerChoice::Auto: break;
    }
    // Only Auto gets here. A service on the bus wins even when an XMPP account is configured.
    if (purpleServiceOnBus()) return MessengerKind::Purple;
    return xmppAccountConfigured ? MessengerKind::Xmpp : MessengerKind::Builtin;
}

std::string startUpFailure(std::string_view program, std::string_view error) {
    return std::string(program) + ": " + std::string(error) + "\n";
}

std::string attachedNotice(std::string_view program, MessengerKind kind) {
    switch (kind) {
        case MessengerKind::Purple: return std::string(program) + ": attached to Pidgin/Finch over D-Bus";
        case MessengerKind::Xmpp: return std::string(program) + ": signed in to XMPP with Quib's own session";
        case MessengerKind::Builtin: break;
    }
    return std::string(program) + ": attached to the built-in messenger";
}

}  // namespace quib
