#include "modeller/ScriptRunner.h"

#include "engine/Console.h"
#include "engine/Cvar.h"
#include "modeller/ObjExport.h"
#include "modeller/ParamStore.h"
#include "modeller/RandomGenerator.h"
#include "modeller/RunLimits.h"
#include "modeller/ScriptBindings.h"
#include "modeller/ScriptText.h"
#include "modeller/TransformStack.h"
#include "modeller/mesh.h"
#include "script/CodeProgram.h"
#include "script/Compiler.h"
#include "script/GlobalStack.h"
#include "script/LexemeParser.h"
#include "script/ScriptMachine.h"

#include <algorithm>
#include <atomic>
#include <cerrno>
#include <chrono>
#include <condition_variable>
#include <cstdlib>
#include <memory>
#include <mutex>
#include <thread>

namespace {

int32_t gRunSeed = kDefaultRunSeed;
ScriptGlobalsHook gGlobalsHook;
int gRunFailures = 0;
int gRunCount = 0;
ScriptRunReport gLastRun;
std::unique_ptr<CodeProgram> gKept;
std::string gKeptText;
int gCompileCount = 0;
std::vector<ParamValue> gLastGlobals;

// The machine looks at scriptPollFlag at every backward jump and call; raised by a stop
// request or by the ticker, it makes the machine ask pollRun.
static_assert(std::atomic<bool>::is_always_lock_free, "stop requests come from signal handlers");
std::atomic<bool> gStopWanted{false};
std::atomic<bool> gRunning{false};
std::chrono::steady_clock::time_point gRunStart;
ScriptPollHook gPollHook = nullptr;
ScriptStartHook gStartHook = nullptr;
int gPollInterval = 15;

bool pollRun(void*) {
    if (gStopWanted.load()) return true;
    // A stop asked for inside the hook (Esc among the window's events) counts at once.
    return (gPollHook && gPollHook()) || gStopWanted.load();
}

// Raises the poll flag every interval while a run lasts, so that the host's hook is called
// as often whatever the script does.
class Ticker {
public:
    explicit Ticker(int intervalMs) {
        thread_ = std::thread([this, intervalMs] {
            std::unique_lock<std::mutex> lock(mutex_);
            while (!wake_.wait_for(lock, std::chrono::milliseconds(intervalMs),
                                   [this] { return done_; }))
                scriptPollFlag.store(true);
        });
    }
    ~Ticker() {
        {
            std::lock_guard<std::mutex> lock(mutex_);
            done_ = true;
        }
        wake_.notify_all();
        thread_.join();
    }

private:
    std::mutex mutex_;
    std::condition_variable wake_;
    bool done_ = false;
    std::thread thread_;
};

// Fills the report of a run the machine stopped and prints its one line:
// "script stopped: division by zero at line 12 (called from line 30, line 41)".
void reportStop(const ScriptMachine& machine, const CodeProgram& program, ScriptRunReport* report) {
    const CodeBlock& code = program.code;
    report->message = scriptStopName(machine.stopReason());
    report->line = code.lineOf(machine.stopIp());
    const std::vector<int32_t> sites = machine.callSites(kMaxCallLines + 1);
    for (size_t i = 0; i < sites.size() && i < kMaxCallLines; ++i)
        report->callLines.push_back(code.lineOf(sites[i]));
    report->moreCalls = sites.size() > kMaxCallLines;

    const std::string text =
        "script stopped: " + report->message + " at line " + std::to_string(report->line) +
        calledFromText(report->callLines.data(), report->callLines.size(), report->moreCalls);
    conPrintf("%s\n", text.c_str());
}

// Runs a compiled copy of the script text on a clean slate; everything it builds but the
// mesh dies with it.
RunResult runCompiled(CodeProgram& program, ScriptRunReport* report) {
    GlobalStack globals;
    if (!globals.reset(&program)) {
        conPrintf("couldn't reset the global stack\n");
        report->message = "couldn't reset the global stack";
        return RUN_NO_GLOBALS;
    }
    // The program outlives the run: strings the values add go again at its end.
    const size_t strings = program.strings.size();
    struct KeepStrings {
        CodeProgram& program;
        size_t size;
        ~KeepStrings() { program.strings.resize(size); }
    } keepStrings{program, strings};
    paramStoreApply(program, globals);
    if (gGlobalsHook && !gGlobalsHook(program, globals, &report->message)) return RUN_REFUSED;
    ScriptMachine machine(&program, &globals);
    machine.setPoll(pollRun, nullptr);
    std::unique_ptr<Ticker> ticker;
    if (gPollHook) ticker = std::make_unique<Ticker>(gPollInterval);
    const bool found = machine.runFunction("main");
    ticker.reset();
    if (found) gLastGlobals = paramGlobalValues(program, globals);
    if (!found) {
        conPrintf("couldn't find \"main\" function\n");
        report->message = "couldn't find \"main\" function";
        return RUN_NO_MAIN;
    }
    if (scriptStopName(machine.stopReason()) == nullptr) return RUN_DONE;
    reportStop(machine, program, report);
    return RUN_STOPPED;
}

// One line per kind of limit the run met, into the report and onto the console.
void reportLimits(ScriptRunReport* report) {
    const std::string& path = scriptTextPath();
    const std::string name = path.empty() ? "<script>" : path;
    for (int k = 0; k < LIMIT_KINDS; ++k) {
        const RunLimit kind = static_cast<RunLimit>(k);
        const RunLimitTally& tally = runLimitTally(kind);
        if (tally.count == 0) continue;
        const bool error = runLimitIsError(kind);
        report->warnings.push_back({tally.line, runLimitText(kind, tally), error});
        const std::string place = tally.line > 0 ? ":" + std::to_string(tally.line) : "";
        conPrintf("%s%s: %s: %s\n", name.c_str(), place.c_str(), error ? "error" : "warning",
                  report->warnings.back().message.c_str());
    }
}
RunResult runOnce();

} // namespace

