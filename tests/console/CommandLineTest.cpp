// Both programs' command lines, which one parser reads: --help, --version, a
// value apart or after "=", an unknown or malformed option named with exit 2
// and a pointer at --help, and quib without a display.
#include <gtest/gtest.h>

#include <signal.h>

#include <string>
#include <vector>

#include "tests/console/ChildProgram.h"

namespace {

using quib::testing::Child;

std::string consoleProgram() { return QUIB_CONSOLE_PROGRAM; }

// Empty when the build defines no window program; programs() then leaves quib out, and the cases
// run for quib-console alone.
std::string windowProgram() {
#ifdef QUIB_WINDOW_PROGRAM
    return QUIB_WINDOW_PROGRAM;
#else
    return {};
#endif
}

// What one finished run left behind. The exit code stays -1 when the program could not be started,
// which no case here expects, so a wrong path fails the test.
struct Ran {
    int exitCode = -1;
    std::string out;
    std::string err;
};

// Runs a program to its end and collects both outputs. An empty environment list means the test's
// own environment is inherited, so a program cannot be run with no variables at all through this
// function.
Ran run(const std::string& program, const std::vector<std::string>& arguments,
        const std::vector<std::string>& environment = {}) {
    // The child's environment is an array of pointers to writable text, so the strings are copied
    // first. The pointers lead into this copy, which must neither change nor go away before the
    // program is started.
    std::vector<std::string> texts = environment;
    std::vector<char*> env;
    for (std::string& text : texts) env.push_back(text.data());
    // A null pointer marks the end of the array, as for argv.
    env.push_back(nullptr);
    // Standard input comes from /dev/null, so a program that goes on to read it meets the end of
    // input at once instead of waiting. Standard output stays on its pipe, as the second member is
    // null.
    Child child(program, arguments, {"/dev/null", nullptr, false}, environment.empty() ? environ : env.data());
    Ran result;
    if (!child.running()) return result;
    std::vector<std::string> lines;
    // finish() reads both outputs side by side, so a program that fills one pipe cannot block
    // while the test waits on the other. A program silent for longer than the patience is killed
    // and gives kDidNotEnd, -2.
    result.exitCode = child.finish(lines, result.err);
    // finish() hands over complete lines without their newline; it is put back so that the cases
    // can compare the exact text.
    for (const std::string& line : lines) result.out += line + "\n";
    return result;
}

// The name is compared with what the program prints about itself (usage, version, error prefix);
// the path is only used to start it.
struct Program {
    std::string name;
    std::string path;
    std::vector<std::string> options;  // every option --help must name
};

std::vector<Program> programs() {
    std::vector<Program> list;
    list.push_back({"quib-console", consoleProgram(),
                        {"--json", "--messenger", "--nickname", "--contact", "--no-conversation", "--fail",
                         "--version", "--help"}});
    if (const std::string window = windowProgram(); !window.empty())
        list.push_back({"quib", window, {"--messenger", "--version", "--help"}});
    return list;
}

class CommandLine : public ::testing::Test {
protected:
    void SetUp() override {
        // Holds for the whole test process from here on: a write to a program that has gone fails
        // with EPIPE instead of ending the tests. Child gives the started program the default
        // action again.
        signal(SIGPIPE, SIG_IGN);
    }
};

// None of these cases needs a display, so none is given.
const std::vector<std::string> kNoDisplay = {"PATH=/usr/bin:/bin", "QT_QPA_PLATFORM="};

TEST_F(CommandLine, HelpAndVersionGoToStandardOutputWithExitZero) {
    for (const Program& program : programs()) {
        for (const char* help : {"--help", "-h"}) {
            const Ran shown = run(program.path, {help}, kNoDisplay);
            EXPECT_EQ(shown.exitCode, 0) << program.name << " " << help << ": " << shown.err;
            EXPECT_TRUE(shown.out.starts_with("usage: " + program.name + " ")) << shown.out;
            // The two blanks in front tie the match to an indented entry, so an option mentioned
            // after a single blank in running text does not count.
            for (const std::string& option : program.options)
                EXPECT_NE(shown.out.find("  " + option), std::string::npos) << program.name << " lacks " << option;
            // It is read in a terminal of 80 columns.
            std::size_t begin = 0;
            // The length is counted in bytes without the newline: 80 passes, 81 fails. A character
            // outside ASCII counts as several, so the check is never too lenient for it.
            for (std::size_t end; (end = shown.out.find('\n', begin)) != std::string::npos; begin = end + 1)
                EXPECT_LE(end - begin, 80U) << program.name << ": " << shown.out.substr(begin, end - begin);
            EXPECT_EQ(shown.err, "") << program.name;
            // Whoever reads only this must learn that the replies go out in their name.
            EXPECT_NE(shown.out.find("Quib answers your contacts as you"), std::string::npos) << program.name;
        }
        const Ran version = run(program.path, {"--version"}, kNoDisplay);
        EXPECT_EQ(version.exitCode, 0) << program.name;
        EXPECT_EQ(version.out, program.name + " " + QUIB_EXPECTED_VERSION + "\n");
        EXPECT_EQ(version.err, "") << program.name;
    }
}

TEST_F(CommandLine, HelpPointsToTheSettingsAndWhatTheyAnswer) {
    for (const Program& program : programs()) {
        const Ran shown = run(program.path, {"--help"}, kNoDisplay);
        // The text is wrapped at 80 columns: a key may be split at its hyphen.
        std::string joined;
        // Undoes the wrapping: a newline becomes a blank, or nothing after a hyphen, so "away-"
        // and "message" on two lines join to "away-message". Blanks that indent the following line
        // are kept, so a key split before an indented line would not be found.
        for (const char c : shown.out) {
            if (c != '\n') joined += c;
            else if (!joined.empty() && joined.back() != '-') joined += ' ';
        }
        for (const char* key : {"reply", "no-reply", "away-message", "away-once-per"})
            EXPECT_NE(joined.find(key), std::string::npos) << program.name << " lacks " << key;
        // Searched in the joined text, as the phrase may itself be wrapped.
        EXPECT_NE(joined.find("SETTINGS in " + program.name + "(1)"), std::string::npos) << program.name;
    }
}

TEST_F(CommandLine, AnOptionNotUnderstoodIsNamedWithExitTwo) {
    const std::string kPasswordHint =
        "--password: the password is never given on the command line, where others can see it; put it in a fi"
        "le only you can read and give --password-file";
    // The message is stored without the program's name and the closing hint, which the check adds,
    // so one table serves both programs.
    struct Case {
        std::vector<std::string> arguments;
        std::string message;
    };
    // Each row has at least one argument, since the failure label takes the last one. The row with
    // a good --messenger before --bogus shows that a valid option does not hide a later unknown
    // one; ports 0 and 70000 lie on either side of the range 1 to 65535.
    const std::vector<Case> cases = {
        {{"--bogus"}, "unknown option \"--bogus\""},
        {{"-x"}, "unknown option \"-x\""},
        {{"stray"}, "unknown option \"stray\""},
        {{"--messenger"}, "--messenger needs builtin, purple, xmpp or auto"},
        {{"--messenger", "nope"}, "--messenger needs builtin, purple, xmpp or auto"},
        {{"--messenger=nope"}, "--messenger needs builtin, purple, xmpp or auto"},
        {{"--help=yes"}, "--help takes no value"},
        {{"--version=2"}, "--version takes no value"},
        {{"--messenger=builtin", "--bogus"}, "unknown option \"--bogus\""},
        // Quib's own XMPP account: the password never on the command line, the account whole.
        {{"--password", "s3cret"}, kPasswordHint},
        {{"--password=s3cret"}, kPasswordHint},
        {{"--messenger", "xmpp"}, "--messenger xmpp needs --jid USER@DOMAIN (or xmpp-jid in the settings file)"},
        {{"--jid", "me@example.org"},
         "--jid needs --password-file FILE as well (or xmpp-password-file in the settings file)"},
        {{"--jid", "example.org"}, "--jid needs USER@DOMAIN"},
        {{"--xmpp-server", "example.org"}, "--xmpp-server needs HOST:PORT (no port: \"example.org\")"},
        {{"--xmpp-server", "example.org:0"},
         "--xmpp-server needs HOST:PORT (the port must be a number from 1 to 65535: \"example.org:0\")"},
        {{"--xmpp-server", "example.org:70000"},
         "--xmpp-server needs HOST:PORT (the port must be a number from 1 to 65535: \"example.org:70000\")"},
        {{"--xmpp-server", "::1:5222"},
         "--xmpp-server needs HOST:PORT (an IPv6 address goes in brackets: \"::1:5222\")"},
    };
    for (const Program& program : programs()) {
        for (const Case& c : cases) {
            // kNoDisplay also replaces the inherited variables, HOME among them, so the result
            // does not hang on those of whoever runs the tests.
            const Ran refused = run(program.path, c.arguments, kNoDisplay);
            EXPECT_EQ(refused.exitCode, 2) << program.name << " " << c.arguments.back();
            // The error and one line pointing at --help, not the whole usage.
            EXPECT_EQ(refused.err,
                      program.name + ": " + c.message + "\nTry \"" + program.name + " --help\" for the options.\n");
            EXPECT_EQ(refused.err.find("s3cret"), std::string::npos) << "the password is not echoed";
            EXPECT_EQ(refused.out, "") << program.name;
        }
    }
}

TEST_F(CommandLine, TheConsoleTakesAValueAfterAnEqualsSignAsTheNextArgument) {
    const std::string console = consoleProgram();
    // No environment is given, so both runs inherit the same one.
    const Ran apart = run(console, {"--json", "--messenger", "builtin", "--nickname", "Zo", "--contact", "Bob"});
    const Ran joined = run(console, {"--json", "--messenger=builtin", "--nickname=Zo", "--contact=Bob"});
    EXPECT_EQ(apart.exitCode, 0) << apart.err;
    EXPECT_EQ(joined.exitCode, 0) << joined.err;
    // Equal outputs alone would also pass if both runs ignored their values; this shows that Bob
    // was really taken as the contact. The text stops before the closing brace, so further fields
    // may follow.
    EXPECT_NE(apart.out.find(R"({"event":"said","to":"Bob")"), std::string::npos) << apart.out;
    // Holds only while the JSON output is the same from run to run, so a field such as a time of
    // day would break it.
    EXPECT_EQ(joined.out, apart.out);
    EXPECT_EQ(joined.err, "quib-console: attached to the built-in messenger\n");
}

// Only where quib is built: the toolkit-free build has no such test rather than a skipped one.
#ifdef QUIB_WINDOW_PROGRAM
TEST_F(CommandLine, QuibWithoutADisplaySaysSoInOneLineWithExitOne) {
    const std::string window = windowProgram();
    // The second and third environments name a display of the other kind than the platform they
    // force: xcb with only WAYLAND_DISPLAY, wayland with only DISPLAY. The platform has to stay
    // the second entry in each, because environment[1] labels the failures.
    for (const std::vector<std::string>& environment :
         {kNoDisplay, {"PATH=/usr/bin:/bin", "QT_QPA_PLATFORM=xcb", "WAYLAND_DISPLAY=wayland-0"},
          {"PATH=/usr/bin:/bin", "QT_QPA_PLATFORM=wayland", "DISPLAY=:0"}}) {
        const Ran refused = run(window, {"--messenger", "builtin"}, environment);
        // The arguments are valid here, so the code is 1 and not the 2 of a command line that is
        // not understood.
        EXPECT_EQ(refused.exitCode, 1) << environment[1];
        // This quib runs from a build of the project, with no quib-console beside it.
        EXPECT_EQ(refused.err,
                  "quib: cannot open a display; scripts/run-console in the project folder runs Quib in a terminal\n")
            << environment[1];
    }
}
#endif

}  // namespace
