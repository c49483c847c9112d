// Notices when a file on disk changes: its size, modification time or identity (a file
// replaced by renaming another over it) differ from what was recorded. The kernel tells of
// every completed write (a close after writing, a rename into place, a removal) in the
// file's folder, so a save is seen at the next look, and a file still open for writing is
// not taken for the new version. Where the kernel cannot tell (no inotify), the file is
// looked at instead, and a change counts once it has held still over two looks.
#pragma once

#include <chrono>
#include <string>
#include <sys/types.h>

class FileWatch {
public:
    // told: use the kernel's notices where it has them; false always looks (for tests).
    explicit FileWatch(bool told = true) : told_(told) {}
    ~FileWatch();
    FileWatch(const FileWatch&) = delete;
    FileWatch& operator=(const FileWatch&) = delete;

    // Watches path from now on, as it is now; an empty path watches nothing.
    void watch(const std::string& path);
    // True while the file differs from the recorded state after a completed write; it
    // stays true until watch() or accept(). Costs one read of the kernel's notices, so it
    // may be called every frame; without them it looks at the file every lookInterval.
    bool changed();
    // Takes the file as it is now as seen (after a reload that failed, or a save of our
    // own), so that only a further change counts.
    void accept();

    const std::string& path() const { return path_; }
    // True when the kernel tells of changes; false when the file is looked at.
    bool told() const { return notices_ >= 0; }
    // How often the file is looked at without the kernel's notices (100 ms by default).
    void setLookInterval(std::chrono::milliseconds interval) { lookInterval_ = interval; }

private:
    struct Signature {
        bool exists = false;
        off_t size = 0;
        long long mtimeNs = 0;
        dev_t device = 0;
        ino_t inode = 0;
        bool operator==(const Signature&) const = default;
    };
    Signature look() const;
    bool lookTwice();
    // Reads the pending notices; true when one says the file's write completed.
    bool noticesNameFile();
    void stopNotices();

    bool told_;
    int notices_ = -1; // the inotify descriptor on the file's folder
    std::string path_;
    std::string name_; // the file's name within its folder
    Signature seen_;
    Signature pending_;
    bool hasPending_ = false;
    bool changed_ = false;
    std::chrono::milliseconds lookInterval_{100};
    std::chrono::steady_clock::time_point lastLook_;
};
