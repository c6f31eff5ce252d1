// Processor time as the benchmarks count it: this process's, Qt's helper
// threads included (on a shared machine the wall clock also counts whatever
// else ran meanwhile), and another process's, such as the X server's.
#pragma once

#include <dirent.h>

#include <ctime>
#include <fstream>
#include <string>

namespace quib::bench {

inline double processCpuSeconds() {
    timespec now{};
    clock_gettime(CLOCK_PROCESS_CPUTIME_ID, &now);
    return static_cast<double>(now.tv_sec) + static_cast<double>(now.tv_nsec) * 1e-9;
}

// Another process's processor time in seconds, to the nanosecond: the sum of
// its threads' run time as the scheduler counts it. 0 without a process.
inline double otherProcessCpuSeconds(const char* pid) {
    if (pid == nullptr || *pid == '\0') return 0;
    const std::string tasks = std::string("/proc/") + pid + "/task";
    DIR* dir = opendir(tasks.c_str());
    if (dir == nullptr) return 0;
    double total = 0;
    while (const dirent* entry = readdir(dir)) {
        if (entry->d_name[0] == '.') continue;
        std::ifstream stat(tasks + "/" + entry->d_name + "/schedstat");
        double ranNs = 0;
        if (stat >> ranNs) total += ranNs * 1e-9;
    }
    closedir(dir);
    return total;
}

}  // namespace quib::bench
