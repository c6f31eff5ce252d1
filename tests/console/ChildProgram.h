// A program of the project run with its standard input, output and error on
// pipes, as a script would run it.
#pragma once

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

extern char** environ;

namespace quib::testing {

// The path an environment variable of the test names, or "".
inline std::string programIn(const char* variable) {
    const char* path = std::getenv(variable);
    return path != nullptr ? path : "";
}

// Instead of the pipes: a file to read standard input from or write standard output to, or none at all.
struct Redirect {
    const char* stdinFrom = nullptr;
    const char* stdoutTo = nullptr;
    bool stdoutClosed = false;
};

// The program with its standard input, output and error on pipes.
class Child {
public:
    Child(const std::string& program, const std::vector<std::string>& arguments, Redirect redirect = {},
          char* const* environment = environ) {
        std::array<int, 2> in{}, out{}, err{};
        if (pipe(in.data()) != 0 || pipe(out.data()) != 0 || pipe(err.data()) != 0) return;
        posix_spawn_file_actions_t actions;
        posix_spawn_file_actions_init(&actions);
        if (redirect.stdinFrom != nullptr)
            posix_spawn_file_actions_addopen(&actions, 0, redirect.stdinFrom, O_RDONLY, 0);
        else
            posix_spawn_file_actions_adddup2(&actions, in[0], 0);
        if (redirect.stdoutTo != nullptr)
            posix_spawn_file_actions_addopen(&actions, 1, redirect.stdoutTo, O_WRONLY, 0);
        else if (redirect.stdoutClosed)
            posix_spawn_file_actions_addclose(&actions, 1);
        else
            posix_spawn_file_actions_adddup2(&actions, out[1], 1);
        posix_spawn_file_actions_adddup2(&actions, err[1], 2);
        for (const int fd : {in[0], in[1], out[0], out[1], err[0], err[1]})
            posix_spawn_file_actions_addclose(&actions, fd);
        std::vector<std::string> all{program};
        all.insert(all.end(), arguments.begin(), arguments.end());
        std::vector<char*> argv;
        for (std::string& a : all) argv.push_back(a.data());
        argv.push_back(nullptr);
        if (posix_spawn(&pid_, argv[0], &actions, nullptr, argv.data(), environment) != 0) pid_ = -1;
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
    // Nobody reads standard output from now on: writing it breaks the pipe.
    void closeOutput() {
        if (out_ >= 0) close(out_);
        out_ = -1;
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
            if (out_ < 0) return std::nullopt;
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

}  // namespace quib::testing
