/*
 * Turns a program's arguments into calls on a table of options, each carrying its name and a
 * callable that takes the value. The parser knows nothing of single options: it looks the name up,
 * settles where the value comes from and hands it over. The ready-made options write through
 * references, so the variables given to them must outlive the options. Parsing stops at the first
 * failure, and what earlier options stored stays.
 */
#include "app/CommandLine.h"

#include <optional>
#include <string>

#include "common/BuildSettings.h"

namespace quib {

namespace {

const CommandOption* named(std::span<const CommandOption> options, std::string_view name) {
    // An empty alias is skipped, or an empty argument would match an option that has none.
    for (const CommandOption& option : options)
        if (name == option.name || (!option.alias.empty() && name == option.alias)) return &option;
    return nullptr;
}

std::string unknown(std::string_view argument) { return "unknown option \"" + std::string(argument) + "\""; }

}  // namespace

CommandOption configOption(std::optional<std::string>& file) {
    return {"--config", {}, "a file", [&file](std::string_view path) {
                if (path.empty()) return Outcome::failure("--config needs a file");
                file = std::string(path);
                return Outcome::success();
            }};
}

CommandOption helpOption(bool& asked) {
    return {"--help", "-h", {}, [&asked](std::string_view) {
                asked = true;
                return Outcome::success();
            }};
}

CommandOption versionOption(bool& asked) {
    return {"--version", {}, {}, [&asked](std::string_view) {
                asked = true;
                return Outcome::success();
            }};
}

std::string versionLine(std::string_view program) {
    return std::string(program) + " " + std::string(build::kVersion) + "\n";
}

std::string helpPointer(std::string_view program) {
    return "Try \"" + std::string(program) + " --help\" for the options.\n";
}

Outcome parseCommandLine(std::span<const std::string_view> arguments, std::span<const CommandOption> options) {
    for (std::size_t i = 0; i < arguments.size(); ++i) {
        const std::string_view argument = arguments[i];
        std::string_view name = argument;
        std::optional<std::string_view> value;
        // "--messenger=builtin" splits at index 11 into "--messenger" and "builtin"; "-h=x" stays
        // whole and so is unknown.
        if (const auto equals = argument.find('='); argument.starts_with("--") && equals != std::string_view::npos) {
            name = argument.substr(0, equals);
            value = argument.substr(equals + 1);
        }
        const CommandOption* option = named(options, name);
        if (option == nullptr) return Outcome::failure(unknown(argument));
        if (option->needs.empty()) {
            // "--help=" fails here too: its value is empty but present.
            if (value) return Outcome::failure(std::string(option->name) + " takes no value");
        } else if (!value) {
            if (i + 1 >= arguments.size())
                return Outcome::failure(std::string(option->name) + " needs " + std::string(option->needs));
            // Taken as it stands, even when it begins with "--"; the increment keeps the loop from
            // reading it as an option.
            value = arguments[++i];
        }
        if (Outcome taken = option->take(value.value_or(std::string_view{})); !taken) return taken;
    }
    return Outcome::success();
}

}  // namespace quib
