// The quib-console program itself, run through pipes as a script would run it.
#include <gtest/gtest.h>

#include <signal.h>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>
#include <string_view>
#include <vector>

#include <nlohmann/json.hpp>

#include "tests/console/ChildProgram.h"

namespace {

using Json = nlohmann::ordered_json;
using quib::testing::Child;

// Empty when QUIB_CONSOLE does not name the program. SetUp skips the test on that, so the tests
// hand the result to Child unchecked.
std::string program() { return quib::testing::programIn("QUIB_CONSOLE"); }

// Throws on a line that is not JSON or has no "event", and an exception fails the test, so stray
// plain text among the events does not go unnoticed. It fits the output of --json only.
std::string eventOf(const std::string& line) { return Json::parse(line).at("event").get<std::string>(); }

std::vector<std::string> eventsOf(const std::vector<std::string>& lines) {
    std::vector<std::string> events;
    for (const std::string& line : lines) events.push_back(eventOf(line));
    return events;
}

class ConsoleProgram : public ::testing::Test {
protected:
    void SetUp() override {
        // A program that ends early must not take the test down with it when written to.
        // The program itself starts with SIGPIPE at its default all the same (see Child).
        signal(SIGPIPE, SIG_IGN);
        // A skip in SetUp keeps the test's body from running, so no child is started with an empty
        // path.
        if (program().empty()) GTEST_SKIP() << "QUIB_CONSOLE does not name the program";
    }
};

// Writes and reads in turn while the input stays open. If the program held its answers back until
// the end of input, readLine would have nothing to give after the first write.
TEST_F(ConsoleProgram, AnswersEachLineAsSoonAsItIsRead) {
    Child child(program(), {"--json", "--messenger", "builtin"});
    ASSERT_TRUE(child.running());
    std::vector<std::string> start;
    // Exactly the start-up events are read here, so that the next line read is the answer to the
    // next line written.
    while (start.size() < 7) {
        const auto line = child.readLine();
        ASSERT_TRUE(line.has_value()) << "start-up stopped after " << start.size() << " lines";
        start.push_back(*line);
    }
    EXPECT_EQ(eventsOf(start),
              (std::vector<std::string>{"nickname", "status", "typed", "said", "typed", "said", "mood"}));
    // Each answer is out before the next line is written.
    child.write("nope\n");
    const auto error = child.readLine();
    ASSERT_TRUE(error.has_value());
    EXPECT_EQ(eventOf(*error), "error");
    child.write("{\"command\":\"clear\"}\n");
    const auto cleared = child.readLine();
    ASSERT_TRUE(cleared.has_value());
    EXPECT_EQ(*cleared, R"({"event":"cleared"})");
    // The blank line prints nothing, and the lone surrogates make a message whose text is no
    // trigger, so neither adds a line. Both lines expected in rest come from the restore.
    child.write("\n{\"from\":\"\\ud800\",\"text\":\"\\ud800\"}\n{\"command\":\"restore\"}\n");

    std::vector<std::string> rest;
    std::string err;
    EXPECT_EQ(child.finish(rest, err), 0) << err;
    EXPECT_EQ(rest,
              (std::vector<std::string>{R"({"event":"nickname","text":"Me"})", R"({"event":"status","code":2})"}));
}

TEST_F(ConsoleProgram, ExitCodesTellStartUpFailuresFromBadArguments) {
    struct Case {
        std::vector<std::string> arguments;
        int exitCode;
        std::vector<std::string> events;
        std::string errorMentions;
    };
    const std::vector<Case> cases = {
        {{"--json", "--no-conversation"}, 0, {"nickname", "status", "mood"}, {}},
        {{"--json", "--fail", "localNickname"}, 1, {}, "nickname"},
        {{"--json", "--fail", "setNickname"}, 1, {}, "nickname"},
        {{"--json", "--fail", "setStatus", "--fail", "sendText"}, 1, {"nickname"}, "status"},
        {{"--json", "--fail", "create"}, 2, {}, "--fail: unknown operation \"create\""},
        {{"--json", "--fail"}, 2, {}, "--fail needs an operation"},
        {{"--json", "--verbose"}, 2, {}, "--verbose"},
        // Without input the built-in messenger's contact could never write.
        {{"--json", "--no-input"}, 2, {}, "--no-input runs Quib's own XMPP session only"},
    };
    for (const Case& c : cases) {
        const std::string name = c.arguments.back();
        // The built-in messenger whatever client may be running here.
        std::vector<std::string> arguments{"--messenger", "builtin"};
        arguments.insert(arguments.end(), c.arguments.begin(), c.arguments.end());
        Child child(program(), arguments);
        ASSERT_TRUE(child.running());
        std::vector<std::string> out;
        std::string err;
        EXPECT_EQ(child.finish(out, err), c.exitCode) << name;
        EXPECT_EQ(eventsOf(out), c.events) << name;
        if (c.exitCode == 0) continue;
        EXPECT_NE(err.find(c.errorMentions), std::string::npos) << name << ": " << err;
        if (c.exitCode == 1) {
            EXPECT_EQ(err.find('\n'), err.size() - 1) << "one line: " << err;
        }
        // A command line not understood: its error and where to look, not the whole usage.
        if (c.exitCode == 2 && name != "--no-input") {
            EXPECT_TRUE(err.ends_with("\nTry \"quib-console --help\" for the options.\n")) << name << ": " << err;
            EXPECT_EQ(std::count(err.begin(), err.end(), '\n'), 2) << name << ": " << err;
        }
    }
}

// The start-up events of --json on the built-in messenger with the conversation window open.
constexpr std::size_t kStartUpEvents = 7;

std::vector<std::string> afterStartUp(const std::vector<std::string>& lines) {
    // Too few lines give an empty result instead of a range that begins past the end. The callers
    // check the events or their count before they index it.
    if (lines.size() < kStartUpEvents) return {};
    return {lines.begin() + kStartUpEvents, lines.end()};
}

// A refused line must not take its neighbour with it: the "hi" that follows in the same write
// still gets its sent, log and mood events.
TEST_F(ConsoleProgram, ALineTooLongOrWithANulIsOneErrorAndTheNextLineIsAnswered) {
    const std::string answered = R"({"from":"Ann","text":"hi"})"
                                 "\n";
    struct Case {
        const char* name;
        std::string line;
        std::string message;  // the start of the error's message
    };
    // The valid object is 26 bytes long, so a NUL right after it stands at column 27, and one
    // before it at column 1. The NUL is added to a std::string as a char, because text read from a
    // plain literal would end there. The lines of 2 MiB are 2097152 bytes and more, about twice
    // the limit.
    const std::vector<Case> cases = {
        {"a line of 2 MiB", std::string(2 * 1024 * 1024, 'a'), "line longer than 1048576 bytes, skipped"},
        {"a string of 2 MiB", R"({"from":"Ann","text":")" + std::string(2 * 1024 * 1024, 'x') + "\"}",
         "line longer than 1048576 bytes, skipped"},
        {"a NUL byte after the object", std::string(R"({"from":"Ann","text":"hi"})") + '\0' + " garbage",
         "not JSON: parse error at line 1, column 27: NUL byte (in a string it is written \\u0000)"},
        {"a NUL byte before the object", std::string(1, '\0') + R"({"from":"Ann","text":"hi"})",
         "not JSON: parse error at line 1, column 1: NUL byte (in a string it is written \\u0000)"},
    };
    for (const Case& c : cases) {
        Child child(program(), {"--json", "--messenger", "builtin"});
        ASSERT_TRUE(child.running());
        child.write(c.line + "\n" + answered);
        std::vector<std::string> out;
        std::string err;
        EXPECT_EQ(child.finish(out, err), 0) << c.name << ": " << err;
        const std::vector<std::string> rest = afterStartUp(out);
        // Stops the test when the events differ, since rest may be empty and rest[0] is read next.
        ASSERT_EQ(eventsOf(rest), (std::vector<std::string>{"error", "sent", "log", "mood"})) << c.name;
        EXPECT_EQ(Json::parse(rest[0]).at("message"), c.message) << c.name;
    }
}

