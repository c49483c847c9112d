// fernwick-cli: the modeller without a window. It runs scripts, executes console lines
// and writes meshes, in the order its arguments give, and prints everything the console
// prints on standard output. Every failure is also written to standard error in the
// FILE:LINE:COL form that editors and build tools read.
#include "cli/Defines.h"
#include "cli/Options.h"
#include "cli/Outputs.h"
#include "cli/Presets.h"
#include "cli/RunLimits.h"
#include "cli/TerminalEscape.h"
#include "cli/Watch.h"
#include "engine/Console.h"
#include "engine/Cvar.h"
#include "engine/RegularFile.h"
#include "math/Math3D.h"
#include "modeller/ObjExport.h"
#include "modeller/ScriptParams.h"
#include "modeller/ScriptRunner.h"
#include "modeller/ScriptText.h"
#include "script/CodeProgram.h"

#include <algorithm>
#include <csignal>
#include <cstdlib>
#include <cstdio>
#include <cstring>
#include <fcntl.h>
#include <functional>
#include <memory>
#include <unistd.h>
#include <string>
#include <unistd.h>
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

// --hardwarnings: every warning of a run counts as an error.
bool gHardWarnings = false;

// The problems of a run, named after the file its text came from.
void reportRun(const ScriptRunReport& run, const std::string& file) {
    const std::string name = file.empty() ? "<script>" : file;
    for (const ScriptWarning& warning : run.warnings)
        diagnostic(name, warning.line, 0, warning.error || gHardWarnings ? "error" : "warning",
                   warning.message);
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

// Compiles a script file without running it, then shows what the compiler made of it
// through show (also after a failed compile, when the text could be read). False when the
// file cannot be read or does not compile.
bool compileFile(const std::string& path,
                 const std::function<void(const std::string&, const CodeProgram&, bool)>& show) {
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
    show(text, program, compiled);
    std::fflush(stdout);
    if (!compiled) {
        report.result = RUN_COMPILE_ERROR;
        reportRun(report, path);
    }
    return compiled;
}

bool dumpScript(const std::string& path) {
    return compileFile(path, [](const std::string&, const CodeProgram& program, bool) {
        program.dump();
    });
}

// Standard output holds nothing but the JSON, for the tool that reads it: what compiling
// prints (the compiler's trace, its error line) is kept off it; failures still reach
// standard error.
bool paramsPrint(const std::string& path) {
    std::fflush(stdout);
    const int saved = dup(1);
    const int null = open("/dev/null", O_WRONLY);
    if (null >= 0) dup2(null, 1), close(null);
    std::string json;
    const bool compiled =
        compileFile(path, [&](const std::string& text, const CodeProgram& program, bool ok) {
            if (ok) json = scriptParamsJson(scriptParams(text, program));
        });
    std::fflush(stdout);
    if (saved >= 0) dup2(saved, 1), close(saved);
    std::fwrite(json.data(), 1, json.size(), stdout);
    std::fflush(stdout);
    return compiled;
}

// Why the mesh of the last run must not be written: empty when it may. An output of a run
// that failed would pass off a broken or a stale model as the script's.
std::string runRefusal(const ScriptRunReport& run, const std::string& file) {
    const std::string name = file.empty() ? "the script" : file;
    switch (run.result) {
    case RUN_DONE:
    case RUN_NO_TEXT:
        break;
    case RUN_COMPILE_ERROR:
        return name + " did not compile";
    case RUN_STOPPED:
        return name + " was stopped";
    case RUN_NO_MAIN:
        return name + " has no \"main\" function";
    case RUN_NO_GLOBALS:
    case RUN_REFUSED:
    case RUN_BUSY:
        return name + " did not run";
    }
    for (const ScriptWarning& warning : run.warnings)
        if (warning.error) return "the run of " + name + " failed: " + warning.message;
    if (gHardWarnings && !run.warnings.empty())
        return "the run of " + name + " had warnings (--hardwarnings)";
    return "";
}

// SCRIPT "-": the script read from standard input to its end. False when nothing came.
bool loadStdin() {
    std::string text;
    char buffer[65536];
    for (size_t n; (n = std::fread(buffer, 1, sizeof buffer, stdin)) > 0;)
        text.append(buffer, n);
    if (text.empty()) return false;
    scriptWndSetText(text.c_str());
    scriptTextSetPath("<stdin>");
    return true;
}

// Whether a console line names a command or variable; an empty line names nothing and
// does nothing, which is fine.
bool consoleKnows(const std::string& line) {
    conTokenize(line.c_str());
    return conArgc == 0 || cvarFind(conArgv[0]) != nullptr;
}

// The settings that arguments change for the ones after them.
struct Session {
    OutputSettings size;
    std::string refusal; // why the mesh made so far must not be written; empty when it may
};

// Performs one action: 0 when it went well, 1 when it failed and the later ones still
// run, as at the console, 2 when the command must end here with a usage error.
int perform(const Action& action, Session& session) {
    const int runsBefore = scriptRunCount();
    const int exportFailuresBefore = meshExportFailures();
    int status = 0;
    switch (action.kind) {
    case EXECUTE:
        if (!consoleKnows(action.operand)) {
            const std::string name = conArgv[0];
            conExecute(action.operand.c_str()); // the console's own message too
            std::fprintf(stderr, "fernwick-cli: -e \"%s\": unknown command %s\n",
                         action.operand.c_str(), name.c_str());
            status = 1;
            break;
        }
        // A light the user placed is kept; otherwise renders are lit from their camera.
        if (conArgc > 1 && !strcmp(conArgv[0], "lightpos")) session.size.lightFromCamera = false;
        conExecute(action.operand.c_str());
        break;
    case SAVE:
        if (!session.refusal.empty()) {
            std::fprintf(stderr, "fernwick-cli: %s: not written: %s\n", action.operand.c_str(),
                         session.refusal.c_str());
            status = 1;
        } else if (!outputWrite(action.operand, session.size)) {
            status = 1;
        }
        break;
    case RUN:
    case WATCH:
        if (action.operand == "-" && action.kind == RUN) {
            if (!loadStdin()) {
                std::fprintf(stderr, "fernwick-cli: -: no script came on standard input\n");
                session.refusal = "no script came on standard input";
                return 1;
            }
        // A file that cannot be read is the whole report: running the text loaded before
        // would only add complaints about a script the user did not name.
        } else if (!loadScript(action.operand.c_str())) {
            std::fprintf(stderr, "fernwick-cli: %s: %s\n", action.operand.c_str(),
                         fileErrorText(loadScriptError()));
            session.refusal = action.operand + " could not be read";
            return 1;
        }
        runScript();
        break;
    case DUMP:
        if (!dumpScript(action.operand)) status = 1;
        break;
    case PARAMS:
        if (!paramsPrint(action.operand)) status = 1;
        break;
    case PRESET:
        presetApply(action.presetFile, action.operand);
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
        std::fprintf(stderr, "fernwick-cli: %s: %s\n", error.path.c_str(),
                     meshExportLastReason().c_str());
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
        session.refusal = runRefusal(run, scriptTextPath());
        if (!session.refusal.empty()) status = 1;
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
    gHardWarnings = options.hardWarnings;
    // -o -: standard output carries the file and nothing else; what the console prints goes
    // nowhere, as with -q.
    bool toStdout = false;
    for (const Action& action : options.actions)
        toStdout = toStdout || (action.kind == SAVE && action.operand == "-");
    if (toStdout) {
        std::fflush(stdout);
        outputsToStdout(dup(STDOUT_FILENO), options.exportFormat);
        options.quiet = true;
    }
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
    session.size.yUp = options.yUp;
    session.size.view = options.view;
    session.size.lookAt = options.lookAt;
    session.size.turntable = options.turntable;
    std::copy(options.eye, options.eye + 3, session.size.eye);
    std::copy(options.centre, options.centre + 3, session.size.centre);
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
