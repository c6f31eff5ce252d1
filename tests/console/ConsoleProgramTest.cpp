// The quib-console program itself, run through pipes as a script would run it.
#include <gtest/gtest.h>

#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <array>
#include <chrono>
#include <cstdlib>
#include <optional>
#include <string>
#include <vector>

#include <nlohmann/json.hpp>

extern char** environ;

namespace {

using Json = nlohmann::ordered_json;

std::string program() {
    const char* path = std::getenv("QUIB_CONSOLE");
    return path != nullptr ? path : "";
}

// The program with its standard input, output and error on pipes.
class Child {
public:
    explicit Child(const std::vector<std::string>& arguments) {
        std::array<int, 2> in{}, out{}, err{};
        if (pipe(in.data()) != 0 || pipe(out.data()) != 0 || pipe(err.data()) != 0) return;
        posix_spawn_file_actions_t actions;
        posix_spawn_file_actions_init(&actions);
        posix_spawn_file_actions_adddup2(&actions, in[0], 0);
        posix_spawn_file_actions_adddup2(&actions, out[1], 1);
        posix_spawn_file_actions_adddup2(&actions, err[1], 2);
        for (const int fd : {in[0], in[1], out[0], out[1], err[0], err[1]})
            posix_spawn_file_actions_addclose(&actions, fd);
        std::vector<std::string> all{program()};
        all.insert(all.end(), arguments.begin(), arguments.end());
        std::vector<char*> argv;
        for (std::string& a : all) argv.push_back(a.data());
        argv.push_back(nullptr);
        if (posix_spawn(&pid_, argv[0], &actions, nullptr, argv.data(), environ) != 0) pid_ = -1;
        posix_spawn_file_actions_destroy(&actions);
        close(in[0]);
        close(out[1]);
        close(err[1]);
        in_ = in[1];
        out_ = out[0];
        err_ = err[0];
    }
    ~Child() {
        closeInput();
        if (pid_ > 0 && !waited_) {
            kill(pid_, SIGKILL);
            waitpid(pid_, nullptr, 0);
        }
        for (const int fd : {out_, err_})
            if (fd >= 0) close(fd);
    }
    Child(const Child&) = delete;
    Child& operator=(const Child&) = delete;

    bool running() const { return pid_ > 0; }

    void write(const std::string& text) {
        std::size_t done = 0;
        while (done < text.size()) {
            const ssize_t n = ::write(in_, text.data() + done, text.size() - done);
            if (n <= 0) return;
            done += static_cast<std::size_t>(n);
        }
    }
    void closeInput() {
        if (in_ >= 0) close(in_);
        in_ = -1;
    }

    // The next line of standard output, or nothing when none comes within the time:
    // the time only keeps a broken program from stalling the test.
    std::optional<std::string> readLine(std::chrono::milliseconds patience = std::chrono::seconds(10)) {
        for (;;) {
            if (const auto end = pending_.find('\n'); end != std::string::npos) {
                std::string line = pending_.substr(0, end);
                pending_.erase(0, end + 1);
                return line;
            }
            pollfd ready{out_, POLLIN, 0};
            if (poll(&ready, 1, static_cast<int>(patience.count())) <= 0) return std::nullopt;
            std::array<char, 4096> buffer{};
            const ssize_t n = read(out_, buffer.data(), buffer.size());
            if (n <= 0) return std::nullopt;
            pending_.append(buffer.data(), static_cast<std::size_t>(n));
        }
    }

    // Closes the input, reads everything left and gives the exit code.
    int finish(std::vector<std::string>& out, std::string& err) {
        closeInput();
        while (auto line = readLine()) out.push_back(*line);
        std::array<char, 4096> buffer{};
        for (ssize_t n; (n = read(err_, buffer.data(), buffer.size())) > 0;)
            err.append(buffer.data(), static_cast<std::size_t>(n));
        int status = 0;
        waitpid(pid_, &status, 0);
        waited_ = true;
        return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
    }

private:
    pid_t pid_ = -1;
    int in_ = -1;
    int out_ = -1;
    int err_ = -1;
    bool waited_ = false;
    std::string pending_;
};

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
    Child child({"--json", "--messenger", "builtin"});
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
        Child child(arguments);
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

}  // namespace
