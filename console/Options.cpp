#include "console/Options.h"

#include "app/CommandLine.h"
#include "common/Utf.h"
#include "console/LineReader.h"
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
    ConsoleOptions options;
    const std::string operations = joined({"an operation (", operationList(), ")"});
    const CommandOption known[] = {
        {"--json", {}, {},
         [&](std::string_view) {
             options.mode = InputMode::Json;
             return Outcome::success();
         }},
        messengerOption(options.messenger),
        configOption(options.config),
        {"--no-conversation", {}, {},
         [&](std::string_view) {
             options.builtin.conversationOpen = false;
             return Outcome::success();
         }},
        helpOption(options.help),
        versionOption(options.version),
        {"--nickname", {}, "a text",
         [&](std::string_view text) {
             options.builtin.nickname = fromUtf8(text);
             return Outcome::success();
         }},
        {"--contact", {}, "a name",
         [&](std::string_view name) {
             if (name.empty()) return Outcome::failure("--contact needs a name");
             options.builtin.contact = fromUtf8(name);
             return Outcome::success();
         }},
        {"--fail", {}, operations,
         [&](std::string_view name) {
             const auto operation = local::operationNamed(name);
             if (!operation)
                 return Outcome::failure(joined({"--fail: unknown operation \"", name, "\" (", operationList(), ")"}));
             options.builtin.failing.push_back(*operation);
             return Outcome::success();
         }},
    };
    if (Outcome parsed = parseCommandLine(arguments, known); !parsed) return Result<ConsoleOptions>::failure(parsed);
    return Result<ConsoleOptions>::of(std::move(options));
}

std::string usage() {
    return "usage: quib-console [--json] [--messenger builtin|purple|auto]\n"
           "                    [--config FILE] [--nickname TEXT] [--contact NAME]\n"
           "                    [--no-conversation] [--fail OPERATION]... [--version]\n"
           "                    [--help]\n"
           "\n"
           "Runs Quib on Pidgin or Finch when either is running (over D-Bus), else on the\n"
           "built-in messenger: you are signed in as TEXT (default \"Me\") with one contact\n"
           "NAME (default \"Ann\") whose conversation window is open.\n"
           "\n"
           "  --json              read and write one JSON object a line, for scripts\n"
           "  --messenger NAME    builtin, purple (Pidgin or Finch) or auto (the default)\n"
           "  --config FILE       the settings file, instead of ~/.config/quib/quib.conf\n"
           "  --nickname TEXT     the nickname you are signed in with\n"
           "  --contact NAME      the contact you write as, and whose window is open\n"
           "  --no-conversation   start with no conversation window open\n"
           "  --fail OPERATION    make every call of OPERATION fail, one of\n"
           "                      " +
           operationList() +
           "\n"
           "  --version           show the version and exit\n"
           "  --help, -h          show this and exit\n"
           "\n"
           "The options from --nickname on apply to the built-in messenger only.\n"
           "\n"
           "The settings file says whom Quib answers, how often and when (mute,\n"
           "answer-only, once-per, quiet-hours; see quib-console(1)); /mute NAME and\n"
           "/unmute NAME change it.\n"
           "By default it is $XDG_CONFIG_HOME/quib/quib.conf (~/.config/quib/quib.conf).\n"
           "\n"
           "Without --json each line you type is what the contact sends; /help lists the\n"
           "commands. An option's value may also follow an equals sign (--contact=Bob).\n"
           "A line longer than " + std::to_string(kLongestLine) + " bytes is skipped with an error.\n"
           "\n"
           "Exit status: 0 at the end of input or on /quit, 1 when start-up, Restore\n"
           "Original Nickname, reading the input or writing the output fails, 2 for a\n"
           "command line not understood.\n";
}

}  // namespace quib::console
