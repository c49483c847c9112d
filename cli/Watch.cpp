#include "cli/Watch.h"

#include <cerrno>
#include <csignal>
#include <cstdio>
#include <cstring>
#include <poll.h>
#include <string>
#include <sys/inotify.h>
#include <unistd.h>

namespace {

volatile sig_atomic_t gInterrupted = 0;

void onSignal(int) {
    gInterrupted = 1;
}

// The signals that end the watch are held back while a run or a write is under way, and
// taken only while waiting, so an interrupt never cuts an output short.
class StopSignals {
public:
    StopSignals() {
        struct sigaction action = {};
        action.sa_handler = onSignal;
        sigemptyset(&action.sa_mask);
        sigemptyset(&held_);
        for (int i = 0; i < kCount; ++i) {
            sigaction(kSignals[i], &action, &saved_[i]);
            sigaddset(&held_, kSignals[i]);
        }
        sigprocmask(SIG_BLOCK, &held_, &savedMask_);
        waitMask_ = savedMask_;
        for (int s : kSignals)
            sigdelset(&waitMask_, s);
    }
    ~StopSignals() {
        sigprocmask(SIG_SETMASK, &savedMask_, nullptr);
        for (int i = 0; i < kCount; ++i)
            sigaction(kSignals[i], &saved_[i], nullptr);
    }
    StopSignals(const StopSignals&) = delete;
    StopSignals& operator=(const StopSignals&) = delete;

    // Waits for the descriptor to become readable, at most timeoutMs (-1: no limit). False
    // on a timeout or an interrupt.
    bool wait(int fd, int timeoutMs) const {
        pollfd p = {fd, POLLIN, 0};
        timespec limit = {timeoutMs / 1000, (timeoutMs % 1000) * 1000000L};
        return ppoll(&p, 1, timeoutMs < 0 ? nullptr : &limit, &waitMask_) > 0;
    }

private:
    static constexpr int kSignals[] = {SIGINT, SIGTERM, SIGHUP};
    static constexpr int kCount = 3;
    struct sigaction saved_[kCount];
    sigset_t held_, savedMask_, waitMask_;
};

// Reads what inotify has to say; true when any of it concerns the file name.
bool namesFile(int fd, const std::string& name) {
    alignas(inotify_event) char buffer[16384];
    bool match = false;
    for (;;) {
        const ssize_t n = read(fd, buffer, sizeof buffer);
        if (n <= 0) return match;
        for (ssize_t at = 0; at < n;) {
            const auto* event = reinterpret_cast<const inotify_event*>(buffer + at);
            if (event->len > 0 && name == event->name) match = true;
            if (event->mask & IN_Q_OVERFLOW) match = true; // events were lost: look again
            at += ssize_t(sizeof(inotify_event) + event->len);
        }
    }
}

// Saving is often several steps (truncate, write, rename); the run waits until the file
// has been quiet for this long.
constexpr int kQuietMs = 100;

} // namespace

int watchScript(const Action& watch, const std::vector<Action>& after,
                const std::function<int(const Action&)>& perform) {
    const std::string& path = watch.operand;
    const size_t slash = path.rfind('/');
    const std::string folder = slash == std::string::npos ? "." : path.substr(0, slash + 1);
    const std::string name = slash == std::string::npos ? path : path.substr(slash + 1);

    // The folder is watched rather than the file, so that an editor that saves by writing
    // a new file and renaming it over the old one is seen too.
    const int fd = inotify_init1(IN_NONBLOCK | IN_CLOEXEC);
    if (fd < 0 || inotify_add_watch(fd, folder.c_str(),
                                    IN_CLOSE_WRITE | IN_MODIFY | IN_MOVED_TO | IN_CREATE) < 0) {
        std::fprintf(stderr, "fernwick-cli: cannot watch %s: %s\n", folder.c_str(),
                     std::strerror(errno));
        if (fd >= 0) close(fd);
        return 1;
    }
    gInterrupted = 0;
    StopSignals signals;
    while (!gInterrupted) {
        if (perform(watch) == 0) {
            for (const Action& action : after)
                perform(action);
        }
        std::fflush(stdout);
        bool changed = false;
        while (!changed && !gInterrupted)
            changed = signals.wait(fd, -1) && namesFile(fd, name);
        while (!gInterrupted && signals.wait(fd, kQuietMs))
            namesFile(fd, name);
    }
    close(fd);
    return 0;
}
