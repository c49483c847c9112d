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

// What inotify had to say since the last look.
struct Look {
    bool names = false;   // something happened to the file name (or events were lost)
    bool dropped = false; // the folder's watch ended: the folder was removed or moved
};

Look readEvents(int fd, int wd, const std::string& name) {
    alignas(inotify_event) char buffer[16384];
    Look look;
    for (;;) {
        const ssize_t n = read(fd, buffer, sizeof buffer);
        if (n <= 0) return look;
        for (ssize_t at = 0; at < n;) {
            const auto* event = reinterpret_cast<const inotify_event*>(buffer + at);
            if (event->len > 0 && name == event->name) look.names = true;
            if (event->mask & IN_Q_OVERFLOW) look.names = true; // events were lost: look again
            if (wd >= 0 && event->wd == wd &&
                (event->mask & (IN_DELETE_SELF | IN_MOVE_SELF | IN_IGNORED)))
                look.dropped = true;
            at += ssize_t(sizeof(inotify_event) + event->len);
        }
    }
}

int addWatch(int fd, const std::string& folder) {
    return inotify_add_watch(fd, folder.c_str(),
                             IN_CLOSE_WRITE | IN_MODIFY | IN_MOVED_TO | IN_CREATE |
                                 IN_DELETE_SELF | IN_MOVE_SELF);
}

// How often a folder that went away is looked for.
constexpr int kLookForFolderMs = 200;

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
    int wd = fd < 0 ? -1 : addWatch(fd, folder);
    if (wd < 0) {
        std::fprintf(stderr, "fernwick-cli: cannot watch %s: %s\n", folder.c_str(),
                     std::strerror(errno));
        if (fd >= 0) close(fd);
        return 1;
    }
    auto drop = [&] {
        inotify_rm_watch(fd, wd); // a moved folder would still be watched
        wd = -1;
        std::fprintf(stderr, "fernwick-cli: %s was removed or moved; watching for it to come back\n",
                     folder.c_str());
    };
    gInterrupted = 0;
    StopSignals signals;
    while (!gInterrupted) {
        if (perform(watch) == 0) {
            for (const Action& action : after)
                perform(action);
        }
        std::fflush(stdout);
        bool changed = false;
        while (!changed && !gInterrupted) {
            if (wd < 0) {
                // The folder is gone: look for it again now and then, and run the script
                // once it is back with the script in it.
                if (signals.wait(fd, kLookForFolderMs)) readEvents(fd, wd, name);
                wd = addWatch(fd, folder);
                if (wd < 0) continue;
                std::fprintf(stderr, "fernwick-cli: watching %s again\n", folder.c_str());
                changed = access(path.c_str(), F_OK) == 0;
                continue;
            }
            if (!signals.wait(fd, -1)) continue;
            const Look look = readEvents(fd, wd, name);
            if (look.dropped) {
                drop();
                continue;
            }
            changed = look.names;
        }
        while (!gInterrupted && wd >= 0 && signals.wait(fd, kQuietMs))
            if (readEvents(fd, wd, name).dropped) drop();
    }
    close(fd);
    return 0;
}
