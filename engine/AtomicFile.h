// Writing files so that a failure never costs the old contents.
//
// The new contents go to a temporary file beside the target, which has no name until it is
// complete where the file system allows (O_TMPFILE), so that a killed process leaves no
// file behind. Every write, the sync and the close are checked, and only a complete file is
// renamed over the target. On any failure
// the temporary file is removed and the target keeps its old contents. Several files can be
// committed together (an OBJ and its MTL): either all of them land or none does.
//
//     AtomicFile file;
//     if (!file.open(path) || !file.write(data, size) || !file.commit())
//         conPrintf("... %s: %s\n", file.error().path.c_str(), file.error().reason());
//
// What a target may be, as careful editors treat it:
// - A symbolic link is followed, through a chain of links and also to a target that does
//   not exist yet: the link stays a link and the file it names gets the new contents.
// - A regular file with one name, in a folder we may write to, is replaced by the rename.
//   The new file gets the old one's permissions and owner.
// - A file with several names (hard links), one in a folder we may not write to, or one
//   whose owner a new file could not keep, is written in place, so that it stays the same
//   file. Its old contents are kept in memory meanwhile and put back if the write fails,
//   and on disk beside it (a hidden file headed by its name) until the write is complete:
//   after a kill in between, the next write to the same file puts them back first.
// - A file we may not write to, a folder, a device, a FIFO or a socket is refused by open().
// Temporary names are short (".fw" and six characters), so that a file whose name is as
// long as the system allows can still be saved. Those a write gives for a moment are made
// from the target's name, so that the next write to the target removes any a kill left.
//
// Writing past a file-size limit raises SIGXFSZ, which ends the process unless it is
// ignored; a program that wants such a failure reported ignores that signal.
#pragma once

#include "engine/RegularFile.h"

#include <cstddef>
#include <span>
#include <string>

// Why a file could not be written.
struct FileWriteError {
    enum Step {
        NONE,   // nothing failed
        OPEN,   // the target was refused, or nothing could be created or opened there
        WRITE,  // a write, the sync or the close failed
        RENAME, // the complete file could not be put in the target's place
    };
    Step step = NONE;
    std::string path; // the file as the caller named it
    int error = 0;    // an errno value, or kErrorNotRegularFile

    const char* reason() const { return fileErrorText(error); }
};

class AtomicFile {
public:
    AtomicFile() = default;
    ~AtomicFile(); // anything not committed is discarded
    AtomicFile(const AtomicFile&) = delete;
    AtomicFile& operator=(const AtomicFile&) = delete;

    // Checks the target and prepares the new file; nothing visible changes yet.
    bool open(const std::string& path);
    // Appends bytes. They go to the system as they are, so write in large blocks. After a
    // failure, later writes do nothing and return false.
    bool write(const void* data, size_t size);
    // Puts the new contents in place. On failure the target is as it was.
    bool commit();
    // Drops the new contents; the target stays as it was.
    void discard();

    const FileWriteError& error() const { return error_; }
    // The target is written in place rather than replaced.
    bool inPlace() const { return mode_ == IN_PLACE; }

private:
    enum Mode { REPLACE, IN_PLACE };
    enum State { IDLE, WRITING, FINISHED, PUT };

    friend bool atomicCommitAll(std::span<AtomicFile* const> files, FileWriteError* error);

    bool openInPlace();
    bool nameAnonymous();
    bool keepOldCopy();
    void dropOldCopy();
    bool finish();
    bool put(bool keepOld);
    void undo();
    void done();
    bool restoreOld();
    void closeFile();
    bool fail(FileWriteError::Step step, int error);

    Mode mode_ = REPLACE;
    State state_ = IDLE;
    std::string target_; // the file itself, links followed
    std::string temp_;   // replace: the new file until it is renamed
    std::string backup_; // replace within a group: a second name of the old file
    bool existed_ = false;
    int fd_ = -1;
    std::string pending_;  // in place: the new contents
    std::string old_;      // in place: the old contents, to put back
    bool haveOld_ = false; // in place: old_ holds them (the file may not be readable)
    std::string oldCopy_;  // in place: the old contents on disk while the write is under way
    FileWriteError error_;
};

// Commits several files as one. All are finished first; then they are put in place in the
// order given, and when one of them fails, those already in place get their old contents
// back. False with *error (if given) set to the first failure.
bool atomicCommitAll(std::span<AtomicFile* const> files, FileWriteError* error = nullptr);