std::string calledFromText(const int32_t* lines, size_t count, bool more) {
    std::string text;
    for (size_t i = 0; i < count; ++i)
        text += (i == 0 ? " (called from line " : ", line ") + std::to_string(lines[i]);
    if (more && count > 0) text += ", \u2026";
    if (count > 0) text += ")";
    return text;
}

std::string whenceText(int64_t triangle) {
    if (triangle < 0 || triangle >= gMesh.triangleCount)
        return "whence: no triangle " + std::to_string(triangle) + ", the mesh has " +
               std::to_string(std::max(gMesh.triangleCount, 0)) + " triangles";
    const std::string name = "triangle " + std::to_string(triangle) + ": ";
    const MeshSourceChain* chain = meshSourceChain(gMesh.triangleSource[triangle]);
    if (!chain) return name + "made by no script line";
    return name + "line " + std::to_string(chain->line) +
           calledFromText(chain->calls, static_cast<size_t>(chain->callCount), chain->moreCalls);
}

bool compileScript(const char* text, int32_t size, CodeProgram* program, ScriptRunReport* report) {
    LexemeParser lexer(text, size);
    registerModellerFunctions(program);
    CCodeCompiler compiler;
    if (!compiler.construct(&lexer, program) || !compiler.compile()) {
        conPrintf("error compiling: %s\n", compiler.errorText());
        if (report) {
            report->message = compiler.errorMessage();
            report->line = compiler.errorLine();
            report->column = compiler.errorColumn();
        }
        return false;
    }
    return true;
}

RunResult runScript() {
    if (gRunning.load()) {
        conPrintf("a script is running; Esc or File > Stop ends it\n");
        return RUN_BUSY;
    }
    gRunning.store(true);
    gStopWanted.store(false);
    scriptPollFlag.store(false);
    gRunStart = std::chrono::steady_clock::now();
    const RunResult result = runOnce();
    gRunning.store(false);
    return result;
}

void scriptRequestStop() {
    gStopWanted.store(true);
    scriptPollFlag.store(true);
}

bool scriptRunning() {
    return gRunning.load();
}

double scriptRunSeconds() {
    if (!gRunning.load()) return 0;
    return std::chrono::duration<double>(std::chrono::steady_clock::now() - gRunStart).count();
}

void scriptSetPollHook(ScriptPollHook poll, ScriptStartHook starting, int intervalMs) {
    gPollHook = poll;
    gStartHook = starting;
    gPollInterval = std::max(intervalMs, 1);
}

