#include "engine/AtomicFile.h"

#include <algorithm>
#include <cerrno>
#include <cstdint>
#include <ctime>
#include <fcntl.h>
#include <new>
#include <sys/stat.h>
#include <unistd.h>
#include <vector>

namespace {

// As many links as the system itself follows before it gives up with ELOOP.
constexpr int kMaxLinks = 40;

// The folder part of path with its slash ("" for a bare name), so that folder + name is a
// name in the same folder.
std::string folderPrefix(const std::string& path) {
    const size_t slash = path.rfind('/');
    return slash == std::string::npos ? std::string() : path.substr(0, slash + 1);
}

// The file a path ends up at once the links in its last part are followed. The file need not
// exist: a link that points nowhere yet names where the file is to be made.
std::string followLinks(const std::string& path, int* error) {
    std::string at = path;
    for (int hop = 0; hop <= kMaxLinks; ++hop) {
        struct stat st;
        if (lstat(at.c_str(), &st) != 0 || !S_ISLNK(st.st_mode)) return at;
        if (hop == kMaxLinks) break;
        std::string link(st.st_size > 0 ? size_t(st.st_size) + 1 : 256, '\0');
        ssize_t n;
        while ((n = readlink(at.c_str(), link.data(), link.size())) >= ssize_t(link.size()))
            link.resize(link.size() * 2);
        if (n <= 0) {
            *error = n < 0 ? errno : ENOENT;
            return {};
        }
        link.resize(size_t(n));
        at = link[0] == '/' ? link : folderPrefix(at) + link;
    }
    *error = ELOOP;
    return {};
}

// A short name that no file in the folder is likely to have; a clash is caught by O_EXCL.
std::string scratchName(const std::string& beside) {
    static uint64_t counter = 0;
    timespec now{};
    clock_gettime(CLOCK_REALTIME, &now);
    uint64_t x = (uint64_t(getpid()) << 32) ^ uint64_t(now.tv_nsec) ^ (++counter << 20);
    // splitmix64's finaliser spreads every input bit over the name.
    x = (x ^ (x >> 30)) * 0xbf58476d1ce4e5b9u;
    x = (x ^ (x >> 27)) * 0x94d049bb133111ebu;
    x ^= x >> 31;
    std::string name = folderPrefix(beside) + ".fw";
    for (int i = 0; i < 6; ++i, x /= 36)
        name += "0123456789abcdefghijklmnopqrstuvwxyz"[x % 36];
    return name;
}

// Creates a new file beside target for the new contents; -1 with errno when the folder does
// not allow it. Where the file system allows, the file has no name until it is complete
// (*name stays empty), so a process killed while writing leaves nothing behind.
int createScratch(const std::string& target, std::string* name) {
    name->clear();
    const std::string prefix = folderPrefix(target);
    const int anonymous =
        open(prefix.empty() ? "." : prefix.c_str(), O_TMPFILE | O_WRONLY | O_CLOEXEC, 0666);
    if (anonymous >= 0) return anonymous;
    if (errno != EOPNOTSUPP && errno != EISDIR && errno != EINVAL && errno != ENOENT)
        return -1;
    for (int attempt = 0; attempt < 100; ++attempt) {
        *name = scratchName(target);
        const int fd = open(name->c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0666);
        if (fd >= 0 || errno != EEXIST) {
            if (fd < 0) name->clear();
            return fd;
        }
    }
    name->clear();
    errno = EEXIST;
    return -1;
}

// Gives the new file the old one's owner and permissions; false when that is not allowed.
bool keepOwnerAndMode(int fd, const struct stat& old) {
    struct stat now;
    if (fstat(fd, &now) != 0) return false;
    if ((now.st_uid != old.st_uid || now.st_gid != old.st_gid) &&
        fchown(fd, old.st_uid, old.st_gid) != 0)
        return false;
    return fchmod(fd, old.st_mode & 07777) == 0; // after fchown, which clears set-id bits
}

// Writes all of it, at offset when that is not negative.
bool writeAll(int fd, const char* data, size_t size, off_t offset = -1) {
    while (size > 0) {
        const ssize_t n = offset < 0 ? ::write(fd, data, size) : pwrite(fd, data, size, offset);
        if (n < 0 && errno == EINTR) continue;
        if (n <= 0) {
            if (n == 0) errno = EIO;
            return false;
        }
        data += n;
        size -= size_t(n);
        if (offset >= 0) offset += n;
    }
    return true;
}

bool readAll(int fd, std::string* out) {
    char block[65536];
    for (off_t at = 0;;) {
        const ssize_t n = pread(fd, block, sizeof block, at);
        if (n < 0 && errno == EINTR) continue;
        if (n < 0) return false;
        if (n == 0) return true;
        out->append(block, size_t(n));
        at += n;
    }
}

// Syncs a folder named as folderPrefix() names it, so that a rename in it survives a crash.
void syncFolder(const std::string& prefix) {
    const int fd = open(prefix.empty() ? "." : prefix.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (fd < 0) return;
    fsync(fd);
    close(fd);
}

// An in-place write first keeps the old contents in a file beside the target, under a name
// made from the target's name, headed by that name; it goes once the write is complete. A
// process killed in between leaves it, and the next write to the target puts it back.
constexpr char kOldHeader[] = "fernwick old contents of ";

std::string baseName(const std::string& path) {
    const size_t slash = path.rfind('/');
    return slash == std::string::npos ? path : path.substr(slash + 1);
}

// A hidden name beside target made from the target's name and the use it is for (which holds
// a slash, so that no file name gives the same text), so that the next write to the same
// target knows what an earlier, killed one left.
std::string nameFromTarget(const std::string& target, const std::string& use) {
    uint64_t h = 14695981039346656037u; // FNV-1a
    for (char c : use + baseName(target))
        h = (h ^ uint8_t(c)) * 1099511628211u;
    std::string name = folderPrefix(target) + ".fw";
    for (int i = 0; i < 6; ++i, h /= 36)
        name += "0123456789abcdefghijklmnopqrstuvwxyz"[h % 36];
    return name;
}

std::string oldCopyName(const std::string& target) {
    return nameFromTarget(target, "");
}

// The second name a group keeps of the old file, and the name a complete new file has just
// before its rename: a kill in between leaves them.
std::string backupName(const std::string& target) {
    return nameFromTarget(target, "old file/");
}

std::string newFileName(const std::string& target) {
    return nameFromTarget(target, "new file/");
}

// Removes what a killed write to target left under those names. Only plain files are ours.
void removeLeftNames(const std::string& target) {
    for (const std::string& name : {backupName(target), newFileName(target)}) {
        struct stat st;
        if (lstat(name.c_str(), &st) == 0 && S_ISREG(st.st_mode)) unlink(name.c_str());
    }
}

// Links path (a file, or /proc/self/fd/N for a nameless one) as preferred beside target, or
// under another hidden name while preferred is taken (a second writer of the same target).
bool linkBeside(const std::string& path, const std::string& target, const std::string& preferred,
                std::string* name) {
    for (int attempt = 0; attempt < 100; ++attempt) {
        *name = attempt == 0 ? preferred : scratchName(target);
        if (linkat(AT_FDCWD, path.c_str(), AT_FDCWD, name->c_str(), AT_SYMLINK_FOLLOW) == 0)
            return true;
        if (errno != EEXIST) break;
    }
    name->clear();
    return false;
}

std::string oldCopyHeader(const std::string& target) {
    return kOldHeader + baseName(target) + '\0';
}

// Puts back the old contents a killed in-place write left for target, if there are any.
void restoreLeftOldContents(const std::string& target) {
    const std::string copy = oldCopyName(target);
    const int in = open(copy.c_str(), O_RDONLY | O_NOFOLLOW | O_NONBLOCK | O_CLOEXEC);
    if (in < 0) return;
    std::string data;
    struct stat st;
    const bool ours = fstat(in, &st) == 0 && S_ISREG(st.st_mode) && readAll(in, &data) &&
                      data.compare(0, oldCopyHeader(target).size(), oldCopyHeader(target)) == 0;
    close(in);
    if (!ours) return; // another file's, or not one of ours at all
    const size_t skip = oldCopyHeader(target).size();
    const int out = open(target.c_str(), O_WRONLY | O_NOFOLLOW | O_NONBLOCK | O_CLOEXEC);
    if (out < 0) return;
    const bool put = fstat(out, &st) == 0 && S_ISREG(st.st_mode) &&
                     writeAll(out, data.data() + skip, data.size() - skip, 0) &&
                     ftruncate(out, off_t(data.size() - skip)) == 0 && fsync(out) == 0;
    close(out);
    if (put) {
        unlink(copy.c_str());
        syncFolder(folderPrefix(target));
    }
}

} // namespace

AtomicFile::~AtomicFile() {
    discard();
}

bool AtomicFile::open(const std::string& path) {
    discard();
    error_ = FileWriteError();
    error_.path = path;
    if (path.empty()) return fail(FileWriteError::OPEN, ENOENT);
    int error = 0;
    target_ = followLinks(path, &error);
    if (error) return fail(FileWriteError::OPEN, error);
    removeLeftNames(target_);
    struct stat st;
    if (lstat(target_.c_str(), &st) != 0) {
        if (errno != ENOENT) return fail(FileWriteError::OPEN, errno);
        existed_ = false;
        mode_ = REPLACE;
        fd_ = createScratch(target_, &temp_);
        if (fd_ < 0) return fail(FileWriteError::OPEN, errno);
        state_ = WRITING;
        return true;
    }
    if (!S_ISREG(st.st_mode))
        return fail(FileWriteError::OPEN, S_ISDIR(st.st_mode) ? EISDIR : kErrorNotRegularFile);
    existed_ = true;
    // Whichever way it is written now, old contents a killed in-place write left go back
    // first, so that they can never come back over a later write.
    restoreLeftOldContents(target_);
    // The rename would replace a file that may not be written just as readily.
    if (faccessat(AT_FDCWD, target_.c_str(), W_OK, AT_EACCESS) != 0)
        return fail(FileWriteError::OPEN, errno);
    if (st.st_nlink == 1) {
        fd_ = createScratch(target_, &temp_);
        if (fd_ >= 0 && keepOwnerAndMode(fd_, st)) {
            mode_ = REPLACE;
            state_ = WRITING;
            return true;
        }
        // The folder is not ours to write, or the new file could not keep the old one's owner.
        closeFile();
        if (!temp_.empty()) unlink(temp_.c_str());
        temp_.clear();
    }
    return openInPlace();
}

bool AtomicFile::openInPlace() {
    mode_ = IN_PLACE;
    haveOld_ = true;
    const int flags = O_NONBLOCK | O_NOFOLLOW | O_NOCTTY | O_CLOEXEC;
    fd_ = ::open(target_.c_str(), O_RDWR | flags);
    if (fd_ < 0 && errno == EACCES) {
        // Writable but not readable: it can still be written, only not put back.
        haveOld_ = false;
        fd_ = ::open(target_.c_str(), O_WRONLY | flags);
    }
    if (fd_ < 0) return fail(FileWriteError::OPEN, errno);
    struct stat st;
    if (fstat(fd_, &st) != 0) return fail(FileWriteError::OPEN, errno);
    if (!S_ISREG(st.st_mode)) return fail(FileWriteError::OPEN, kErrorNotRegularFile);
    if (fcntl(fd_, F_SETFL, fcntl(fd_, F_GETFL) & ~O_NONBLOCK) != 0)
        return fail(FileWriteError::OPEN, errno);
    if (haveOld_ && !readAll(fd_, &old_)) {
        haveOld_ = false;
        old_.clear();
    }
    state_ = WRITING;
    return true;
}

bool AtomicFile::write(const void* data, size_t size) {
    if (state_ != WRITING) return false;
    if (mode_ == REPLACE) {
        if (!writeAll(fd_, static_cast<const char*>(data), size))
            return fail(FileWriteError::WRITE, errno);
        return true;
    }
    try {
        pending_.append(static_cast<const char*>(data), size);
    } catch (const std::bad_alloc&) {
        return fail(FileWriteError::WRITE, ENOMEM);
    }
    return true;
}

bool AtomicFile::finish() {
    if (state_ != WRITING) {
        // Refused at open or failed while writing: that error stands.
        if (error_.step == FileWriteError::NONE) fail(FileWriteError::OPEN, EBADF);
        return false;
    }
    if (mode_ == REPLACE) {
        if (fsync(fd_) != 0) return fail(FileWriteError::WRITE, errno);
        // A file without a name is named from its descriptor when it is put in place.
        if (temp_.empty()) {
            state_ = FINISHED;
            return true;
        }
        const int fd = fd_;
        fd_ = -1;
        if (close(fd) != 0) return fail(FileWriteError::WRITE, errno);
    }
    state_ = FINISHED;
    return true;
}

bool AtomicFile::put(bool keepOld) {
    if (mode_ == REPLACE) {
        // A second name for the old file, so that a group can put it back.
        if (keepOld && existed_) linkBeside(target_, target_, backupName(target_), &backup_);
        if (temp_.empty() && !nameAnonymous()) {
            const int error = errno;
            if (!backup_.empty()) unlink(backup_.c_str());
            backup_.clear();
            return fail(FileWriteError::RENAME, error);
        }
        if (rename(temp_.c_str(), target_.c_str()) != 0) {
            const int error = errno;
            if (!backup_.empty()) unlink(backup_.c_str());
            backup_.clear();
            return fail(FileWriteError::RENAME, error);
        }
        temp_.clear();
        closeFile();
        state_ = PUT;
        return true;
    }
    const off_t size = off_t(pending_.size());
    // Where no copy can be kept (a folder we may not write to), the one in memory still
    // covers every failure but a kill.
    if (haveOld_) keepOldCopy();
    // Space is claimed before the first byte changes, so a full disk or a size limit is
    // found while the old contents are still whole.
    if (size > off_t(old_.size()) && fallocate(fd_, 0, 0, size) != 0 && errno != EOPNOTSUPP &&
        errno != ENOSYS) {
        const int error = errno;
        if (restoreOld()) dropOldCopy();
        return fail(FileWriteError::WRITE, error);
    }
    if (!writeAll(fd_, pending_.data(), pending_.size(), 0) || ftruncate(fd_, size) != 0 ||
        fsync(fd_) != 0) {
        const int error = errno;
        if (restoreOld()) dropOldCopy();
        return fail(FileWriteError::WRITE, error);
    }
    pending_.clear();
    state_ = PUT;
    return true;
}

// Writes the old contents, headed by the target's name, to a complete file under the
// target's copy name before a byte of the target changes.
bool AtomicFile::keepOldCopy() {
    std::string name;
    const int fd = createScratch(target_, &name);
    if (fd < 0) return false;
    const std::string header = oldCopyHeader(target_);
    bool ok = writeAll(fd, header.data(), header.size()) && writeAll(fd, old_.data(), old_.size()) &&
              fsync(fd) == 0;
    const std::string copy = oldCopyName(target_);
    // A file already under that name (one open() could not put back) is never replaced.
    if (ok && name.empty()) {
        const std::string self = "/proc/self/fd/" + std::to_string(fd);
        ok = linkat(AT_FDCWD, self.c_str(), AT_FDCWD, copy.c_str(), AT_SYMLINK_FOLLOW) == 0;
    } else if (ok) {
        ok = link(name.c_str(), copy.c_str()) == 0;
    }
    const int error = errno;
    close(fd);
    if (!name.empty()) unlink(name.c_str());
    if (ok) {
        syncFolder(folderPrefix(target_));
        oldCopy_ = copy;
    }
    errno = error;
    return ok;
}

void AtomicFile::dropOldCopy() {
    if (oldCopy_.empty()) return;
    unlink(oldCopy_.c_str());
    oldCopy_.clear();
}

// Gives the complete nameless file a name beside the target, for the rename; the name exists
// only between these two calls.
bool AtomicFile::nameAnonymous() {
    return linkBeside("/proc/self/fd/" + std::to_string(fd_), target_, newFileName(target_),
                      &temp_);
}

bool AtomicFile::restoreOld() {
    if (!haveOld_) return false;
    return writeAll(fd_, old_.data(), old_.size(), 0) && ftruncate(fd_, off_t(old_.size())) == 0 &&
           fsync(fd_) == 0;
}

void AtomicFile::undo() {
    if (state_ != PUT) return;
    if (mode_ == IN_PLACE) {
        if (restoreOld()) dropOldCopy();
    } else if (!existed_) {
        unlink(target_.c_str());
    } else if (!backup_.empty() && rename(backup_.c_str(), target_.c_str()) == 0) {
        backup_.clear();
        syncFolder(folderPrefix(target_));
    }
    state_ = FINISHED;
}

void AtomicFile::done() {
    dropOldCopy();
    if (!backup_.empty()) unlink(backup_.c_str());
    backup_.clear();
    closeFile();
    old_.clear();
    old_.shrink_to_fit();
    state_ = IDLE;
}

void AtomicFile::discard() {
    if (state_ == PUT) {
        done(); // committed: the new contents stay
        return;
    }
    closeFile();
    if (!temp_.empty()) unlink(temp_.c_str());
    temp_.clear();
    // A backup left here could not be put back: it is the only copy of the old contents.
    backup_.clear();
    pending_.clear();
    old_.clear();
    state_ = IDLE;
}

void AtomicFile::closeFile() {
    if (fd_ >= 0) close(fd_);
    fd_ = -1;
}

bool AtomicFile::fail(FileWriteError::Step step, int error) {
    error_.step = step;
    error_.error = error;
    discard();
    return false;
}

bool AtomicFile::commit() {
    AtomicFile* self = this;
    return atomicCommitAll({&self, 1}, nullptr);
}

bool atomicCommitAll(std::span<AtomicFile* const> files, FileWriteError* error) {
    auto failed = [&](const AtomicFile* file) {
        if (error) *error = file->error_;
        for (AtomicFile* f : files)
            f->discard();
        return false;
    };
    for (AtomicFile* file : files)
        if (!file->finish()) return failed(file);
    const bool group = files.size() > 1;
    for (size_t i = 0; i < files.size(); ++i) {
        if (files[i]->put(group)) continue;
        for (size_t j = i; j-- > 0;)
            files[j]->undo();
        return failed(files[i]);
    }
    // The renames survive a crash once their folders are synced, each folder once.
    std::vector<std::string> synced;
    for (AtomicFile* file : files) {
        const std::string folder = folderPrefix(file->target_);
        if (!file->inPlace() && std::find(synced.begin(), synced.end(), folder) == synced.end()) {
            syncFolder(folder);
            synced.push_back(folder);
        }
        file->done();
    }
    return true;
}