// The forty bytes include the opening mark where the parser's last reading is quoted: an unended
// string shows its quote mark and 39 z's, a number its 1 and 39 noughts. Names of fields and
// commands are counted without their marks, so 40 z's fit.
TEST_F(ConsoleProgram, ErrorsQuoteAtMostFortyBytesOfTheInputWhateverItsKind) {
    const std::string big(100000, 'z');
    const std::string z39(39, 'z');
    const std::string z40(40, 'z');
    // A one and 999999 noughts, made in place: GCC 12 at -O3 takes "1" + std::string(...)
    // for an overlapping copy and stops the optimised build (-Werror=restrict).
    std::string digits(1000000, '0');
    // A JSON number cannot go on after a leading 0, so noughts alone would give a syntax error and
    // not the overflow wanted here.
    digits[0] = '1';
    const std::string unended = "syntax error while parsing value - invalid string: missing closing quote; last read: '\"";
    struct Case {
        const char* name;
        std::string line;
        std::string message;
    };
    // Columns are those of the end of the line: 22 bytes stand before the z's of the unended text,
    // so the parser runs out at 22 + 100000 + 1 = 100023, and with 9 bytes before the unended name
    // at 100010. The longest line has 21 + 1000000 + 1 = 1000022 bytes, still below the limit of
    // 1048576, so it reaches the parser instead of being skipped for its length.
    const std::vector<Case> json = {
        {"an unended text", R"({"from":"Ann","text":")" + big,
         "not JSON: parse error at line 1, column 100023: " + unended + z39 + "...'"},
        {"an unended name", R"({"from":")" + big, "not JSON: parse error at line 1, column 100010: " + unended + z39 + "...'"},
        {"an unknown field", R"({")" + big + R"(":"x"})", "unknown field \"" + z40 + "...\""},
        {"an unknown command", R"({"command":")" + big + R"("})", "unknown command \"" + z40 + "...\""},
        {"a bad literal", big,
         "not JSON: parse error at line 1, column 1: syntax error while parsing value - invalid literal; last read: 'z'"},
        {"a number of a million digits", R"({"from":"Ann","text":)" + digits + "}",
         "not JSON: number overflow parsing '1" + std::string(39, '0') + "...'"},
        {"a number of a million digits alone", digits, "not JSON: number overflow parsing '1" + std::string(39, '0') + "...'"},
        {"a name that is empty", R"({"from":"","text":"hi"})", "\"from\" must name a contact"},
        {"a name that is a NUL", R"({"from":"\u0000","text":"hi"})", "\"from\" must not hold a NUL character"},
        {"a name that holds a NUL", R"({"from":"Ann\u0000Bob","text":"hi"})", "\"from\" must not hold a NUL character"},
    };
    // The slash is not counted in the forty bytes. The spaces after the second-last kind of
    // command, "/from", do not make a name, so it is refused as empty.
    const std::vector<Case> plain = {
        {"an unknown command", "/" + big, "unknown command /" + z40 + "... (/help lists them)"},
        {"a command with more after it", "/" + big + " now", "/" + z40 + "... takes nothing after it"},
        {"a name that is empty", "/from  ", "/from needs a contact's name"},
        {"a name that holds a NUL", std::string("/from Ann") + '\0' + "Bob", "/from needs a name without a NUL character"},
    };
    // One child takes all the cases of a mode in a single run, so the errors come in the order of
    // the cases and can be matched by index.
    for (const bool inJson : {true, false}) {
        const std::vector<Case>& cases = inJson ? json : plain;
        std::vector<std::string> arguments{"--messenger", "builtin"};
        if (inJson) arguments.push_back("--json");
        Child child(program(), arguments);
        ASSERT_TRUE(child.running());
        std::string input;
        for (const Case& c : cases) input += c.line + "\n";
        // Nothing was sent to a name refused: the next message comes from the contact it was before.
        input += inJson ? R"({"from":"Ann","text":"hi"})" "\n" : "hi\n";
        ASSERT_TRUE(child.write(input));
        std::vector<std::string> out;
        std::string err;
        EXPECT_EQ(child.finish(out, err), 0) << err;
        std::vector<std::string> errors;
        std::vector<std::string> sentTo;
        for (const std::string& line : out) {
            if (inJson && eventOf(line) == "error") errors.push_back(Json::parse(line).at("message"));
            if (inJson && eventOf(line) == "sent") sentTo.push_back(Json::parse(line).at("to"));
            if (!inJson && line.starts_with("error: ")) errors.push_back(line.substr(7));
            // The name starts after the 8 characters of "Quib -> " and runs to the first colon: in
            // "Quib -> Ann: ..." the colon is at 11, and 11 - 8 = 3 characters give "Ann".
            if (!inJson && line.starts_with("Quib -> ")) sentTo.push_back(line.substr(8, line.find(':') - 8));
        }
        // The counts must agree before errors is indexed by the cases below. A line that gave two
        // errors, or none, stops the test here.
        ASSERT_EQ(errors.size(), cases.size()) << (inJson ? "json" : "plain");
        for (std::size_t i = 0; i < cases.size(); ++i) EXPECT_EQ(errors[i], cases[i].message) << cases[i].name;
        EXPECT_EQ(sentTo, std::vector<std::string>{"Ann"}) << (inJson ? "json" : "plain");
    }
}

