// fernwick-cli: the modeller without a window. It runs scripts, executes console lines
// and writes meshes, in the order its arguments give, and prints everything the console
// prints on standard output. Every failure is also written to standard error in the
// FILE:LINE:COL form that editors and build tools read.
#include "cli/Defines.h"
#include "cli/Options.h"
#include "cli/Outputs.h"
#include "cli/RunLimits.h"
#include "cli/TerminalEscape.h"
#include "cli/Watch.h"
#include "engine/Console.h"
#include "engine/Cvar.h"
#include "engine/RegularFile.h"
#include "math/Math3D.h"
#include "modeller/ObjExport.h"
#include "modeller/ScriptRunner.h"
#include "modeller/ScriptText.h"
#include "script/CodeProgram.h"

#include <algorithm>
#include <csignal>
#include <cstdlib>
#include <cstdio>
#include <cstring>
#include <memory>
#include <string>
#include <vector>

namespace {

// "FILE:LINE:COL: KIND: MESSAGE", leaving out a line or column that is not known.
void diagnostic(const std::string& file, int32_t line, int32_t column, const char* kind,
                const std::string& message) {
    char place[32] = "";
    if (line > 0 && column > 0)
        std::snprintf(place, sizeof place, ":%d:%d", line, column);
    else if (line > 0)
        std::snprintf(place, sizeof place, ":%d", line);
    std::fprintf(stderr, "%s%s: %s: %s\n", file.c_str(), place, kind, message.c_str());
}

// The problems of a run, named after the file its text came from.
void reportRun(const ScriptRunReport& run, const std::string& file) {
    const std::string name = file.empty() ? "<script>" : file;
    for (const ScriptWarning& warning : run.warnings)
        diagnostic(name, warning.line, 0, "warning", warning.message);
    switch (run.result) {
    case RUN_COMPILE_ERROR:
        diagnostic(name, run.line, run.column, "error", run.message);
        break;
    case RUN_STOPPED:
        diagnostic(name, run.line, 0, "error",
                   run.message +
                       calledFromText(run.callLines.data(), run.callLines.size(), run.moreCalls));
        break;
    case RUN_NO_GLOBALS:
    case RUN_NO_MAIN:
    case RUN_REFUSED:
        diagnostic(name, 0, 0, "error", run.message);
        break;
    default:
        break;
    }
}

// Compiles a script file without running it and prints what the compiler made of it.
// False when the file cannot be read or does not compile.
bool dumpScript(const std::string& path) {
    // Read as a SCRIPT argument is, with the same refusals; an empty file is a valid (empty)
    // script here.
    std::unique_ptr<char[]> contents;
    int32_t size = 0;
    if (!scriptFileRead(path.c_str(), &contents, &size)) {
        std::fprintf(stderr, "fernwick-cli: %s: %s\n", path.c_str(),
                     fileErrorText(loadScriptError()));
        return false;
    }
    // The text ends at its first zero byte, as it does when the script is loaded.
    const std::string text = contents.get();
    CodeProgram program;
    ScriptRunReport report;
    const bool compiled =
        compileScript(text.c_str(), static_cast<int32_t>(text.size() + 1), &program, &report);
    std::fflush(stdout);
    program.dump();
    std::fflush(stdout);
    if (!compiled) {
        report.result = RUN_COMPILE_ERROR;
        reportRun(report, path);
    }
    return compiled;
}

// The settings that arguments change for the ones after them.
struct Session {
    RenderSize size;
};

// Performs one action: 0 when it went well, 1 when it failed and the later ones still
// run, as at the console, 2 when the command must end here with a usage error.
int perform(const Action& action, Session& session) {
    const int runsBefore = scriptRunCount();
    const int exportFailuresBefore = meshExportFailures();
    int status = 0;
    switch (action.kind) {
    case EXECUTE:
        conExecute(action.operand.c_str());
        break;
    case SAVE:
        if (!outputWrite(action.operand, session.size)) status = 1;
        break;
    case RUN:
    case WATCH:
        // Like `run`: a file that cannot be loaded leaves the text already loaded, which
        // still runs.
        if (!loadScript(action.operand.c_str())) {
            std::fprintf(stderr, "fernwick-cli: %s: %s\n", action.operand.c_str(),
                         fileErrorText(loadScriptError()));
            status = 1;
        }
        runScript();
        break;
    case DUMP:
        if (!dumpScript(action.operand)) status = 1;
        break;
    case DEFINE: {
        Define define;
        std::string unused;
        defineParse(action.operand, &define, &unused);
        defineAdd(define);
        break;
    }
    case SEED:
        scriptSetRunSeed(optionsSeed(action.operand));
        break;
    case SIZE:
        optionsSize(action.operand, &session.size.width, &session.size.height);
        break;
    }
    // A console line can start a run too (`run FILE`), or write the mesh (`savemesh`).
    if (meshExportFailures() != exportFailuresBefore) {
        const FileWriteError& error = meshExportLastFailure();
        std::fprintf(stderr, "fernwick-cli: %s: %s\n", error.path.c_str(), error.reason());
        status = 1;
    }
    if (scriptRunCount() != runsBefore) {
        const ScriptRunReport& run = scriptLastRun();
        reportRun(run, scriptTextPath());
        // Ctrl-C stopped it: reported like any stop, then the interrupt ends the program.
        if (runLimitsInterrupted()) {
            std::fflush(stdout);
            std::fflush(stderr);
            std::_Exit(130);
        }
        if (run.result == RUN_REFUSED) return 2;
        if (run.result != RUN_DONE && run.result != RUN_NO_TEXT) status = 1;
    }
    return status;
}

} // namespace

int main(int argc, char** argv) {
    // What a script or a console line prints must not steer the user's terminal; usage
    // errors repeat arguments, so standard error is covered before they are read.
    TerminalCover terminal;
    terminal.cover(&stderr);
    Options options;
    if (const int status = optionsParse(argc, argv, &options); status >= 0) return status;
    // Everything that prints on standard output, the compiler's trace included, goes
    // nowhere; standard error still carries the failures.
    if (options.quiet && !std::freopen("/dev/null", "w", stdout)) return 1;
    terminal.cover(&stdout);
    if (!outputsPrepare(options.actions)) return 1;

    // Ignored, a write past a file-size limit fails and is reported like any other failed
    // write, instead of the signal ending the program halfway through an export.
    std::signal(SIGXFSZ, SIG_IGN);
    runLimitsInstall(options.timeout);
    mathInitConstants();
    conArgsInit();
    gConsole = new Console;
    conSetEcho(stdout);

    // A step that failed still lets the later ones run, as at the console, but the
    // exit status must not call the work done.
    Session session;
    int status = 0;
    for (size_t i = 0; i < options.actions.size() && status < 2; ++i) {
        const Action& action = options.actions[i];
        if (action.kind == WATCH) {
            const std::vector<Action> after(options.actions.begin() + i + 1, options.actions.end());
            status =
                watchScript(action, after, [&](const Action& a) { return perform(a, session); });
            break;
        }
        status = std::max(status, perform(action, session));
    }

    std::fflush(stdout);
    outputsShutdown();
    conSetEcho(nullptr);
    delete gConsole;
    gConsole = nullptr;
    return status;
}
