#include "console/Options.h"

#include "common/Utf.h"
#include "console/Joined.h"

namespace quib::console {

namespace {

std::string operationList() {
    std::string names;
    for (const local::Operation operation : local::kOperations) {
        if (!names.empty()) names += ", ";
        names += local::operationName(operation);
    }
    return names;
}

}  // namespace

Result<ConsoleOptions> parseArguments(std::span<const std::string_view> arguments) {
    using Parsed = Result<ConsoleOptions>;
    ConsoleOptions options;
    for (std::size_t i = 0; i < arguments.size(); ++i) {
        const std::string_view argument = arguments[i];
        const auto value = [&]() -> const std::string_view* {
            return i + 1 < arguments.size() ? &arguments[++i] : nullptr;
        };
        if (argument == "--json") {
            options.mode = InputMode::Json;
        } else if (argument == "--messenger") {
            const std::string_view* name = value();
            if (name != nullptr && *name == "builtin") options.messenger = MessengerChoice::Builtin;
            else if (name != nullptr && *name == "purple") options.messenger = MessengerChoice::Purple;
            else if (name != nullptr && *name == "auto") options.messenger = MessengerChoice::Auto;
            else return Parsed::failure("--messenger needs builtin, purple or auto");
        } else if (argument == "--no-conversation") {
            options.builtin.conversationOpen = false;
        } else if (argument == "--help" || argument == "-h") {
            options.help = true;
        } else if (argument == "--nickname") {
            const std::string_view* text = value();
            if (text == nullptr) return Parsed::failure("--nickname needs a text");
            options.builtin.nickname = fromUtf8(*text);
        } else if (argument == "--contact") {
            const std::string_view* name = value();
            if (name == nullptr || name->empty()) return Parsed::failure("--contact needs a name");
            options.builtin.contact = fromUtf8(*name);
        } else if (argument == "--fail") {
            const std::string_view* name = value();
            if (name == nullptr) return Parsed::failure(joined({"--fail needs an operation (", operationList(), ")"}));
            const auto operation = local::operationNamed(*name);
            if (!operation)
                return Parsed::failure(joined({"--fail: unknown operation \"", *name, "\" (", operationList(), ")"}));
            options.builtin.failing.push_back(*operation);
        } else {
            return Parsed::failure(joined({"unknown option \"", argument, "\""}));
        }
    }
    return Parsed::of(std::move(options));
}

std::string usage() {
    return "usage: quib-console [--json] [--messenger builtin|purple|auto] [--nickname TEXT]\n"
           "                    [--contact NAME] [--no-conversation] [--fail OPERATION]...\n"
           "\n"
           "Runs Quib on Pidgin or Finch when either is running (over D-Bus), else on the\n"
           "built-in messenger: you are signed in as TEXT (default \"Me\") with one contact\n"
           "NAME (default \"Ann\") whose conversation window is open.\n"
           "\n"
           "  --json              read and write one JSON object a line, for scripts\n"
           "  --messenger NAME    builtin, purple (Pidgin or Finch) or auto (the default)\n"
           "  --nickname TEXT     the nickname you are signed in with\n"
           "  --contact NAME      the contact you write as, and whose window is open\n"
           "  --no-conversation   start with no conversation window open\n"
           "  --fail OPERATION    make every call of OPERATION fail: " +
           operationList() +
           "\n"
           "  --help              show this and exit\n"
           "\n"
           "The options from --nickname on apply to the built-in messenger only.\n"
           "\n"
           "Without --json each line you type is what the contact sends; /help lists the\n"
           "commands.\n";
}

}  // namespace quib::console