TEST_F(ConsoleProgram, OutputThatCannotBeWrittenOrInputThatCannotBeReadEndsWithExitOne) {
    struct Case {
        const char* name;
        quib::testing::Redirect redirect;
        std::string mentions;
    };
    // In each redirect the first value is the path standard input is read from, the second the
    // path standard output goes to, and the third closes standard output. A null path leaves the
    // pipe to the test.
    const std::vector<Case> cases = {
        {"standard output full", {nullptr, "/dev/full", false},
         "quib-console: could not write to standard output: No space left on device\n"},
        // Closed, it stays closed: nothing opened later (the session bus) takes its place.
        {"standard output closed", {nullptr, nullptr, true},
         "quib-console: could not write to standard output: Bad file descriptor\n"},
        {"standard input a directory", {"/", nullptr, false}, "could not read standard input: Is a directory"},
    };
    for (const Case& c : cases) {
        Child child(program(), {"--json", "--messenger", "builtin"}, c.redirect);
        ASSERT_TRUE(child.running()) << c.name;
        // The result is not checked: the program may have ended over its start-up output before
        // this is written, and with SIGPIPE ignored the write then merely fails.
        child.write(R"({"from":"Ann","text":"hi"})"
                    "\n");
        std::vector<std::string> out;
        std::string err;
        EXPECT_EQ(child.finish(out, err), 1) << c.name;
        EXPECT_NE(err.find(c.mentions), std::string::npos) << c.name << ": " << err;
    }
}

