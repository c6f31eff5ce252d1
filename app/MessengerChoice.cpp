#include "app/MessengerChoice.h"

namespace quib {

CommandOption messengerOption(MessengerChoice& choice) {
    constexpr std::string_view kNames = "builtin, purple or auto";
    return {"--messenger", {}, kNames, [&choice, kNames](std::string_view name) {
                if (name == "builtin") choice = MessengerChoice::Builtin;
                else if (name == "purple") choice = MessengerChoice::Purple;
                else if (name == "auto") choice = MessengerChoice::Auto;
                else return Outcome::failure("--messenger needs " + std::string(kNames));
                return Outcome::success();
            }};
}

MessengerKind chooseMessenger(MessengerChoice choice, const std::function<bool()>& purpleServiceOnBus) {
    switch (choice) {
        case MessengerChoice::Builtin: return MessengerKind::Builtin;
        case MessengerChoice::Purple: return MessengerKind::Purple;
        case MessengerChoice::Auto: break;
    }
    return purpleServiceOnBus() ? MessengerKind::Purple : MessengerKind::Builtin;
}

std::string startUpFailure(std::string_view program, std::string_view error) {
    return std::string(program) + ": " + std::string(error) + "\n";
}

std::string attachedNotice(std::string_view program, MessengerKind kind) {
    return std::string(program) + (kind == MessengerKind::Purple ? ": attached to Pidgin/Finch over D-Bus"
                                                                 : ": attached to the built-in messenger");
}

}  // namespace quib
