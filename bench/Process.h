// Whole processes, timed by the CPU time (user + system) the kernel charges them, which
// other work on the machine disturbs far less than wall time.
#pragma once

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <fcntl.h>
#include <spawn.h>
#include <string>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>
#include <vector>

extern char** environ;

struct ProcessCost {
    double cpuMs = -1; // negative when the process could not start or failed
    long peakKb = -1;  // its largest resident set
};

// What one run of argv costs, in directory `cwd` (when given), with standard output and
// error thrown away.
inline ProcessCost processCost(const std::vector<std::string>& argv, const std::string& cwd = "") {
    std::vector<char*> args;
    for (const std::string& a : argv)
        args.push_back(const_cast<char*>(a.c_str()));
    args.push_back(nullptr);
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    posix_spawn_file_actions_addopen(&actions, 1, "/dev/null", O_WRONLY, 0);
    posix_spawn_file_actions_addopen(&actions, 2, "/dev/null", O_WRONLY, 0);
    if (!cwd.empty()) posix_spawn_file_actions_addchdir_np(&actions, cwd.c_str());
    pid_t pid;
    const int started = posix_spawnp(&pid, args[0], &actions, nullptr, args.data(), environ);
    posix_spawn_file_actions_destroy(&actions);
    if (started != 0) return {};
    int status = 0;
    struct rusage usage;
    if (wait4(pid, &status, 0, &usage) != pid) return {};
    if (!WIFEXITED(status) || WEXITSTATUS(status) != 0) return {};
    const auto ms = [](const timeval& t) { return t.tv_sec * 1e3 + t.tv_usec / 1e3; };
    return {ms(usage.ru_utime) + ms(usage.ru_stime), usage.ru_maxrss};
}

// The CPU milliseconds of one run; negative when it cannot start or fails.
inline double processCpuMs(const std::vector<std::string>& argv, const std::string& cwd = "") {
    return processCost(argv, cwd).cpuMs;
}

// The median, or negative when any run failed.
inline double medianMs(std::vector<double> ms) {
    if (ms.empty() || *std::min_element(ms.begin(), ms.end()) < 0) return -1;
    std::sort(ms.begin(), ms.end());
    return ms[ms.size() / 2];
}

// Prints a goal's line in the form bench/run.sh collects for its closing table: the
// figure, its limit and the verdict. A missed goal is reported, never a reason to stop.
inline bool goal(const char* what, double value, double limit, bool atMost = true) {
    const bool met = value >= 0 && (atMost ? value <= limit : value >= limit);
    std::printf("  %-44s %9.3f (goal %s %.3f) %s\n", what, value, atMost ? "at most" : "at least",
                limit, met ? "ok" : "MISSED");
    return met;
}

inline bool haveCommand(const char* name) {
    const std::string command = std::string("command -v ") + name + " > /dev/null 2>&1";
    return std::system(command.c_str()) == 0;
}
