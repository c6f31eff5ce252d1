// A program of the project run with its standard input, output and error on
// pipes, as a script would run it. The child starts with the signals a shell
// gives a program it starts (SIGPIPE, SIGINT, SIGTERM and SIGHUP at their
// defaults, none blocked), whatever the test itself ignores: a test that
// ignores SIGPIPE for its own writes must not hide that the program dies of it.
#pragma once

#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <array>
#include <cerrno>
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
    bool stdinClosed = false;
};

// How long a test waits for a program before it counts as stuck. It only
// keeps a broken program from stalling the test: a working one answers at once.
inline constexpr std::chrono::milliseconds kPatience = std::chrono::seconds(20);

// finish() and waitForExit() when the program did not end within the patience (it is then killed).
inline constexpr int kDidNotEnd = -2;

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
        else if (redirect.stdinClosed)
            posix_spawn_file_actions_addclose(&actions, 0);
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
        posix_spawnattr_t attributes;
        posix_spawnattr_init(&attributes);
        sigset_t defaults;
        sigemptyset(&defaults);
        for (const int signal : {SIGPIPE, SIGINT, SIGTERM, SIGHUP}) sigaddset(&defaults, signal);
        posix_spawnattr_setsigdefault(&attributes, &defaults);
        sigset_t none;
        sigemptyset(&none);
        posix_spawnattr_setsigmask(&attributes, &none);
        posix_spawnattr_setflags(&attributes, POSIX_SPAWN_SETSIGDEF | POSIX_SPAWN_SETSIGMASK);
        std::vector<std::string> all{program};
        all.insert(all.end(), arguments.begin(), arguments.end());
        std::vector<char*> argv;
        for (std::string& a : all) argv.push_back(a.data());
        argv.push_back(nullptr);
        if (posix_spawn(&pid_, argv[0], &actions, &attributes, argv.data(), environment) != 0) pid_ = -1;
        posix_spawnattr_destroy(&attributes);
        posix_spawn_file_actions_destroy(&actions);
        close(in[0]);
        close(out[1]);
        close(err[1]);
        in_ = in[1];
        out_ = out[0];
        err_ = err[0];
        // The test's own end of the input pipe: a write never waits longer than the patience.
        fcntl(in_, F_SETFL, fcntl(in_, F_GETFL) | O_NONBLOCK);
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

    // False when the program stopped reading its input (nothing taken within
    // the patience) or it is closed.
    bool write(const std::string& text, std::chrono::milliseconds patience = kPatience) {
        std::size_t done = 0;
        while (done < text.size()) {
            const ssize_t n = ::write(in_, text.data() + done, text.size() - done);
            if (n > 0) {
                done += static_cast<std::size_t>(n);
                continue;
            }
            if (n < 0 && errno == EINTR) continue;
            if (n < 0 && errno != EAGAIN) return false;
            pollfd ready{in_, POLLOUT, 0};
            if (poll(&ready, 1, static_cast<int>(patience.count())) <= 0) return false;
        }
        return true;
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
    void signal(int number) const {
        if (pid_ > 0 && !waited_) kill(pid_, number);
    }

    // The next line of standard output, or nothing when none comes within the patience.
    std::optional<std::string> readLine(std::chrono::milliseconds patience = kPatience) {
        return lineOf(out_, outPending_, patience);
    }
    // Standard error up to and with the line that holds the text, or nothing when it does not come.
    std::optional<std::string> readErrorUntil(const std::string& text, std::chrono::milliseconds patience = kPatience) {
        std::string seen;
        while (const auto line = lineOf(err_, errPending_, patience)) {
            seen += *line + "\n";
            if (line->find(text) != std::string::npos) return seen;
        }
        return std::nullopt;
    }

    // Closes the input, reads everything left of both outputs and gives the
    // exit code (128 and the signal's number when a signal ended it).
    int finish(std::vector<std::string>& out, std::string& err, std::chrono::milliseconds patience = kPatience) {
        closeInput();
        std::string rest = std::move(outPending_);
        outPending_.clear();
        err = std::move(errPending_);
        errPending_.clear();
        if (!drained({{out_, &rest}, {err_, &err}}, patience)) return killed();
        std::size_t from = 0;
        for (std::size_t end; (end = rest.find('\n', from)) != std::string::npos; from = end + 1)
            out.push_back(rest.substr(from, end - from));
        return reaped();
    }
    // Waits for the program to end without reading its standard output; gives
    // the exit code as finish() does.
    int waitForExit(std::string& err, std::chrono::milliseconds patience = kPatience) {
        err = std::move(errPending_);
        errPending_.clear();
        if (!drained({{err_, &err}}, patience)) return killed();
        return reaped();
    }

private:
    struct Source {
        int fd;
        std::string* into;
    };

    static std::optional<std::string> lineOf(int fd, std::string& pending, std::chrono::milliseconds patience) {
        for (;;) {
            if (const auto end = pending.find('\n'); end != std::string::npos) {
                std::string line = pending.substr(0, end);
                pending.erase(0, end + 1);
                return line;
            }
            if (fd < 0) return std::nullopt;
            pollfd ready{fd, POLLIN, 0};
            if (poll(&ready, 1, static_cast<int>(patience.count())) <= 0) return std::nullopt;
            std::array<char, 65536> buffer{};
            const ssize_t n = read(fd, buffer.data(), buffer.size());
            if (n <= 0) return std::nullopt;
            pending.append(buffer.data(), static_cast<std::size_t>(n));
        }
    }

    // Reads the sources until each has ended; false when one stays silent
    // for longer than the patience.
    static bool drained(std::vector<Source> sources, std::chrono::milliseconds patience) {
        for (;;) {
            std::vector<pollfd> open;
            for (const Source& s : sources)
                if (s.fd >= 0) open.push_back({s.fd, POLLIN, 0});
            if (open.empty()) return true;
            if (poll(open.data(), open.size(), static_cast<int>(patience.count())) <= 0) return false;
            for (const pollfd& p : open) {
                if (p.revents == 0) continue;
                for (Source& s : sources) {
                    if (s.fd != p.fd) continue;
                    std::array<char, 65536> buffer{};
                    const ssize_t n = read(s.fd, buffer.data(), buffer.size());
                    if (n > 0)
                        s.into->append(buffer.data(), static_cast<std::size_t>(n));
                    else
                        s.fd = -1;
                }
            }
        }
    }

    int killed() {
        kill(pid_, SIGKILL);
        waitpid(pid_, nullptr, 0);
        waited_ = true;
        return kDidNotEnd;
    }
    int reaped() {
        int status = 0;
        waitpid(pid_, &status, 0);
        waited_ = true;
        if (WIFSIGNALED(status)) return 128 + WTERMSIG(status);
        return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
    }

    pid_t pid_ = -1;
    int in_ = -1;
    int out_ = -1;
    int err_ = -1;
    bool waited_ = false;
    std::string outPending_;
    std::string errPending_;
};

}  // namespace quib::testing
