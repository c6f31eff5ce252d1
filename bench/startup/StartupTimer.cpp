// Times process start to windows shown for a program and its floors, run by
// turns so that all see the same machine. Each run is spawned with the
// shown-hook preloaded, which ends the program once the named windows
// (WINDOWS, separated by commas) have painted. Three clocks per run: the
// processor time of the program (all its threads, from the reaped child's
// resource usage), the processor time the X server spent meanwhile (when
// QUIB_BENCH_XSERVER_PID names it; 0 otherwise), and the wall time from just
// before the spawn to the reaped exit.
//
//   quib_startup_timer RUNS HOOK WINDOWS PROGRAM [ARGS...] [-- WINDOWS PROGRAM [ARGS...]]...
//
// Prints one JSON object: for each program, in the order given, the medians of
// each clock and every run's processor milliseconds (program plus X server).
#include <poll.h>
#include <spawn.h>
#include <sys/resource.h>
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

#include "bench/ProcessCpu.h"

extern char** environ;

namespace {

struct Program {
    std::string window;
    std::vector<std::string> argv;
    std::vector<double> cpuMs, serverMs, wallMs;
};

struct Run {
    bool ok = false;
    double cpuMs = 0, serverMs = 0, wallMs = 0;
};

// The X server's processor time so far, summed over its threads.
double serverMs() { return quib::bench::otherProcessCpuSeconds(std::getenv("QUIB_BENCH_XSERVER_PID")) * 1e3; }

double ms(const timeval& t) { return static_cast<double>(t.tv_sec) * 1e3 + static_cast<double>(t.tv_usec) * 1e-3; }

Run timeOnce(const Program& program, const std::string& hook) {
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
    const double serverStart = serverMs();
    const auto start = Clock::now();
    pid_t pid = 0;
    if (posix_spawn(&pid, argv[0], nullptr, nullptr, argv.data(), envp.data()) != 0) return {};
    const int pidfd = static_cast<int>(syscall(SYS_pidfd_open, pid, 0));
    if (pidfd >= 0) {
        pollfd waiting{pidfd, POLLIN, 0};
        if (poll(&waiting, 1, 20000) == 0) kill(pid, SIGKILL);  // never shown: give up on it
        close(pidfd);
    }
    int status = 0;
    rusage usage{};
    wait4(pid, &status, 0, &usage);
    const auto took = Clock::now() - start;
    if (!WIFEXITED(status) || WEXITSTATUS(status) != 0) return {};
    return {true, ms(usage.ru_utime) + ms(usage.ru_stime), serverMs() - serverStart,
            std::chrono::duration<double, std::milli>(took).count()};
}

double median(std::vector<double> values) {
    std::sort(values.begin(), values.end());
    const std::size_t n = values.size();
    return n % 2 == 1 ? values[n / 2] : (values[n / 2 - 1] + values[n / 2]) / 2;
}

void printRuns(const Program& program) {
    std::printf("{\"windows\": \"%s\", \"cpu_ms\": %.3f, \"server_ms\": %.3f, \"wall_ms\": %.3f, \"runs_ms\": [",
                program.window.c_str(), median(program.cpuMs), median(program.serverMs), median(program.wallMs));
    for (std::size_t i = 0; i < program.cpuMs.size(); ++i)
        std::printf("%s%.3f", i == 0 ? "" : ", ", program.cpuMs[i] + program.serverMs[i]);
    std::printf("]}");
}

}  // namespace

int main(int argc, char** argv) {
    if (argc < 5) {
        std::fprintf(stderr, "usage: %s RUNS HOOK WINDOWS PROGRAM [ARGS...] [-- WINDOWS PROGRAM [ARGS...]]...\n",
                     argv[0]);
        return 2;
    }
    const int runs = std::atoi(argv[1]);
    const std::string hook = argv[2];
    std::vector<Program> programs(1);
    for (int i = 3; i < argc; ++i) {
        if (std::strcmp(argv[i], "--") == 0) {
            programs.emplace_back();
        } else if (programs.back().window.empty()) {
            programs.back().window = argv[i];
        } else {
            programs.back().argv.emplace_back(argv[i]);
        }
    }
    const bool complete =
        std::all_of(programs.begin(), programs.end(), [](const Program& p) { return !p.argv.empty(); });
    if (runs < 1 || !complete) {
        std::fprintf(stderr, "%s: nothing to run\n", argv[0]);
        return 2;
    }
    // One untimed run each first, so that none pays alone for a cold disk cache.
    for (const Program& program : programs) {
        if (!timeOnce(program, hook).ok) {
            std::fprintf(stderr, "%s: %s did not show its windows\n", argv[0], program.argv[0].c_str());
            return 1;
        }
    }
    for (int i = 0; i < runs; ++i) {
        // Each turn starts with the next program, so that none always follows the same other.
        for (std::size_t k = 0; k < programs.size(); ++k) {
            Program& program = programs[(static_cast<std::size_t>(i) + k) % programs.size()];
            const Run run = timeOnce(program, hook);
            if (!run.ok) {
                std::fprintf(stderr, "%s: %s did not show its windows\n", argv[0], program.argv[0].c_str());
                return 1;
            }
            program.cpuMs.push_back(run.cpuMs);
            program.serverMs.push_back(run.serverMs);
            program.wallMs.push_back(run.wallMs);
        }
    }
    std::printf("{\"programs\": [");
    for (std::size_t k = 0; k < programs.size(); ++k) {
        if (k > 0) std::printf(", ");
        printRuns(programs[k]);
    }
    std::printf("]}\n");
    return 0;
}