TEST_F(ConsoleProgram, ABrokenPipeIsSaidOnStandardErrorWithExitOne) {
    // As `quib-console | head -1` does: the reader takes one line and goes.
    for (const bool inJson : {true, false}) {
        std::vector<std::string> arguments{"--messenger", "builtin"};
        if (inJson) arguments.push_back("--json");
        Child child(program(), arguments);
        ASSERT_TRUE(child.running());
        // One line read proves that the program is up and printing, so the pipe breaks in the
        // middle of a run and not before it.
        ASSERT_TRUE(child.readLine().has_value());
        child.closeOutput();
        // Gives the program something more to print in case its whole start-up was written before
        // the pipe was closed.
        child.write(inJson ? R"({"from":"Ann","text":"hi"})" "\n" : "hi\n");
        std::vector<std::string> out;
        std::string err;
        // A shell reports death by a signal as 128 plus its number, and SIGPIPE is 13. Exit code 1
        // means that the program met the failed write itself.
        EXPECT_EQ(child.finish(out, err), 1) << (inJson ? "json" : "plain") << " (141: killed by SIGPIPE)";
        EXPECT_NE(err.find("quib-console: could not write to standard output: Broken pipe\n"), std::string::npos)
            << err;
    }
}

// A session bus of the test's own, for as long as it lives, its socket in a
// folder of the test's own (the session's default would be in /tmp); no
// address when dbus-daemon is missing. It is ended with SIGTERM, on which the
// daemon removes its socket, and the folder goes with it.
class PrivateBus {
public:
    PrivateBus() : folder_(ownFolder()), daemon_("/usr/bin/dbus-daemon", arguments(folder_)) {
        if (folder_.empty() || !daemon_.running()) return;
        const auto address = daemon_.readLine();
        // The address is printed before the daemon takes SIGTERM as its end: it is ready once it answers.
        if (address && answers(*address)) address_ = *address;
    }
    ~PrivateBus() {
        end();
        if (!folder_.empty()) std::filesystem::remove_all(folder_);
    }
    // Ends the daemon as a session ends it; once is enough.
    void end() {
        if (ended_ || !daemon_.running()) return;
        ended_ = true;
        daemon_.signal(SIGTERM);
        std::string said;
        daemon_.waitForExit(said);
    }
    PrivateBus(const PrivateBus&) = delete;
    PrivateBus& operator=(const PrivateBus&) = delete;

