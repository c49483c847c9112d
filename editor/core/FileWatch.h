// Notices when a file on disk changes: its size, modification time or identity (a file
// replaced by renaming another over it) differ from what was recorded. A change counts once
// the file has held still over two looks, so a file caught halfway through being written is
// not taken for the new version.
#pragma once

#include <string>
#include <sys/types.h>

class FileWatch {
public:
    // Watches path from now on, as it is now; an empty path watches nothing.
    void watch(const std::string& path);
    // One look at the file. True while it differs from the recorded state and has held
    // still since the last look; it stays true until watch() or accept().
    bool changed();
    // Takes the file as it is now as seen (after a reload that failed, say), so that only
    // a further change counts.
    void accept();

    const std::string& path() const { return path_; }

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

    std::string path_;
    Signature seen_;
    Signature pending_;
    bool hasPending_ = false;
    bool changed_ = false;
};
