// quib-console itself with a settings file: found by XDG_CONFIG_HOME, by HOME,
// or named by --config, its problems said on standard error, mute changes
// saved into it. Each run has a home and config folder of its own.
#include <gtest/gtest.h>

#include <signal.h>

#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <memory>
#include <string>
#include <vector>

#include <nlohmann/json.hpp>

#include "tests/console/ChildProgram.h"
#include "tests/fakes/TempFolder.h"

namespace {

namespace fs = std::filesystem;
using Json = nlohmann::ordered_json;
using quib::fakes::readFile;
using quib::fakes::writeFile;
using quib::testing::Child;

// An empty result means the program is not named, and SetUp then skips the test.
std::string program() { return quib::testing::programIn("QUIB_CONSOLE"); }

struct Ran {
    // Stays -1 when the child could not be started, which matches none of the exit codes the tests
    // expect.
    int exitCode = -1;
    // Index 0 is the first event caused by the test's own input.
    std::vector<Json> events;  // after start-up
    std::string err;
};

// GoogleTest makes a new fixture object for each test, so no settings pass from one test to
// another. Runs within one test share the folders, which lets a second run read what the first one
// saved.
class SettingsProgram : public ::testing::Test {
protected:
    void SetUp() override {
        // Writing to a child that has already ended raises SIGPIPE, which by default would kill
        // the whole test process. Ignored, it leaves the write to fail with an error instead.
        signal(SIGPIPE, SIG_IGN);
        // The skip also returns from SetUp, and GoogleTest then leaves out the test body.
        if (program().empty()) GTEST_SKIP() << "QUIB_CONSOLE does not name the program";
        // The home folder is made here but the xdg one is not, so a test can check that the
        // program did not create it.
        fs::create_directories(home);
    }

    // Runs the program on the built-in messenger with the lines as input, in
    // an environment of the test's own: HOME, and XDG_CONFIG_HOME when given.
    Ran run(const std::vector<std::string>& options, const std::string& input, bool withXdg = false) {
        std::unique_ptr<Child> child = start(options, withXdg);
        Ran ran;
        if (!child->running()) return ran;
        child->write(input);
        // Output of fewer than three lines, as a refused command line may leave, gives no events:
        // the loop below starts at the fourth line.
        std::vector<std::string> lines;
        ran.exitCode = child->finish(lines, ran.err);
        // Start-up without a conversation window: nickname, status, mood.
        for (std::size_t i = 3; i < lines.size(); ++i) ran.events.push_back(Json::parse(lines[i]));
        return ran;
    }

    // The console started on the built-in messenger without a conversation
    // window, in an environment of the test's own (HOME, and XDG_CONFIG_HOME
    // when asked); the window program instead when it is named.
    std::unique_ptr<Child> start(const std::vector<std::string>& options, bool withXdg = false,
                                 const std::string& window = {}) {
        // These strings are the environment handed to the child, not additions to the tester's
        // own, so a personal HOME or XDG_CONFIG_HOME cannot decide which settings file is found.
        std::vector<std::string> texts = {"PATH=/usr/bin:/bin", "HOME=" + home.string(), "QT_QPA_PLATFORM=offscreen"};
        if (withXdg) texts.push_back("XDG_CONFIG_HOME=" + xdg.string());
        // The runtime and temporary folders of the test's own, or Qt would make its runtime folder in /tmp.
        for (const char* name : {"XDG_RUNTIME_DIR", "TMPDIR"})
            if (const char* value = std::getenv(name)) texts.push_back(std::string(name) + "=" + value);
        // Holds bare pointers into texts, so it is filled after the last push_back there: growing
        // that vector moves its strings and would leave the pointers dangling.
        std::vector<char*> env;
        for (std::string& text : texts) env.push_back(text.data());
        // The list has no length of its own; a null pointer marks its end.
        env.push_back(nullptr);
        std::vector<std::string> arguments = {"--messenger", "builtin"};
        // Tests read the console's output as one JSON event a line, so these go to the console;
        // the window program is followed through its standard error.
        if (window.empty()) arguments.insert(arguments.end(), {"--json", "--no-conversation"});
        // The test's options come last on the command line. The test of a bare "--config" needs
        // that, as nothing may follow it that could be taken for the file.
        arguments.insert(arguments.end(), options.begin(), options.end());
        quib::testing::Redirect redirect;
        if (!window.empty()) redirect.stdinFrom = "/dev/null";
        return std::make_unique<Child>(window.empty() ? program() : window, arguments, redirect, env.data());
    }

