#include "engine/ConsoleLog.h"

#include "engine/Console.h"
#include "engine/Cvar.h"

#include <cerrno>
#include <cstring>

ConsoleLog::~ConsoleLog() {
    setLogging(false);
}

void ConsoleLog::setLogging(bool on) {
    if (on) {
        if (gConsole) conPrintf("Logging Enabling...\n");
        if (file) return;
        FILE* f = std::fopen(logFileName.c_str(), "w");
        if (f) {
            std::fclose(f);
            file = std::fopen(logFileName.c_str(), "a");
        }
        // Otherwise the enabling notice would be all the user sees of a log that never
        // records anything.
        if (!file && gConsole)
            conPrintf("couldn't open the log file %s: %s; logging stays off\n", logFileName.c_str(),
                      std::strerror(errno));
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
