// Both programs, run for real with no settings file (so that SIGHUP, too, asks
// them to end rather than to read it again), end cleanly on SIGINT, SIGTERM
// and SIGHUP as on Exit: exit code 0 and nothing restored. The console ends
// at once even when its output is held up.
#include <gtest/gtest.h>

#include <signal.h>

#include <string>
#include <vector>

#include "tests/console/ChildProgram.h"

namespace {

using quib::testing::Child;

struct Signal {
    const char* name;
    int number;
};
const Signal kEndingSignals[] = {{"SIGINT", SIGINT}, {"SIGTERM", SIGTERM}, {"SIGHUP", SIGHUP}};

class Ending : public ::testing::Test {
protected:
    void SetUp() override { signal(SIGPIPE, SIG_IGN); }
};

TEST_F(Ending, ASignalEndsTheConsoleCleanlyWithoutRestoring) {
    for (const Signal& s : kEndingSignals) {
        Child child(QUIB_CONSOLE_PROGRAM, {"--json", "--messenger", "builtin"});
        ASSERT_TRUE(child.running());
        for (int i = 0; i < 7; ++i) ASSERT_TRUE(child.readLine().has_value()) << s.name << ": start-up";
        ASSERT_TRUE(child.write(R"({"from":"Ann","text":"hi"})" "\n"));
        for (const char* event : {"sent", "log", "mood"}) {
            const auto line = child.readLine();
            ASSERT_TRUE(line.has_value()) << s.name << ": " << event;
            EXPECT_NE(line->find(event), std::string::npos) << *line;
        }
        child.signal(s.number);
        std::vector<std::string> out;
        std::string err;
        EXPECT_EQ(child.finish(out, err), 0) << s.name << ": " << err;
        // A Restore would have printed the nickname and the status.
        EXPECT_TRUE(out.empty()) << s.name << ": " << out.front();
        EXPECT_EQ(err, "quib-console: attached to the built-in messenger\n") << s.name;
    }
}

TEST_F(Ending, ASignalEndsTheConsoleAtOnceWhenItsOutputIsHeldUp) {
    Child child(QUIB_CONSOLE_PROGRAM, {"--json", "--messenger", "builtin"});
    ASSERT_TRUE(child.running());
    ASSERT_TRUE(child.readErrorUntil("attached").has_value());
    // Far more output than the pipe holds, which nobody reads; and the input all read.
    const std::string message = R"({"from":")" + std::string(60000, 'n') + R"(","text":"hi"})" "\n";
    for (int i = 0; i < 20; ++i) ASSERT_TRUE(child.write(message));
    ASSERT_TRUE(child.write(std::string(256 * 1024, '\n')));
    child.signal(SIGTERM);
    std::string err;
    EXPECT_EQ(child.waitForExit(err), 1) << err;
    EXPECT_TRUE(err.starts_with("quib-console: ended with ")) << err;
    EXPECT_TRUE(err.ends_with(" bytes of standard output not written\n")) << err;
}

// Only where quib is built: the toolkit-free build has no such test rather than a skipped one.
#ifdef QUIB_WINDOW_PROGRAM
TEST_F(Ending, ASignalEndsTheWindowProgramAsExitDoes) {
    const std::string window = QUIB_WINDOW_PROGRAM;
    std::vector<std::string> environment{"QT_QPA_PLATFORM=offscreen"};
    for (char** e = environ; *e != nullptr; ++e)
        if (!std::string_view(*e).starts_with("QT_QPA_PLATFORM=")) environment.emplace_back(*e);
    std::vector<char*> env;
    for (std::string& text : environment) env.push_back(text.data());
    env.push_back(nullptr);
    for (const Signal& s : kEndingSignals) {
        Child child(window, {"--messenger", "builtin"}, {.stdinFrom = "/dev/null"}, env.data());
        ASSERT_TRUE(child.running());
        // Said once the windows are made, long after the signals are caught.
        ASSERT_TRUE(child.readErrorUntil("quib: attached to the built-in messenger").has_value()) << s.name;
        child.signal(s.number);
        std::vector<std::string> out;
        std::string err;
        EXPECT_EQ(child.finish(out, err), 0) << s.name << ": " << err;
    }
}
#endif

}  // namespace