    const std::string& address() const { return address_; }
    const std::string& folder() const { return folder_; }

private:
    static std::string ownFolder() {
        std::string pattern = (std::filesystem::temp_directory_path() / "bus.XXXXXX").string();
        return mkdtemp(pattern.data()) != nullptr ? pattern : std::string();
    }
    static bool answers(const std::string& address) {
        Child asked("/usr/bin/dbus-send", {"--bus=" + address, "--print-reply", "--dest=org.freedesktop.DBus",
                                           "/org/freedesktop/DBus", "org.freedesktop.DBus.GetId"});
        std::vector<std::string> out;
        std::string err;
        return asked.running() && asked.finish(out, err) == 0;
    }
    static std::vector<std::string> arguments(const std::string& folder) {
        return {"--session", "--nofork", "--print-address=1", "--address=unix:path=" + folder + "/socket"};
    }

    std::string folder_;
    Child daemon_;
    std::string address_;
    bool ended_ = false;
};

TEST_F(ConsoleProgram, AClosedStandardInputIsTheEndOfInput) {
    // On a bus, asking it for Pidgin/Finch opens a socket first, which must not be read as the input.
    PrivateBus bus;
    struct Case {
        const char* name;
        std::vector<std::string> arguments;
        std::vector<std::string> environment;
    };
    std::vector<Case> cases = {{"the built-in messenger", {"--json", "--messenger", "builtin"}, {}}};
    if (!bus.address().empty())
        cases.push_back({"asking a session bus first", {"--json", "--messenger", "auto"},
                         {"DBUS_SESSION_BUS_ADDRESS=" + bus.address()}});
    for (Case& c : cases) {
        std::vector<std::string> environment = c.environment;
        for (char** e = environ; *e != nullptr; ++e)
            if (!std::string_view(*e).starts_with("DBUS_SESSION_BUS_ADDRESS=")) environment.emplace_back(*e);
        std::vector<char*> env;
        for (std::string& text : environment) env.push_back(text.data());
        env.push_back(nullptr);
        Child child(program(), c.arguments, {.stdinClosed = true}, env.data());
        ASSERT_TRUE(child.running()) << c.name;
        std::vector<std::string> out;
        std::string err;
        EXPECT_EQ(child.finish(out, err), 0) << c.name << ": " << err;
        EXPECT_EQ(out.size(), kStartUpEvents) << c.name;
        EXPECT_EQ(err, "quib-console: attached to the built-in messenger\n") << c.name;
    }
    EXPECT_FALSE(bus.address().empty()) << "no session bus of its own: only the built-in messenger was tried";
    EXPECT_EQ(bus.address().rfind("unix:path=" + bus.folder() + "/socket", 0), 0U) << bus.address();
}

// The bus ends as the daemon should, by SIGTERM, on which it takes its socket away itself; its folder goes after.
TEST_F(ConsoleProgram, APrivateBusLeavesNoSocketBehind) {
    std::string folder;
    {
        PrivateBus bus;
        ASSERT_FALSE(bus.address().empty()) << "no dbus-daemon";
        folder = bus.folder();
        const std::string socket = folder + "/socket";
        ASSERT_TRUE(std::filesystem::exists(socket));
        bus.end();
        EXPECT_FALSE(std::filesystem::exists(socket)) << "the daemon did not end cleanly";
    }
    EXPECT_FALSE(std::filesystem::exists(folder)) << folder;
}

