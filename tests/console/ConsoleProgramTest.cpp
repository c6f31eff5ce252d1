// The quib-console program itself, run through pipes as a script would run it.
#include <gtest/gtest.h>

#include <signal.h>

#include <string>
#include <vector>

#include <nlohmann/json.hpp>

#include "tests/console/ChildProgram.h"

namespace {

using Json = nlohmann::ordered_json;
using quib::testing::Child;

std::string program() { return quib::testing::programIn("QUIB_CONSOLE"); }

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
        signal(SIGPIPE, SIG_IGN);
        if (program().empty()) GTEST_SKIP() << "QUIB_CONSOLE does not name the program";
    }
};

TEST_F(ConsoleProgram, AnswersEachLineAsSoonAsItIsRead) {
    Child child(program(), {"--json", "--messenger", "builtin"});
    ASSERT_TRUE(child.running());
    std::vector<std::string> start;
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
        {{"--json", "--fail", "create"}, 2, {}, "usage"},
        {{"--json", "--fail"}, 2, {}, "usage"},
        {{"--json", "--verbose"}, 2, {}, "--verbose"},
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
    }
}

// The start-up events of --json on the built-in messenger with the conversation window open.
constexpr std::size_t kStartUpEvents = 7;

std::vector<std::string> afterStartUp(const std::vector<std::string>& lines) {
    if (lines.size() < kStartUpEvents) return {};
    return {lines.begin() + kStartUpEvents, lines.end()};
}

TEST_F(ConsoleProgram, ALineTooLongOrWithANulIsOneErrorAndTheNextLineIsAnswered) {
    const std::string answered = R"({"from":"Ann","text":"hi"})"
                                 "\n";
    struct Case {
        const char* name;
        std::string line;
        std::string message;  // the start of the error's message
    };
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
        ASSERT_EQ(eventsOf(rest), (std::vector<std::string>{"error", "sent", "log", "mood"})) << c.name;
        EXPECT_EQ(Json::parse(rest[0]).at("message"), c.message) << c.name;
    }
}

TEST_F(ConsoleProgram, ErrorsQuoteOnlyAShortStartOfTheInput) {
    const std::string big(100000, 'z');
    // Each line quotes a long part of itself, and what is quoted is cut short.
    const std::vector<std::string> lines = {
        R"({"from":"Ann","text":")" + big,  // the library quotes the string it was reading
        R"({")" + big + R"(":"x"})",        // an unknown field
        R"({"command":")" + big + R"("})",  // an unknown command
        R"({"from":")" + big,               // an unended string as a name
        big,                                // a bad literal: the library quotes only its first byte
    };
    Child child(program(), {"--json", "--messenger", "builtin"});
    ASSERT_TRUE(child.running());
    for (const std::string& line : lines) child.write(line + "\n");
    std::vector<std::string> out;
    std::string err;
    EXPECT_EQ(child.finish(out, err), 0) << err;
    const std::vector<std::string> rest = afterStartUp(out);
    ASSERT_EQ(rest.size(), lines.size());
    for (const std::string& line : rest) {
        EXPECT_EQ(eventOf(line), "error");
        EXPECT_LT(line.size(), 300U) << line.substr(0, 300);
        if (&line != &rest.back()) {
            EXPECT_NE(line.find("zzz..."), std::string::npos) << line.substr(0, 300);
        }
    }
}

TEST_F(ConsoleProgram, OutputThatCannotBeWrittenOrInputThatCannotBeReadEndsWithExitOne) {
    struct Case {
        const char* name;
        quib::testing::Redirect redirect;
        std::string mentions;
    };
    const std::vector<Case> cases = {
        {"standard output full", {nullptr, "/dev/full", false}, "could not write to standard output"},
        {"standard output closed", {nullptr, nullptr, true}, "could not write to standard output"},
        {"standard input a directory", {"/", nullptr, false}, "could not read standard input: Is a directory"},
    };
    for (const Case& c : cases) {
        Child child(program(), {"--json", "--messenger", "builtin"}, c.redirect);
        ASSERT_TRUE(child.running()) << c.name;
        child.write(R"({"from":"Ann","text":"hi"})"
                    "\n");
        std::vector<std::string> out;
        std::string err;
        EXPECT_EQ(child.finish(out, err), 1) << c.name;
        EXPECT_NE(err.find(c.mentions), std::string::npos) << c.name << ": " << err;
    }
    // A broken pipe, with SIGPIPE ignored (as this test does, and its children with it).
    Child child(program(), {"--json", "--messenger", "builtin"});
    ASSERT_TRUE(child.running());
    ASSERT_TRUE(child.readLine().has_value());
    child.closeOutput();
    child.write(R"({"from":"Ann","text":"hi"})"
                "\n");
    std::vector<std::string> out;
    std::string err;
    EXPECT_EQ(child.finish(out, err), 1);
    EXPECT_NE(err.find("could not write to standard output"), std::string::npos) << err;
}

}  // namespace
