#include "editor/core/FileWatch.h"

#include <sys/stat.h>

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
    path_ = path;
    accept();
}

void FileWatch::accept() {
    seen_ = look();
    hasPending_ = false;
    changed_ = false;
}

bool FileWatch::changed() {
    if (path_.empty() || changed_) return changed_;
    const Signature now = look();
    if (now == seen_) {
        hasPending_ = false;
    } else if (hasPending_ && now == pending_) {
        changed_ = true;
    } else {
        pending_ = now;
        hasPending_ = true;
    }
    return changed_;
}
