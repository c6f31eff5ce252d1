// The command line of both programs: options by name, each value given as the
// next argument or after "=" (--messenger builtin, --messenger=builtin).
#pragma once

#include <functional>
#include <optional>
#include <span>
#include <string>
#include <string_view>

#include "common/Outcome.h"

namespace quib {

struct CommandOption {
    std::string_view name;   // "--messenger"
    std::string_view alias;  // another name ("-h"), or empty
    // What the value must be, for "--nickname needs a text"; empty for an option without a value.
    std::string_view needs;
    // Takes the value ("" for an option without one); a failure says why, naming the option.
    std::function<Outcome(std::string_view value)> take;
};

// --config FILE: the settings file to read instead of the default one.
CommandOption configOption(std::optional<std::string>& file);
// --help (and -h) and --version, setting the flag; the same in both programs.
CommandOption helpOption(bool& asked);
CommandOption versionOption(bool& asked);
// What --version prints: "PROGRAM VERSION" and a line break.
std::string versionLine(std::string_view program);
// The one line after a command line not understood, pointing at --help rather than printing it all.
std::string helpPointer(std::string_view program);

// The arguments after the program's name. A failure names the offending argument.
Outcome parseCommandLine(std::span<const std::string_view> arguments, std::span<const CommandOption> options);

}  // namespace quib
