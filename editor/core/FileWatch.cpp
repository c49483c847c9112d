#include "editor/core/FileWatch.h"

#include <sys/inotify.h>
#include <sys/stat.h>
#include <unistd.h>

namespace {

// A write is complete when the writer closes the file or renames it into place; a removal
// or a rename away changes it too. A bare modification is a write still under way.
constexpr uint32_t kCompleted = IN_CLOSE_WRITE | IN_MOVED_TO | IN_DELETE | IN_MOVED_FROM;

} // namespace

FileWatch::~FileWatch() {
    stopNotices();
}

void FileWatch::stopNotices() {
    if (notices_ >= 0) close(notices_);
    notices_ = -1;
}

FileWatch::Signature FileWatch::look() const {
    Signature s;
    struct stat st;
    if (path_.empty() || stat(path_.c_str(), &st) != 0) return s;
    s.exists = true;
    s.size = st.st_size;
    s.mtimeNs = static_cast<long long>(st.st_mtim.tv_sec) * 1000000000LL + st.st_mtim.tv_nsec;
    s.device = st.st_dev;
    s.inode = st.st_ino;
    return s;
}

void FileWatch::watch(const std::string& path) {
    stopNotices();
    path_ = path;
    const size_t slash = path.rfind('/');
    name_ = slash == std::string::npos ? path : path.substr(slash + 1);
    // The folder is watched rather than the file, so that an editor that saves by writing
    // a new file and renaming it over the old one is seen too.
    if (told_ && !path.empty()) {
        const std::string folder = slash == std::string::npos ? "." : path.substr(0, slash + 1);
        notices_ = inotify_init1(IN_NONBLOCK | IN_CLOEXEC);
        if (notices_ >= 0 && inotify_add_watch(notices_, folder.c_str(), kCompleted) < 0)
            stopNotices();
    }
    accept();
}

void FileWatch::accept() {
    if (notices_ >= 0) noticesNameFile(); // what is pending is older than this look
    seen_ = look();
    hasPending_ = false;
    changed_ = false;
    lastLook_ = std::chrono::steady_clock::now();
}

bool FileWatch::noticesNameFile() {
    alignas(inotify_event) char buffer[16384];
    bool named = false;
    for (;;) {
        const ssize_t n = read(notices_, buffer, sizeof buffer);
        if (n <= 0) return named;
        for (ssize_t at = 0; at < n;) {
            const auto* event = reinterpret_cast<const inotify_event*>(buffer + at);
            if (event->len > 0 && (event->mask & kCompleted) && name_ == event->name) named = true;
            if (event->mask & IN_Q_OVERFLOW) named = true; // notices were lost: look again
            at += static_cast<ssize_t>(sizeof(inotify_event) + event->len);
        }
    }
}

bool FileWatch::changed() {
    if (path_.empty() || changed_) return changed_;
    if (notices_ >= 0) {
        // Only a completed write is looked at, and only a real difference counts (a save
        // of our own that was accepted already, or a touch that changed nothing, does not).
        if (noticesNameFile() && !(look() == seen_)) changed_ = true;
        return changed_;
    }
    return lookTwice();
}

bool FileWatch::lookTwice() {
    const auto now = std::chrono::steady_clock::now();
    if (now - lastLook_ < lookInterval_) return false;
    lastLook_ = now;
    const Signature sig = look();
    if (sig == seen_) {
        hasPending_ = false;
    } else if (hasPending_ && sig == pending_) {
        changed_ = true;
    } else {
        pending_ = sig;
        hasPending_ = true;
    }
    return changed_;
}
