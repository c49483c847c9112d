/*
 * Writes the editor's unsaved text to a hidden recovery file once it has stayed unsaved for an
 * interval, and offers that file back when a script is loaded. recoveryFrame times the unsaved
 * state frame by frame. The edit count of the last write stops the same edits being written again,
 * and gWritten remembers which file to remove once the edits are saved or discarded, or the path
 * changes. recoveryWriteNow writes at once without the timer. recoveryOffer compares modification
 * times and, on Restore, adopts the file as written so that it is removed later.
 */
#include "editor/Recovery.h"

#include "editor/ScriptWindow.h"
#include "engine/AtomicFile.h"
#include "engine/Console.h"
#include "foundation/ErrorBox.h"
#include "modeller/ScriptText.h"

#include <chrono>
#include <cstdio>
#include <fstream>
#include <sstream>
#include <sys/stat.h>

namespace {

using Clock = std::chrono::steady_clock;

double gInterval = 30.0;
// When the text was first seen holding unsaved edits, and the edits last written.
bool gUnsaved = false;
Clock::time_point gUnsavedSince;
int gWrittenEdits = -1;
// The recovery file written for the text, to remove once its edits are saved or gone.
std::string gWritten;

// Writes one byte fewer than the size scriptWndGetText reports, through AtomicFile, so the file
// changes only when commit succeeds.
bool writeRecovery(const std::string& path) {
    int32_t size = 0;
    std::unique_ptr<char[]> text = scriptWndGetText(&size);
    if (!text) return false;
    AtomicFile file;
    return file.open(path) && file.write(text.get(), static_cast<size_t>(size - 1)) &&
           file.commit();
}

// Only regular files count; a missing path or a directory gives false.
bool modifiedTime(const std::string& path, struct timespec* when) {
    struct stat st;
    if (stat(path.c_str(), &st) != 0 || !S_ISREG(st.st_mode)) return false;
    *when = st.st_mtim;
    return true;
}

} // namespace

// For example, "models/tree.script" gives "models/.tree.script.recover", and "tree.script" gives
// ".tree.script.recover".
std::string recoveryPath(const std::string& file) {
    if (file.empty()) return ".untitled.script.recover";
    const size_t slash = file.rfind('/');
    const std::string folder = slash == std::string::npos ? "" : file.substr(0, slash + 1);
    const std::string name = slash == std::string::npos ? file : file.substr(slash + 1);
    return folder + "." + name + ".recover";
}

void recoveryFrame() {
    if (!scriptWndModified()) {
        gUnsaved = false;
        recoveryRemove();
        return;
    }
    const Clock::time_point now = Clock::now();
    // The first modified frame only starts the clock, so the interval counts from then.
    if (!gUnsaved) {
        gUnsaved = true;
        gUnsavedSince = now;
        return;
    }
    if (std::chrono::duration<double>(now - gUnsavedSince).count() < gInterval) return;
    // With nothing new since the last write, the timer is not restarted, so a later edit is
    // written in the first frame that sees it.
    if (scriptWndEditCount() == gWrittenEdits) return;
    const std::string path = recoveryPath(scriptWndFile());
    // When the editor's file differs from the one last written for, the old recovery file is
    // removed before the new one is written.
    if (!gWritten.empty() && gWritten != path) recoveryRemove();
    if (writeRecovery(path)) {
        gWritten = path;
        gWrittenEdits = scriptWndEditCount();
        gUnsavedSince = now;
    } else {
        conPrintf("could not write the recovery file %s\n", path.c_str());
        gUnsavedSince = now; // tried again after another interval
    }
}

bool recoveryWriteNow() {
    // Nothing unsaved, or these edits already written, counts as success.
    if (!scriptWndModified() || scriptWndEditCount() == gWrittenEdits) return true;
    const std::string path = recoveryPath(scriptWndFile());
    if (!gWritten.empty() && gWritten != path) recoveryRemove();
    if (!writeRecovery(path)) {
        conPrintf("could not write the recovery file %s\n", path.c_str());
        return false;
    }
    gWritten = path;
    gWrittenEdits = scriptWndEditCount();
    return true;
}

void recoveryRemove() {
    if (gWritten.empty()) return;
    std::remove(gWritten.c_str());
    gWritten.clear();
    gWrittenEdits = -1;
}

void recoveryOffer(const std::string& file) {
    const std::string path = recoveryPath(file);
    struct timespec scriptTime, recoveryTime;
    if (!modifiedTime(path, &recoveryTime)) return;
    // The edits are offered only when the recovery file is strictly newer than the script; when
    // the script itself is missing, the recovery file is still offered.
    if (modifiedTime(file, &scriptTime) &&
        (recoveryTime.tv_sec < scriptTime.tv_sec ||
         (recoveryTime.tv_sec == scriptTime.tv_sec && recoveryTime.tv_nsec <= scriptTime.tv_nsec)))
        return;
    const size_t slash = file.rfind('/');
    const std::string name = slash == std::string::npos ? file : file.substr(slash + 1);
    const std::string question = name + " has unsaved edits from an earlier session: Restore or Discard?";
    static const char* const kAnswers[] = {"Restore", "Discard"};
    // Any answer other than Restore (index 0) removes the recovery file.
    if (questionBox(question.c_str(), kAnswers, 2) != 0) {
        std::remove(path.c_str());
        return;
    }
    std::ifstream in(path, std::ios::binary);
    std::ostringstream text;
    text << in.rdbuf();
    scriptWndSetText(text.str().c_str());
    // The file stays until the restored edits are saved or discarded.
    gWritten = path;
    gWrittenEdits = -1;
}

void recoverySetInterval(double seconds) {
    gInterval = seconds;
}
