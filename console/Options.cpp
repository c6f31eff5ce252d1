/*
 * Turns the command line into a ConsoleOptions and writes the usage text. parseArguments builds a
 * table of options whose handlers write into one local ConsoleOptions, hands it to
 * parseCommandLine, then completes the XMPP account from the settings file and checks the result.
 * That order matters, since each step relies on what the one before it filled in. The names of the
 * operations that --fail takes come from one helper, used by the parser's table, its error and the
 * usage text alike.
 */
#include "console/Options.h"

#include <vector>

#include "app/CommandLine.h"
#include "common/Utf.h"
#include "console/ConsoleOutput.h"
#include "console/ContactName.h"
#include "console/LineReader.h"
#include "console/Joined.h"

namespace quib::console {

namespace {

// Joins the names in the order of local::kOperations, with ", " before each name but the first, so
// two operations named a and b give "a, b". An operation added to that list shows up in the
// messages and the help without a change here.
std::string operationList() {
    std::string names;
    for (const local::Operation operation : local::kOperations) {
        if (!names.empty()) names += ", ";
        names += local::operationName(operation);
    }
    return names;
}

}  // namespace

// The handlers hold references to the local options, so the table must not be used once this
// function has returned. The two steps after the parse may fail without consequence when help or
// the version was asked for.
Result<ConsoleOptions> parseArguments(std::span<const std::string_view> arguments) {
    ConsoleOptions options;
    // Built before the table and so destroyed after it; whatever the --fail entry keeps of this
    // text stays valid while the table is in use.
    const std::string operations = joined({"an operation (", operationList(), ")"});
    // An entry whose third part is empty is a plain switch, and its handler ignores the text it is
    // given. Entries that take a value describe it there ("a text", "a name") and use what they
    // are handed.
    std::vector<CommandOption> known = {
        {"--json", {}, {},
         [&](std::string_view) {
             options.mode = InputMode::Json;
             return Outcome::success();
         }},
        messengerOption(options.messenger),
        configOption(options.config),
        {"--no-input", {}, {},
         [&](std::string_view) {
             options.noInput = true;
             return Outcome::success();
         }},
        {"--journal", {}, {},
         [&](std::string_view) {
             options.journal = true;
             return Outcome::success();
         }},
        {"--no-conversation", {}, {},
         [&](std::string_view) {
             // The one switch here that turns something off: without it the conversation window
             // keeps the setting that BuiltinSettings starts with.
             options.builtin.conversationOpen = false;
             return Outcome::success();
         }},
        helpOption(options.help),
        versionOption(options.version),
        {"--nickname", {}, "a text",
         [&](std::string_view text) {
             // Converted because names and texts are UTF-16 further in. This handler puts no
             // condition on the text, unlike the one for --contact.
             options.builtin.nickname = fromUtf8(text);
             return Outcome::success();
         }},
        {"--contact", {}, "a name",
         [&](std::string_view name) {
             // The check runs on the UTF-8 bytes, before the conversion. Both cases return, so the
             // assignment below is reached only by a name without a fault. A new ContactNameFault
             // needs a case of its own here, or the name would pass through the switch and be
             // taken.
             if (const auto fault = contactNameFault(name)) {
                 switch (*fault) {
                     case ContactNameFault::Empty: return Outcome::failure("--contact needs a name");
                     // Not from a command line, which cannot carry the byte, but the rule is one.
                     case ContactNameFault::HoldsNul:
                         return Outcome::failure("--contact needs a name without a NUL character");
                 }
             }
             // A later --contact replaces an earlier one, where --fail adds to its list.
             options.builtin.contact = fromUtf8(name);
             return Outcome::success();
         }},
        {"--fail", {}, operations,
         [&](std::string_view name) {
             // Looks the name up among the operations; the error lists the valid ones, so a
             // misspelt name can be put right without opening the help.
             const auto operation = local::operationNamed(name);
             if (!operation)
                 return Outcome::failure(joined({"--fail: unknown operation \"", name, "\" (", operationList(), ")"}));
             // Collected rather than replaced, so that --fail can be given once for each operation
             // that is to fail. A name given twice is stored twice.
             options.builtin.failing.push_back(*operation);
             return Outcome::success();
         }},
    };
    // These handlers fill options.xmpp, which the next two steps read. They have to be in the
    // table before the parse, or the account's options would not be known to it.
    for (CommandOption& option : xmppOptions(options.xmpp)) known.push_back(std::move(option));
    // Unlike the two checks below, a fault found in the arguments themselves is reported even when
    // --help or --version stands beside it.
    if (Outcome parsed = parseCommandLine(arguments, known); !parsed) return Result<ConsoleOptions>::failure(parsed);
    // Runs after the parse because it needs the path from --config and the account values already
    // given, which come before those in the file. The call is made even with --help or --version;
    // only its failure is then passed over, so an unreadable settings file cannot keep the help
    // from being shown.
    if (Outcome taken = readSettingsAccount(options.xmpp, options.config); !taken && !options.help && !options.version)
        return Result<ConsoleOptions>::failure(taken);
    // Only now can the account be judged, since part of it may have come from the settings file: a
    // --jid on the command line can go with an xmpp-password-file in the file. The choice of
    // messenger is passed along because the check depends on it too.
    if (Outcome complete = checkXmppAccount(options.xmpp, options.messenger);
        !complete && !options.help && !options.version)
        return Result<ConsoleOptions>::failure(complete);
    // Moved out last: the handlers in the table still refer to options, and this function runs
    // none of them after the parse.
    return Result<ConsoleOptions>::of(std::move(options));
}

// Written by hand, apart from the table in parseArguments, so an option added or changed there has
// to be changed here as well. The two byte limits come from their constants: kLongestLine, 1024 *
// 1024, is printed as 1048576.
std::string usage() {
    // Neighbouring literals are merged before any + applies, so each + must have a std::string on
    // one side; two literals joined by + would not compile. The operations go on one line however
    // many there are, after the spaces that line them up with the descriptions.
    return "usage: quib-console [--json] [--messenger builtin|purple|xmpp|auto]\n"
           "                    [--config FILE] [--nickname TEXT] [--contact NAME]\n"
           "                    [--no-conversation] [--fail OPERATION]...\n"
           "                    [--jid USER@DOMAIN --password-file FILE\n"
           "                     [--xmpp-server HOST:PORT] [--xmpp-ca FILE] [--no-input]]\n"
           "                    [--journal]\n"
           "                    [--version] [--help]\n"
           "\n"
           "Runs Quib on Pidgin or Finch when either is running (over D-Bus), else on its\n"
           "own XMPP session when --jid is given, else on the built-in messenger: you are\n"
           "signed in as TEXT (default \"Me\") with one contact NAME (default \"Ann\")\n"
           "whose conversation window is open.\n"
           "Quib answers your contacts as you: on Pidgin, Finch or XMPP its greeting and\n"
           "replies go out from your own account, in your name, as if you had typed them.\n"
           "\n"
           "  --json              read and write one JSON object a line, for scripts\n"
           "  --messenger NAME    builtin, purple (Pidgin or Finch), xmpp (Quib's own\n"
           "                      session) or auto (the default)\n"
           "  --config FILE       the settings file, instead of ~/.config/quib/quib.conf\n"
           "  --nickname TEXT     the nickname you are signed in with\n"
           "  --contact NAME      the contact you write as, and whose window is open\n"
           "  --no-conversation   start with no conversation window open\n"
           "  --fail OPERATION    make every call of OPERATION fail, one of\n"
           "                      " +
           operationList() +
           "\n"
           "  --jid USER@DOMAIN   the XMPP account Quib signs in to, with a resource of its\n"
           "                      own (USER@DOMAIN/quib unless the address names one)\n"
           "  --password-file FILE  the account's password, the first line of a file that\n"
           "                      only you can read (mode 0600 or 0400)\n"
           "  --xmpp-server HOST:PORT  the server to connect to, when the domain's own\n"
           "                      records do not name it\n"
           "  --xmpp-ca FILE      a certificate authority to trust beside the system's\n"
           "  --no-input          read no input; run until SIGINT, SIGTERM or SIGHUP (for a\n"
           "                      service on Quib's own XMPP session; with a settings\n"
           "                      file SIGHUP reads it again instead)\n"
           "  --journal           print the messages Quib did not answer that reached it\n"
           "                      alone on its own XMPP session, and exit\n"
           "  --version           show the version and exit\n"
           "  --help, -h          show this and exit\n"
           "\n"
           "The options from --nickname to --fail apply to the built-in messenger only;\n"
           "the XMPP account may also be in the settings file (xmpp-jid,\n"
           "xmpp-password-file, xmpp-server, xmpp-ca), where the command line gives none.\n"
           "\n"
           "The settings file says whom Quib answers, how often and when (mute,\n"
           "answer-only, once-per, quiet-hours), and with what beside its rows: your own\n"
           "replies, rows switched off and an away message (reply, no-reply,\n"
           "away-message, away-once-per); see SETTINGS in quib-console(1). /mute NAME\n"
           "and /unmute NAME change it.\n"
           "By default it is $XDG_CONFIG_HOME/quib/quib.conf (~/.config/quib/quib.conf).\n"
           "\n"
           "Without --json each line you type is what the contact sends; /help lists the\n"
           "commands. An option's value may also follow an equals sign (--contact=Bob).\n"
           "A line longer than " + std::to_string(kLongestLine) + " bytes is skipped with an error.\n"
           "\n"
           "Quib ends at the end of input, on /quit and on SIGINT, SIGTERM or SIGHUP,\n"
           "leaving your nickname as it is: /restore puts it back, and the next start\n"
           "takes the tag off; with a settings file, SIGHUP reads it again instead.\n"
           "Output is never waited for while there is input to read;\n"
           "more than " + std::to_string(kLongestUnwrittenOutput) + " bytes of it left unread end the program.\n"
           "\n"
           "Exit status: 0 at the end of input, on /quit or on a signal to end, 1 when\n"
           "start-up, Restore Original Nickname, reading the input or writing the output\n"
           "fails, 2 for a command line not understood, 3 when Quib's own XMPP session\n"
           "cannot go on (another session took it over, the password was refused).\n";
}

}  // namespace quib::console
