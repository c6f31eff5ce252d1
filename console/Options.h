// The command line of quib-console.
#pragma once

#include <cstdint>
#include <optional>
#include <span>
#include <string>
#include <string_view>

#include "app/MessengerChoice.h"
#include "app/XmppOptions.h"
#include "common/Outcome.h"
#include "console/BuiltinBackend.h"

namespace quib::console {

enum class InputMode : std::uint8_t {
    Plain,  // people: type as the contact, read what Quib does
    Json,   // scripts: one JSON object a line each way
};

struct ConsoleOptions {
    InputMode mode = InputMode::Plain;
    MessengerChoice messenger = MessengerChoice::Auto;
    BuiltinSettings builtin;
    std::optional<std::string> config;  // --config: the settings file instead of the default one
    XmppAccountOptions xmpp;
    // Read no standard input and run until a signal ends it: Quib's own XMPP session as a service.
    bool noInput = false;
    // Print the journal of the messages Quib did not answer that reached it alone, and end.
    bool journal = false;
    bool help = false;
    bool version = false;
};

// The arguments after the program's name; texts are UTF-8. A failure names the
// offending argument, for the usage message.
Result<ConsoleOptions> parseArguments(std::span<const std::string_view> arguments);
std::string usage();

}  // namespace quib::console