namespace {

RunResult runOnce() {
    ++gRunCount;
    gLastRun = ScriptRunReport();
    int32_t size = 0;
    std::unique_ptr<char[]> text = scriptWndGetText(&size);
    // A text that does not compile leaves the mesh, its texture and the view as they were:
    // only the message and the error mark tell of it. The same text as last time needs no
    // compile: its program is kept.
    // size counts the terminating zero, which the kept text leaves out.
    std::string current = text ? std::string(text.get(), static_cast<size_t>(std::max(size - 1, 0)))
                               : std::string();
    if (text && (!gKept || current != gKeptText)) {
        ++gCompileCount;
        auto program = std::make_unique<CodeProgram>();
        if (!compileScript(text.get(), size, program.get(), &gLastRun)) {
            gLastRun.result = RUN_COMPILE_ERROR;
            ++gRunFailures;
            return gLastRun.result;
        }
        gKept = std::move(program);
        gKeptText = std::move(current);
        paramStorePrune(*gKept);
    }
    if (gStartHook) gStartHook();
    rngSeed(gRunSeed);
    meshClear();
    t3dReset();
    bindingsTextureFailures().clear();
    gLastGlobals.clear();
    if (text) gLastRun.result = runCompiled(*gKept, &gLastRun);
    for (const TextureFailure& failure : bindingsTextureFailures())
        gLastRun.warnings.push_back({failure.line, "cannot load texture " + failure.name});
    meshFinish();
    reportLimits(&gLastRun);
    if (gLastRun.result != RUN_DONE && gLastRun.result != RUN_NO_TEXT) ++gRunFailures;
    return gLastRun.result;
}

} // namespace

void scriptSetRunSeed(int32_t seed) {
    gRunSeed = seed;
}

int32_t scriptRunSeed() {
    return gRunSeed;
}

void scriptSetGlobalsHook(ScriptGlobalsHook hook) {
    gGlobalsHook = std::move(hook);
}

const CodeProgram* scriptKeptProgram() {
    return gKept.get();
}

const std::string& scriptKeptText() {
    return gKeptText;
}

int scriptCompileCount() {
    return gCompileCount;
}

const std::vector<ParamValue>& scriptLastGlobals() {
    return gLastGlobals;
}

const ScriptRunReport& scriptLastRun() {
    return gLastRun;
}

int scriptRunCount() {
    return gRunCount;
}

int scriptRunFailures() {
    return gRunFailures;
}

// ---------------------------------------------------------------------------------
// Console names. Registration order is fixed by the registry's table, not by the order
// of these definitions.

int useTexture = 1;
int useBlend = 1;
float lightpos[4] = {30, 0, 30, 1};
float bgcolor[4] = {0, 0, 0, 1};

namespace {

void saveMeshCommand(int argc, const char* const* argv) {
    if (argc < 2) {
        conPrintf("usage %s <output-filename>\n", argv[0]);
        return;
    }
    meshExportObj(argv[1]);
}

void runCommand(int argc, const char* const* argv) {
    if (argc > 1) {
        if (!scriptTextMayReplace()) return;
        loadScript(argv[1]);
    }
    runScript();
}

void loadCommand(int argc, const char* const* argv) {
    if (argc < 2) {
        conPrintf("usage: %s <filename>\n", argv[0]);
        return;
    }
    if (scriptTextMayReplace()) loadScript(argv[1]);
}

void scriptCommand(int, const char* const*) {
    scriptWndShow(1);
}

void whenceCommand(int argc, const char* const* argv) {
    if (argc < 2) {
        conPrintf("usage: %s <triangle>\n", argv[0]);
        return;
    }
    // Anything but a whole number in range names no triangle of the store.
    char* end = nullptr;
    errno = 0;
    const long long n = std::strtoll(argv[1], &end, 10);
    if (end == argv[1] || *end != 0 || errno == ERANGE) {
        conPrintf("whence: no triangle %s, the mesh has %d triangles\n", argv[1],
                  std::max(gMesh.triangleCount, 0));
        return;
    }
    conPrintf("%s\n", whenceText(n).c_str());
}

ArrayCvar useTextureCvar(&useTexture, "useTexture");
ArrayCvar useBlendCvar(&useBlend, "useBlend");
ArrayCvar lightposCvar(&lightpos, "lightpos");
ArrayCvar bgcolorCvar(&bgcolor, "bgcolor");
ArrayCvar saveMeshCvar("savemesh", saveMeshCommand);
ArrayCvar runCvar("run", runCommand);
ArrayCvar loadCvar("load", loadCommand);
ArrayCvar scriptCvar("script", scriptCommand);
ArrayCvar whenceCvar("whence", whenceCommand);

} // namespace
