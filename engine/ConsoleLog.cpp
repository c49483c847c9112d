#include "engine/ConsoleLog.h"

#include "engine/Console.h"
#include "engine/Cvar.h"
#include "engine/RegularFile.h"

#include <cerrno>
#include <cstring>
#include <fcntl.h>
#include <sys/stat.h>
#include <sys/xattr.h>
#include <unistd.h>

namespace {

// A log this program made carries this mark, so that switching logging on again may empty
// it; any other file with contents (a script, a model) is left alone.
constexpr char kLogMark[] = "user.fernwick.log";

// The reason given for an existing file that is not a log of ours.
constexpr int kErrorNotALog = -2;

bool markedAsLog(int fd) {
    char value[2];
    return fgetxattr(fd, kLogMark, value, sizeof value) >= 0;
}

bool marksUnsupported(int error) {
    return error == ENOTSUP || error == EOPNOTSUPP;
}

// Opens the log for appending, emptied. Like the exporters' outputs: a regular file only,
// looked at before and after it is opened, and never waited for (a FIFO would block the
// open for ever). An existing file with contents is emptied only when it is a log this
// program made, or where the file system keeps no marks at all. Null with *error set.
FILE* openLog(const std::string& name, int* error) {
    struct stat st;
    const bool existed = stat(name.c_str(), &st) == 0;
    if (!existed && errno != ENOENT) {
        *error = errno;
        return nullptr;
    }
    if (existed && !S_ISREG(st.st_mode)) {
        *error = S_ISDIR(st.st_mode) ? EISDIR : kErrorNotRegularFile;
        return nullptr;
    }
    const int fd = open(name.c_str(), O_WRONLY | O_CREAT | O_APPEND | O_NONBLOCK | O_NOCTTY |
                                          O_CLOEXEC, 0666);
    if (fd < 0) {
        *error = errno;
        return nullptr;
    }
    auto fail = [&](int reason) -> FILE* {
        close(fd);
        *error = reason;
        return nullptr;
    };
    if (fstat(fd, &st) != 0) return fail(errno);
    if (!S_ISREG(st.st_mode)) return fail(kErrorNotRegularFile);
    if (st.st_size > 0 && !markedAsLog(fd) && !marksUnsupported(errno))
        return fail(kErrorNotALog);
    if (ftruncate(fd, 0) != 0) return fail(errno);
    fsetxattr(fd, kLogMark, "1", 1, 0); // best effort: without it the file is emptied only once
    if (fcntl(fd, F_SETFL, fcntl(fd, F_GETFL) & ~O_NONBLOCK) != 0) return fail(errno);
    FILE* file = fdopen(fd, "a");
    if (!file) return fail(errno);
    return file;
}

const char* logErrorText(int error) {
    return error == kErrorNotALog ? "not a log file made by this program" : fileErrorText(error);
}

} // namespace

ConsoleLog::~ConsoleLog() {
    setLogging(false);
}

void ConsoleLog::setLogging(bool on) {
    if (on) {
        if (gConsole) conPrintf("Logging Enabling...\n");
        if (file) return;
        int error = 0;
        file = openLog(logFileName, &error);
        // Otherwise the enabling notice would be all the user sees of a log that never
        // records anything.
        if (!file && gConsole)
            conPrintf("couldn't open the log file %s: %s; logging stays off\n", logFileName.c_str(),
                      logErrorText(error));
        return;
    }
    if (file) {
        std::fclose(file);
        file = nullptr;
    }
    if (gConsole) conPrintf("Logging Disabled\n");
}

void ConsoleLog::write(const char* text, size_t length) {
    if (!file) return;
    std::fwrite(text, 1, length, file);
    // What was printed before a crash is what one reads the log for.
    std::fflush(file);
}

ConsoleLog& conLog() {
    static ConsoleLog log;
    return log;
}

namespace {

// log [file]: a new name takes effect at the next switch-on; the command toggles logging.
void logCommand(int argc, const char* const* argv) {
    ConsoleLog& log = conLog();
    if (argc > 1) {
        log.logFileName = argv[1];
        conPrintf("changing console filename to %s\n", log.logFileName.c_str());
    }
    log.setLogging(!log.isLogging());
}

ArrayCvar logCvar("log", logCommand);

} // namespace
