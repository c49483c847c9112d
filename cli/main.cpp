// fernwick-cli: the modeller without a window. It runs scripts, executes console lines
// and writes meshes, in the order its arguments give, and prints everything the console
// prints on standard output. Every failure is also written to standard error in the
// FILE:LINE:COL form that editors and build tools read.
#include "cli/TerminalEscape.h"
#include "engine/Console.h"
#include "engine/Cvar.h"
#include "engine/RegularFile.h"
#include "math/Math3D.h"
#include "modeller/ObjExport.h"
#include "modeller/ScriptRunner.h"
#include "modeller/ScriptText.h"
#include "script/CodeProgram.h"

#include <csignal>
#include <cstdio>
#include <cstring>
#include <memory>
#include <string>
#include <vector>

#ifndef FW_VERSION
#define FW_VERSION "unknown"
#endif

namespace {

constexpr char kUsage[] =
    "usage: fernwick-cli [-q] [-e LINE | -o BASE | SCRIPT | --dump SCRIPT]...\n"
    "Arguments are processed in order:\n"
    "  -e LINE        execute LINE as a console line (e.g. -e \"listcmds\")\n"
    "  -o BASE        write the mesh to BASE.obj and BASE.mtl, as `savemesh BASE` does\n"
    "  SCRIPT         load the script file and run it, as `run SCRIPT` does\n"
    "  --dump SCRIPT  compile SCRIPT and print its program image and code listing\n"
    "  -q             print nothing on standard output; failures still go to standard error\n"
    "  -h, --help     print this help\n"
    "  --version      print the version\n"
    "Failures are written to standard error as FILE:LINE:COL: error: MESSAGE.\n"
    "Exit status: 0; 1 when a script could not be read, failed to compile, has no\n"
    "\"main\" or was stopped by a runtime error, or a mesh could not be written; 2 for a\n"
    "usage error.\n";

enum ActionKind { EXECUTE, SAVE, RUN, DUMP };

struct Action {
    ActionKind kind;
    std::string operand;
};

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
    case RUN_STOPPED: {
        std::string message = run.message;
        for (size_t i = 0; i < run.callLines.size(); ++i)
            message +=
                (i == 0 ? " (called from line " : ", line ") + std::to_string(run.callLines[i]);
        if (run.moreCalls) message += ", \u2026";
        if (!run.callLines.empty()) message += ")";
        diagnostic(name, run.line, 0, "error", message);
        break;
    }
    case RUN_NO_GLOBALS:
    case RUN_NO_MAIN:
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

int usageError(const char* format, const char* what) {
    std::fprintf(stderr, "fernwick-cli: ");
    std::fprintf(stderr, format, what);
    std::fprintf(stderr, "\n%s", kUsage);
    return 2;
}

} // namespace

int main(int argc, char** argv) {
    // What a script or a console line prints must not steer the user's terminal.
    TerminalCover terminal;
    terminal.cover(&stderr);
    // Every argument is checked before anything runs, so a mistyped option never leaves
    // half of the work done.
    std::vector<Action> actions;
    bool optionsEnded = false;
    bool quiet = false;
    for (int i = 1; i < argc; ++i) {
        const char* arg = argv[i];
        if (optionsEnded || arg[0] != '-') {
            actions.push_back({RUN, arg});
        } else if (!strcmp(arg, "--")) {
            optionsEnded = true;
        } else if (!strcmp(arg, "-h") || !strcmp(arg, "--help")) {
            std::fputs(kUsage, stdout);
            return 0;
        } else if (!strcmp(arg, "--version")) {
            std::puts("fernwick-cli " FW_VERSION);
            return 0;
        } else if (!strcmp(arg, "-q")) {
            quiet = true;
        } else if (!strcmp(arg, "-e") || !strcmp(arg, "-o") || !strcmp(arg, "--dump")) {
            if (i + 1 >= argc) return usageError("%s needs an operand", arg);
            const ActionKind kind = arg[1] == 'e' ? EXECUTE : arg[1] == 'o' ? SAVE : DUMP;
            actions.push_back({kind, argv[++i]});
        } else {
            return usageError("unknown option %s", arg);
        }
    }

    if (argc < 2) {
        std::fputs(kUsage, stdout);
        return 0;
    }
    // Everything that prints on standard output, the compiler's trace included, goes
    // nowhere; standard error still carries the failures.
    if (quiet && !std::freopen("/dev/null", "w", stdout)) return 1;
    terminal.cover(&stdout);

    // Ignored, a write past a file-size limit fails and is reported like any other failed
    // write, instead of the signal ending the program halfway through an export.
    std::signal(SIGXFSZ, SIG_IGN);
    mathInitConstants();
    conArgsInit();
    gConsole = new Console;
    conSetEcho(stdout);

    // A step that failed still lets the later ones run, as at the console, but the
    // exit status must not call the work done.
    bool failed = false;
    for (const Action& action : actions) {
        const int runsBefore = scriptRunCount();
        const int exportFailuresBefore = meshExportFailures();
        switch (action.kind) {
        case EXECUTE:
            conExecute(action.operand.c_str());
            break;
        case SAVE:
            meshExportObj(action.operand.c_str());
            break;
        case RUN:
            // Like `run`: a file that cannot be loaded leaves the text already loaded, which
            // still runs.
            if (!loadScript(action.operand.c_str())) {
                std::fprintf(stderr, "fernwick-cli: %s: %s\n", action.operand.c_str(),
                             fileErrorText(loadScriptError()));
                failed = true;
            }
            runScript();
            break;
        case DUMP:
            if (!dumpScript(action.operand)) failed = true;
            break;
        }
        // A console line can start a run too (`run FILE`), or write the mesh (`savemesh`).
        if (scriptRunCount() != runsBefore) reportRun(scriptLastRun(), scriptTextPath());
        if (meshExportFailures() != exportFailuresBefore) {
            const FileWriteError& error = meshExportLastFailure();
            std::fprintf(stderr, "fernwick-cli: %s: %s\n", error.path.c_str(), error.reason());
            failed = true;
        }
    }

    std::fflush(stdout);
    conSetEcho(nullptr);
    delete gConsole;
    gConsole = nullptr;
    return scriptRunFailures() > 0 || failed ? 1 : 0;
}
