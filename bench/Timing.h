// Side-by-side timing for the modeller benchmarks: the contenders run alternately, so
// that both see the same machine state, and each reports its median.
#pragma once

#include "Process.h"

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <fcntl.h>
#include <functional>
#include <string>
#include <unistd.h>
#include <vector>

struct Contender {
    const char* name;
    std::function<void()> run;
    std::vector<double> ms;

    double median() const {
        std::vector<double> sorted = ms;
        std::sort(sorted.begin(), sorted.end());
        return sorted.empty() ? 0 : sorted[sorted.size() / 2];
    }
};

inline void timeAlternately(std::vector<Contender>& contenders, int rounds) {
    for (Contender& c : contenders)
        c.run(); // warm-up: caches, page faults, allocator
    for (int r = 0; r < rounds; ++r) {
        for (Contender& c : contenders) {
            const auto start = std::chrono::steady_clock::now();
            c.run();
            const std::chrono::duration<double, std::milli> took =
                std::chrono::steady_clock::now() - start;
            c.ms.push_back(took.count());
        }
    }
}

inline void printTimes(const std::vector<Contender>& contenders) {
    for (const Contender& c : contenders)
        std::printf("  %-44s %9.3f ms (median of %zu)\n", c.name, c.median(), c.ms.size());
}

// Prints the ratio a/b against its limit as a goal line; returns whether it holds.
inline bool checkRatio(const char* what, double a, double b, double limit) {
    return goal(what, b > 0 ? a / b : -1, limit);
}

// A fresh folder for a benchmark's files, named after it; empty, with the reason printed,
// when none can be made.
inline std::string benchFolder(const char* name) {
    std::string path = std::string("/tmp/fw-bench-") + name + "-XXXXXX";
    if (!mkdtemp(path.data())) {
        std::perror("mkdtemp");
        return {};
    }
    return path;
}

// The compiler traces every return statement on standard output; that printing is part
// of a run's cost, but not of the report.
class QuietStdout {
public:
    QuietStdout() {
        std::fflush(stdout);
        saved_ = dup(1);
        const int null = open("/dev/null", O_WRONLY);
        dup2(null, 1);
        close(null);
    }
    ~QuietStdout() {
        std::fflush(stdout);
        dup2(saved_, 1);
        close(saved_);
    }
    QuietStdout(const QuietStdout&) = delete;
    QuietStdout& operator=(const QuietStdout&) = delete;

private:
    int saved_;
};