    // A console started by start(), past its start-up events.
    std::unique_ptr<Child> started(const std::vector<std::string>& options) {
        std::unique_ptr<Child> child = start(options);
        // Taking the three start-up lines here means that a later signal or file change meets a
        // program already running, and that the test's next readLine gives an answer. EXPECT is
        // used because ASSERT returns without a value, which this function cannot do.
        for (int i = 0; i < 3; ++i) EXPECT_TRUE(child->readLine().has_value()) << "start-up";
        return child;
    }

    // Must stay declared before home and xdg: members are initialised in order of declaration, and
    // both paths are built from this one.
    quib::fakes::TempFolder folder;
    fs::path home = folder.path() / "home";
    fs::path xdg = folder.path() / "xdg";
};

// The file with its folders.
void put(const fs::path& file, const std::string& text) {
    // Folders that are there already are no error, so a test may put several files side by side.
    fs::create_directories(file.parent_path());
    writeFile(file, text);
}

// Both lines end in a newline, as tests append further lines directly after them.
constexpr const char* kAnnAndBob = R"({"from":"Ann","text":"hi"})"
                                   "\n"
                                   R"({"from":"Bob","text":"hi"})"
                                   "\n";

// What became of Ann's and Bob's "hi": "answered", or the reason it was held back.
std::vector<std::string> outcomes(const std::vector<Json>& events) {
    // An answer's log and mood events match neither kind, so each message adds one entry: sent,
    // log and mood for Ann become the single "Ann answered".
    std::vector<std::string> seen;
    for (const Json& event : events) {
        // at() throws when the key is missing, so a malformed event fails the test instead of
        // being passed over.
        const std::string kind = event.at("event");
        if (kind == "sent") seen.push_back(event.at("to").get<std::string>() + " answered");
        if (kind == "skipped")
            seen.push_back(event.at("from").get<std::string>() + " " + event.at("reason").get<std::string>());
    }
    return seen;
}

TEST_F(SettingsProgram, TheDefaultFileIsFoundByXdgConfigHomeElseByHome) {
    // The two files mute different people, so the outcome tells which one was read. The spellings
    // "ann" and "BOB" also show that names are matched without regard to case.
    put(xdg / "quib" / "quib.conf", "mute = ann\n");
    put(home / ".config" / "quib" / "quib.conf", "mute = BOB\n");
    const Ran byXdg = run({}, kAnnAndBob, true);
    EXPECT_EQ(byXdg.exitCode, 0) << byXdg.err;
    EXPECT_EQ(outcomes(byXdg.events), (std::vector<std::string>{"Ann muted", "Bob answered"}));
    // The XDG file is still on disk; leaving the variable out of the environment is enough to send
    // the program to the one under HOME.
    const Ran byHome = run({}, kAnnAndBob, false);
    EXPECT_EQ(byHome.exitCode, 0) << byHome.err;
    EXPECT_EQ(outcomes(byHome.events), (std::vector<std::string>{"Ann answered", "Bob muted"}));
    // Compared whole, so any complaint about a sound file would fail here.
    EXPECT_EQ(byHome.err, "quib-console: attached to the built-in messenger\n");
}

TEST_F(SettingsProgram, ConfigNamesTheFileAndTheDefaultOneIsNotRead) {
    // Were this file read as well, Ann's first message would come out as "muted".
    put(xdg / "quib" / "quib.conf", "mute = Ann\n");
    const fs::path named = folder.path() / "other.conf";
    writeFile(named, "answer-only = Ann\nonce-per = 1h\n");
    // Ann writes twice, to meet both limits of the named file: her first "hi" is answered and the
    // second falls within the hour, while Bob is not on the list at all.
    const std::string twice = std::string(kAnnAndBob) + R"({"from":"Ann","text":"hi"})" + "\n";
    const Ran ran = run({"--config", named.string()}, twice, true);
    EXPECT_EQ(ran.exitCode, 0) << ran.err;
    EXPECT_EQ(outcomes(ran.events), (std::vector<std::string>{"Ann answered", "Bob not-listed", "Ann once-per"}));
    // The joined spelling must do the same. It runs as a new process, and Ann's first message is
    // answered again: the hour is not carried over from the run before.
    const Ran joined = run({"--config=" + named.string()}, twice, true);
    EXPECT_EQ(outcomes(joined.events), outcomes(ran.events));
}

TEST_F(SettingsProgram, QuietHoursHoldEveryoneBack) {
    const fs::path named = folder.path() / "quiet.conf";
    // Covers the whole day, so the result does not depend on when the test runs.
    writeFile(named, "quiet-hours = 00:00-24:00\n");
    const Ran ran = run({"--config", named.string()}, kAnnAndBob);
    EXPECT_EQ(outcomes(ran.events), (std::vector<std::string>{"Ann quiet-hours", "Bob quiet-hours"}));
}

TEST_F(SettingsProgram, BadLinesAreSaidWithTheirNumbersAndTheOthersApply) {
    const fs::path named = folder.path() / "bad.conf";
    writeFile(named, "# mine\nmute = Bob\nonce-per = soon\nshout = yes\n");
    const Ran ran = run({"--config", named.string()}, kAnnAndBob);
    EXPECT_EQ(ran.exitCode, 0);
    EXPECT_EQ(outcomes(ran.events), (std::vector<std::string>{"Ann answered", "Bob muted"}));
    // The problems come in the order of the file, before the line that says the program is
    // attached.
    EXPECT_EQ(ran.err, named.string() + ":3: once-per: \"soon\" is not a duration (such as 30s, 10m or 1h, or 0)\n" +
                           named.string() + ":4: unknown key \"shout\"\n" +
                           "quib-console: attached to the built-in messenger\n");
}

TEST_F(SettingsProgram, ANamedFileThatIsNotThereIsSaidAndMadeByTheFirstMute) {
    // Neither the file nor its folder exists, so saving the mute has to make both.
    const fs::path named = folder.path() / "new" / "quib.conf";
    // The mute comes first in the input, so it already holds when Bob's "hi" is read.
    const Ran ran = run({"--config", named.string()},
                        R"({"command":"mute","contact":"Bob"})"
                        "\n" +
                            std::string(kAnnAndBob));
    EXPECT_EQ(ran.exitCode, 0);
    EXPECT_TRUE(ran.err.starts_with(named.string() + ": no such file; Quib answers without limits\n")) << ran.err;
    EXPECT_EQ(outcomes(ran.events), (std::vector<std::string>{"Ann answered", "Bob muted"}));
    EXPECT_EQ(readFile(named), "mute = Bob\n");
}

TEST_F(SettingsProgram, MuteAndUnmuteAreSavedKeepingTheFilesOtherLines) {
    const fs::path file = xdg / "quib" / "quib.conf";
    // Carol's line stands between comments, a blank line and another setting, to show what a save
    // leaves alone.
    put(file, "# Who not to answer\nmute = Carol\n\n# never more than once an hour\nonce-per = 1h\n");
    const Ran ran = run({},
                        R"({"command":"mute","contact":"Ann"})"
                        "\n"
                        R"({"command":"unmute","contact":"carol"})"
                        "\n",
                        true);
    EXPECT_EQ(ran.exitCode, 0) << ran.err;
    ASSERT_EQ(ran.events.size(), 2U);
    EXPECT_EQ(ran.events[0].dump(), R"({"event":"muted","contact":"Ann"})");
    // The event repeats the name as the command gave it, though the file spells it "Carol".
    EXPECT_EQ(ran.events[1].dump(), R"({"event":"unmuted","contact":"carol"})");
    // Ann's line ends up where Carol's was, not at the end of the file, and "carol" has removed
    // "Carol".
    EXPECT_EQ(readFile(file), "# Who not to answer\nmute = Ann\n\n# never more than once an hour\nonce-per = 1h\n");
    // A second process shows that the saved mute is read back and not merely remembered by the
    // first.
    const Ran next = run({}, kAnnAndBob, true);
    EXPECT_EQ(outcomes(next.events), (std::vector<std::string>{"Ann muted", "Bob answered"}));
}

TEST_F(SettingsProgram, WithoutAFileNothingIsWrittenAndEveryoneIsAnswered) {
    // Each contact writes twice and is answered twice: without a file there is no once-per limit
    // either.
    const Ran ran = run({}, std::string(kAnnAndBob) + kAnnAndBob, true);
    EXPECT_EQ(ran.exitCode, 0);
    EXPECT_EQ(outcomes(ran.events),
              (std::vector<std::string>{"Ann answered", "Bob answered", "Ann answered", "Bob answered"}));
    EXPECT_EQ(ran.err, "quib-console: attached to the built-in messenger\n");
    // Looking for a settings file must not leave folders behind, in either place.
    EXPECT_TRUE(fs::is_empty(home));
    EXPECT_FALSE(fs::exists(xdg));
}

// Ann says "hi" until the answer is held back, which the file changed a moment
// ago says it should be; gives the reason, or "" when Ann was still answered
// after ten seconds (which only keeps a broken program from stalling the test).
// Each answer is three events.
std::string heldBackAfterAWhile(Child& child) {
    // The steady clock does not jump when the system time is set, so the ten seconds hold.
    const auto giveUp = std::chrono::steady_clock::now() + std::chrono::seconds(10);
    while (std::chrono::steady_clock::now() < giveUp) {
        // A failed write means the program is gone, and the empty result then fails the caller's
        // comparison.
        if (!child.write(R"({"from":"Ann","text":"hi"})" "\n")) return {};
        const auto line = child.readLine();
        if (!line) return {};
        const Json event = Json::parse(*line);
        if (event.at("event") == "skipped") return event.at("reason");
        // The two further reads take the answer's log and mood events. Left unread, they would be
        // mistaken for the outcome of the next "hi".
        if (event.at("event") != "sent" || !child.readLine() || !child.readLine()) return {};
    }
    return {};
}

TEST_F(SettingsProgram, AChangeOnDiskAppliesWhileTheProgramRuns) {
    const fs::path named = folder.path() / "settings" / "quib.conf";
    put(named, "mute = Bob\n");
    std::unique_ptr<Child> child = started({"--config", named.string()});
    writeFile(named, "mute = Ann\n");
    EXPECT_EQ(heldBackAfterAWhile(*child), "muted") << "written in place";
    // As an editor saves: a new file renamed over the old one; then the new one written in place.
    writeFile(named.parent_path() / "quib.conf.swp", "answer-only = Bob\n");
    fs::rename(named.parent_path() / "quib.conf.swp", named);
    writeFile(named, "mute = Carol\n");
    writeFile(named, "quiet-hours = 00:00-24:00\n");
    EXPECT_EQ(heldBackAfterAWhile(*child), "quiet-hours");
    // Losing the file must not end a running program: it is sent one more message and has to
    // finish with exit code 0. What Bob gets is not checked.
    fs::remove(named);
    child->write(R"({"from":"Bob","text":"hi"})" "\n");
    std::vector<std::string> out;
    std::string err;
    EXPECT_EQ(child->finish(out, err), 0) << err;
}

TEST_F(SettingsProgram, SighupReadsTheFileAgainAndTheConsoleGoesOn) {
    const fs::path named = folder.path() / "quib.conf";
    // The bad second line serves as a marker: the program complains about it whenever it reads the
    // file, so the complaint shows on standard error that a reading took place.
    writeFile(named, "mute = Bob\nshout = yes\n");
    std::unique_ptr<Child> child = started({"--config", named.string()});
    const std::string problem = named.string() + ":2: unknown key \"shout\"";
    // The first complaint is waited for before the signal goes out, so that the second wait is met
    // by the second reading.
    ASSERT_TRUE(child->readErrorUntil(problem).has_value());
    // By default SIGHUP ends a process; answers after it show that the program handles the signal.
    child->signal(SIGHUP);
    // Read again, the same problem is said again.
    ASSERT_TRUE(child->readErrorUntil(problem).has_value());
    child->write(kAnnAndBob);
    std::vector<std::string> out;
    std::string err;
    EXPECT_EQ(child->finish(out, err), 0) << err;
    std::vector<Json> events;
    // Parsed from the first line, unlike in run(), because started() has already taken the
    // start-up events.
    for (const std::string& line : out) events.push_back(Json::parse(line));
    EXPECT_EQ(outcomes(events), (std::vector<std::string>{"Ann answered", "Bob muted"}));
}

TEST_F(SettingsProgram, OwnRowsSwitchedOffRowsAndTheAwayMessageAnswerAsBuiltInRowsDo) {
    const fs::path named = folder.path() / "own.conf";
    // The doubled backslash puts a backslash and an "n" in the file, which the program turns into
    // a line break in the reply. The last line lacks "=>" and is refused without disturbing the
    // good row for the same trigger.
    writeFile(named,
              "reply = call me => Later, {name}\nno-reply = bye\naway-message = Away today\\nback tomorrow\n"
              "reply = call me\n");
    const Ran ran = run({"--config", named.string()},
                        R"({"from":"Ann","text":"call me"})" "\n"
                        R"({"from":"Ann","text":"bye"})" "\n"
                        R"({"from":"Ann","text":"are you there?"})" "\n"
                        R"({"from":"Bob","text":"hi"})" "\n");
    EXPECT_EQ(ran.exitCode, 0) << ran.err;
    EXPECT_EQ(ran.err, named.string() + ":4: reply: \"call me\" has no \"=>\" between the trigger and the reply\n" +
                           "quib-console: attached to the built-in messenger\n");
    // Each answer is sent, log and mood, keys for keys as for the built-in row that answers Bob.
    const auto shape = [](const Json& event) {
        // Ordered JSON keeps keys as they were written, so comparing these lists checks their
        // order as well as their names.
        std::vector<std::string> keys;
        for (const auto& [key, value] : event.items()) keys.push_back(key);
        return keys;
    };
    // "call me" gives events 0 to 2, "bye" 3 to 5, the held-back message 6, and Bob's "hi" 7 to 9.
    ASSERT_EQ(ran.events.size(), 10U);
    const Json& builtIn = ran.events[7];
    EXPECT_EQ(builtIn.at("text"), "Hello ");
    // 0 and 3 are where the own row's answer and the away message begin; adding 1 and 2 reaches
    // the log and mood events of each.
    for (const std::size_t own : {0U, 3U}) {
        EXPECT_EQ(ran.events[own].at("event"), "sent") << own;
        EXPECT_EQ(shape(ran.events[own]), shape(builtIn)) << own;
        EXPECT_EQ(ran.events[own].at("header"), builtIn.at("header")) << own;
        EXPECT_EQ(ran.events[own].at("to"), "Ann") << own;
        EXPECT_EQ(shape(ran.events[own + 1]), shape(ran.events[8])) << own;
        EXPECT_EQ(shape(ran.events[own + 2]), shape(ran.events[9])) << own;
        EXPECT_EQ(ran.events[own + 2].at("level"), 0) << "the mood moves by nothing";
    }
    EXPECT_EQ(ran.events[0].at("text"), "Later, Ann");
    EXPECT_EQ(ran.events[1].dump(), R"({"event":"log","line":"Ann: Later, Ann"})");
    EXPECT_EQ(ran.events[3].at("text"), "Away today\nback tomorrow") << "the switched-off row, answered as away";
    EXPECT_EQ(ran.events[4].dump(), R"({"event":"log","line":"Ann: Away today\nback tomorrow"})");
    // The file sets no once-per, so this limit belongs to the away message itself: "bye" used it
    // up for Ann.
    EXPECT_EQ(ran.events[6].dump(), R"({"event":"skipped","from":"Ann","reason":"once-per"})")
        << "one away message an hour";
    // The log line drops the trailing space that the sent text "Hello " has.
    EXPECT_EQ(ran.events[8].dump(), R"({"event":"log","line":"Bob: Hello"})");
    // The built-in row does move the mood, which gives meaning to the zero expected of the other
    // answers.
    EXPECT_EQ(ran.events[9].at("level"), 5);
}

TEST_F(SettingsProgram, AReplyAddedOnDiskAnswersWhileTheProgramRuns) {
    const fs::path named = folder.path() / "settings" / "quib.conf";
    // The file exists but is empty, so "hi" gets the built-in reply until the row is added.
    put(named, "");
    std::unique_ptr<Child> child = started({"--config", named.string()});
    // The new row uses a trigger that a built-in row answers too, so it also has to win over that
    // one.
    writeFile(named, "reply = hi => Hi from my own row\n");
    // Ann says "hi" until the new row answers; ten seconds only keep a broken program from stalling the test.
    std::string answer;
    const auto giveUp = std::chrono::steady_clock::now() + std::chrono::seconds(10);
    while (answer != "Hi from my own row" && std::chrono::steady_clock::now() < giveUp) {
        ASSERT_TRUE(child->write(R"({"from":"Ann","text":"hi"})" "\n"));
        const auto sent = child->readLine();
        // All three events of an answer are read each round; otherwise the next round would start
        // on a log event, which has no "text", and at() would throw.
        ASSERT_TRUE(sent && child->readLine() && child->readLine());
        answer = Json::parse(*sent).at("text");
    }
    EXPECT_EQ(answer, "Hi from my own row");
    std::vector<std::string> out;
    std::string err;
    EXPECT_EQ(child->finish(out, err), 0) << err;
}

TEST_F(SettingsProgram, SighupWithANamedFileThatIsNotThereEndsTheProgram) {
    const fs::path named = folder.path() / "missing.conf";
    // At start-up a missing named file is merely reported and the program runs on, so started()
    // still gets its three events.
    std::unique_ptr<Child> child = started({"--config", named.string()});
    child->signal(SIGHUP);
    // Ended by the signal, with standard input still open.
    std::string err;
    // The same missing file at SIGHUP ends the program, and as an orderly exit with code 0.
    EXPECT_EQ(child->waitForExit(err), 0) << err;
}

// Only where quib is built: the toolkit-free build has no such test rather than a skipped one.
#ifdef QUIB_WINDOW_PROGRAM
TEST_F(SettingsProgram, SighupReadsTheFileAgainInTheWindowProgramToo) {
    // The path is fixed when the test is built. SetUp still applies, so this test is skipped as
    // well when QUIB_CONSOLE names no program.
    const std::string window = QUIB_WINDOW_PROGRAM;
    const fs::path named = folder.path() / "quib.conf";
    // The bad duration is the marker here: its complaint shows each reading of the file.
    writeFile(named, "once-per = often\n");
    std::unique_ptr<Child> child = start({"--config", named.string()}, false, window);
    const std::string problem = named.string() + ":1: once-per: \"often\" is not a duration";
    ASSERT_TRUE(child->readErrorUntil(problem).has_value());
    // Start-up has to be over before the signal is sent, and this line tells that the messenger is
    // attached.
    ASSERT_TRUE(child->readErrorUntil("quib: attached to the built-in messenger").has_value());
    child->signal(SIGHUP);
    ASSERT_TRUE(child->readErrorUntil(problem).has_value()) << "read again, and still running";
    // The window program was started with /dev/null as its input, so closing input cannot end it;
    // SIGTERM does, and must give exit code 0.
    child->signal(SIGTERM);
    std::vector<std::string> out;
    std::string err;
    EXPECT_EQ(child->finish(out, err), 0) << err;
}
#endif

TEST_F(SettingsProgram, ConfigWithoutAFileIsABadCommandLine) {
    // A missing value and an empty one after "=" must be refused alike.
    for (const std::vector<std::string>& options : {std::vector<std::string>{"--config"}, {"--config="}}) {
        const Ran ran = run(options, "");
        // Code 2 sets a bad command line apart from the 0 of a normal run and from the -1 of a
        // child that never started.
        EXPECT_EQ(ran.exitCode, 2);
        EXPECT_TRUE(ran.err.starts_with("quib-console: --config needs a file\n")) << ran.err;
    }
}

}  // namespace
