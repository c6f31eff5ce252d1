// Times process start to main window shown for a program and for its floor,
// run by turns so that both see the same machine. Each run is spawned with
// the shown-hook preloaded, which ends the program once the named window has
// painted; the time is taken from just before the spawn to the reaped exit.
//
//   quib_startup_timer RUNS HOOK WINDOW PROGRAM [ARGS...] -- WINDOW PROGRAM [ARGS...]
//
// Prints one JSON object: every run's milliseconds and the medians.
#include <poll.h>
#include <spawn.h>
#include <sys/syscall.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

extern char** environ;

namespace {

struct Program {
    std::string window;
    std::vector<std::string> argv;
    std::vector<double> runsMs;
};

// Milliseconds from spawn to exit, or a negative number when the run failed.
double timeOnce(const Program& program, const std::string& hook) {
    std::vector<std::string> env;
    for (char** e = environ; *e != nullptr; ++e) {
        if (std::strncmp(*e, "LD_PRELOAD=", 11) == 0 || std::strncmp(*e, "QUIB_BENCH_WINDOW=", 18) == 0) continue;
        env.emplace_back(*e);
    }
    env.push_back("LD_PRELOAD=" + hook);
    env.push_back("QUIB_BENCH_WINDOW=" + program.window);
    std::vector<char*> envp;
    for (auto& e : env) envp.push_back(e.data());
    envp.push_back(nullptr);
    std::vector<std::string> args = program.argv;
    std::vector<char*> argv;
    for (auto& a : args) argv.push_back(a.data());
    argv.push_back(nullptr);

    using Clock = std::chrono::steady_clock;
    const auto start = Clock::now();
    pid_t pid = 0;
    if (posix_spawn(&pid, argv[0], nullptr, nullptr, argv.data(), envp.data()) != 0) return -1;
    const int pidfd = static_cast<int>(syscall(SYS_pidfd_open, pid, 0));
    if (pidfd >= 0) {
        pollfd waiting{pidfd, POLLIN, 0};
        if (poll(&waiting, 1, 20000) == 0) kill(pid, SIGKILL);  // never shown: give up on it
        close(pidfd);
    }
    int status = 0;
    waitpid(pid, &status, 0);
    const auto took = Clock::now() - start;
    if (!WIFEXITED(status) || WEXITSTATUS(status) != 0) return -1;
    return std::chrono::duration<double, std::milli>(took).count();
}

double median(std::vector<double> values) {
    std::sort(values.begin(), values.end());
    const std::size_t n = values.size();
    return n % 2 == 1 ? values[n / 2] : (values[n / 2 - 1] + values[n / 2]) / 2;
}

void printRuns(const char* key, const Program& program) {
    std::printf("\"%s\": {\"window\": \"%s\", \"median_ms\": %.3f, \"runs_ms\": [", key, program.window.c_str(),
                median(program.runsMs));
    for (std::size_t i = 0; i < program.runsMs.size(); ++i)
        std::printf("%s%.3f", i == 0 ? "" : ", ", program.runsMs[i]);
    std::printf("]}");
}

}  // namespace

int main(int argc, char** argv) {
    if (argc < 7) {
        std::fprintf(stderr, "usage: %s RUNS HOOK WINDOW PROGRAM [ARGS...] -- WINDOW PROGRAM [ARGS...]\n", argv[0]);
        return 2;
    }
    const int runs = std::atoi(argv[1]);
    const std::string hook = argv[2];
    Program subject;
    Program floor;
    Program* filling = &subject;
    for (int i = 3; i < argc; ++i) {
        if (std::strcmp(argv[i], "--") == 0 && filling == &subject) {
            filling = &floor;
        } else if (filling->window.empty()) {
            filling->window = argv[i];
        } else {
            filling->argv.emplace_back(argv[i]);
        }
    }
    if (runs < 1 || subject.argv.empty() || floor.argv.empty()) {
        std::fprintf(stderr, "%s: nothing to run\n", argv[0]);
        return 2;
    }
    // One untimed run each first, so neither pays alone for a cold disk cache.
    if (timeOnce(subject, hook) < 0 || timeOnce(floor, hook) < 0) {
        std::fprintf(stderr, "%s: a program did not show its window\n", argv[0]);
        return 1;
    }
    for (int i = 0; i < runs; ++i) {
        // Turns alternate who goes first, so neither always follows the other.
        Program* first = i % 2 == 0 ? &subject : &floor;
        Program* second = i % 2 == 0 ? &floor : &subject;
        for (Program* program : {first, second}) {
            const double ms = timeOnce(*program, hook);
            if (ms < 0) {
                std::fprintf(stderr, "%s: %s did not show its window\n", argv[0], program->argv[0].c_str());
                return 1;
            }
            program->runsMs.push_back(ms);
        }
    }
    std::printf("{");
    printRuns("subject", subject);
    std::printf(", ");
    printRuns("floor", floor);
    std::printf("}\n");
    return 0;
}