// A message from a contact whose long name is in two events of the answer:
// some 2 x 60 KB of output for 60 KB of input.
std::string messageWithLongName() { return R"({"from":")" + std::string(60000, 'n') + R"(","text":"hi"})" "\n"; }

// The answers come to about 20 x 120 KB = 2.4 MB, well under the 16777216 bytes at which the
// output is given up, so all of them must still arrive once finish reads.
TEST_F(ConsoleProgram, InputAndRestoreAreHandledWhileNobodyReadsTheOutput) {
    Child child(program(), {"--json", "--messenger", "builtin"});
    ASSERT_TRUE(child.running());
    // Far more output than a pipe holds, and far less than the program holds for it.
    constexpr int kMessages = 20;
    // The 1.2 MB of input is also more than a pipe holds, so these writes can succeed only if the
    // program goes on reading while its own output is stuck.
    for (int i = 0; i < kMessages; ++i) ASSERT_TRUE(child.write(messageWithLongName())) << "input not read at " << i;
    ASSERT_TRUE(child.write(R"({"command":"restore"})" "\n"));
    // Taken only once the program has read past the Restore: more blank lines than the pipe holds.
    ASSERT_TRUE(child.write(std::string(256 * 1024, '\n'))) << "input not read after the Restore";

    std::vector<std::string> out;
    std::string err;
    EXPECT_EQ(child.finish(out, err), 0) << err;
    const std::vector<std::string> rest = afterStartUp(out);
    // Each message gives sent, log and mood, and the restore gives two more: 20 x 3 + 2 = 62. The
    // blank lines add nothing.
    ASSERT_EQ(rest.size(), kMessages * 3 + 2U);
    EXPECT_EQ(eventOf(rest[0]), "sent");
    EXPECT_EQ(rest[rest.size() - 2], R"({"event":"nickname","text":"Me"})");
    EXPECT_EQ(rest.back(), R"({"event":"status","code":2})");
}

TEST_F(ConsoleProgram, OutputLeftUnreadPastItsBoundEndsTheProgramAfterARestoreAskedFor) {
    // A text of form feeds is shown with each one as a line break and an
    // indent: 5 MB of output a line, 30 MB in all, and all of the input there
    // to be read at once. Nobody reads the output.
    const std::string formFeeds = std::string(1000000, '\f') + "\n";
    struct Case {
        const char* name;
        bool restore;
        std::string said;
    };
    const std::string lost = "quib-console: standard output is not being read: more than 16777216 bytes of it wait "
                             "to be written\n";
    // Three texts make 15 MB and the fourth 20 MB, so the bound is passed before the /restore
    // after the fifth text is reached in the input. It has to be carried out all the same, and
    // only then is it mentioned.
    const std::vector<Case> cases = {
        {"with a Restore after the texts", true,
         lost + "quib-console: Restore Original Nickname was carried out before the end\n"},
        {"without one", false, lost},
    };
    for (const Case& c : cases) {
        const std::string input = ::testing::TempDir() + "console-unread-output.txt";
        {
            // The inner scope closes the file, and so flushes it, before the child opens it. Each
            // text is 1000000 bytes, below the limit for a line, so it is taken as a message.
            std::ofstream file(input, std::ios::binary | std::ios::trunc);
            for (int i = 0; i < 5; ++i) file << formFeeds;
            if (c.restore) file << "/restore\n";
            file << formFeeds;
            ASSERT_TRUE(file.good());
        }
        Child child(program(), {"--messenger", "builtin"}, {.stdinFrom = input.c_str()});
        ASSERT_TRUE(child.running());
        std::string err;
        // Only standard error is collected here. Reading the output as well, as finish does, would
        // empty the pipe and the bound might not be reached.
        EXPECT_EQ(child.waitForExit(err), 1) << c.name << ": " << err;
        EXPECT_EQ(err, "quib-console: attached to the built-in messenger\n" + c.said) << c.name;
        std::remove(input.c_str());
    }
}

}  // namespace
