// The script runner turns the script text into a mesh: every run starts from a clean
// slate (generator seed, empty mesh, reset transform stack), compiles the current text
// with the modeller's functions known, runs its "main" to the end and finishes the mesh.
//
// The modeller's console names are registered here, because every program that runs
// scripts links this file:
//   useTexture, useBlend (one int each, default 1), lightpos (four floats, 30 0 30 1),
//   bgcolor (four floats, 0 0 0 1): what the scene draws with;
//   savemesh <base>: writes base.obj and base.mtl;
//   run [file]: loads the file if one is named, then runs the script text;
//   load <file>: loads a file into the script text;
//   script: shows the script editor, when there is one;
//   whence <triangle>: the script lines that made a triangle of the mesh.
#pragma once

#include <cstdint>
#include <functional>
#include <string>
#include <vector>

class CodeProgram;
class GlobalStack;
struct ParamValue;

// How the last run ended.
enum RunResult {
    RUN_DONE,          // main ran to its end
    RUN_NO_TEXT,       // the text could not be copied
    RUN_COMPILE_ERROR, // "error compiling: ..."
    RUN_NO_GLOBALS,    // "couldn't reset the global stack"
    RUN_NO_MAIN,       // "couldn't find \"main\" function"
    RUN_STOPPED,       // "script stopped: ...": the machine ended it on a fatal condition
    RUN_REFUSED,       // the globals hook refused the run before "main" started
    RUN_BUSY,          // another run was still going: nothing ran, nothing was counted
};

// A problem that did not stop the run: a texture that could not be loaded, or a limit the
// run met (modeller/RunLimits.h), once per kind. A full store is an error: the run went on,
// but the mesh it left is cut short.
struct ScriptWarning {
    int32_t line; // of the script, 0 when unknown
    std::string message;
    bool error = false;
};

// What the last run left for whoever shows its problems beside the text (the
// command-line tool's diagnostics, the editor's error mark). Lines and columns count
// from 1.
struct ScriptRunReport {
    RunResult result = RUN_NO_TEXT;
    // A compile error: the compiler's message without its position, and where the
    // offending token starts. A runtime stop: the condition ("division by zero") and the
    // line of the instruction it stopped at (column 0).
    std::string message;
    int32_t line = 0;
    int32_t column = 0;
    // A runtime stop: the lines of the calls above the stop, innermost first, at most
    // kMaxCallLines of them; moreCalls when there were more.
    std::vector<int32_t> callLines;
    bool moreCalls = false;
    std::vector<ScriptWarning> warnings;

    // Whether a warning is an error: then the mesh must not be taken for the script's.
    bool hasErrors() const {
        for (const ScriptWarning& w : warnings)
            if (w.error) return true;
        return false;
    }
};
inline constexpr int kMaxCallLines = 8;

// The calls part of a line with its callers, as every message that names a place in a
// running script has it: " (called from line 30, line 41)", innermost first, with ", …"
// after the last when there were more; empty without calls.
std::string calledFromText(const int32_t* lines, size_t count, bool more);
// What `whence` prints for a triangle, without the line break: "triangle 17: line 12
// (called from line 30)"; a number outside the store says so instead.
std::string whenceText(int64_t triangle);

// Compiles text (size counts its terminating zero) into program, with the modeller's
// functions registered first. On an error prints "error compiling: ..." and returns
// false, with the details in *report when one is given.
bool compileScript(const char* text, int32_t size, CodeProgram* program,
                   ScriptRunReport* report = nullptr);
// Runs the current script text. A text that does not compile leaves the mesh as it was;
// otherwise the mesh starts empty and is finished and reported whatever happens. The
// limits the run met follow the report, one console line per kind, in the form editors
// read: "tree.script:84: error: the vertex store is full (65,536): 20,243 vertices were
// not placed".
RunResult runScript();
// The details of the last run; runs are counted, so a caller can tell whether a step of
// its own started one.
const ScriptRunReport& scriptLastRun();
int scriptRunCount();
// How many runs since the start failed to compile, to size their globals, to find
// "main", or were stopped.
int scriptRunFailures();

// Stopping a run. Every run can be stopped from outside: scriptRequestStop (safe in a
// signal handler and from any thread) ends the run in progress at its next backward jump
// or call of a script function, which is reported as any stop is: "script stopped:
// interrupted at line 12 (called from line 30)"; the mesh built so far is kept.
void scriptRequestStop();
// True while a run is going (from its compile to its report).
bool scriptRunning();
// The seconds the run in progress has been going; 0 when none is.
double scriptRunSeconds();
// A host that must stay alive during long runs (the window draws frames and answers its
// events) installs hooks: starting is called once a text has compiled, just before the
// mesh is emptied for its run (the last moment to keep a copy of what is shown); poll is
// called on the running thread about every intervalMs milliseconds while the script runs,
// and returns true to stop the run. A run started while another one goes (from inside the
// poll) is refused with RUN_BUSY and a console line. Nulls remove them.
using ScriptPollHook = bool (*)();
using ScriptStartHook = void (*)();
void scriptSetPollHook(ScriptPollHook poll, ScriptStartHook starting, int intervalMs = 15);

// The seed the generator is given at the start of every run; 0xDEADBEEF unless set.
inline constexpr int32_t kDefaultRunSeed = static_cast<int32_t>(0xDEADBEEFu);
void scriptSetRunSeed(int32_t seed);
int32_t scriptRunSeed();

// Called in every run once the globals are sized and hold their initial values, before
// "main" starts, so that a host can give globals values of its own (a string value is
// added to the program's strings). When it returns false, "main" does not
// run and the run ends as RUN_REFUSED with the hook's message in the report. An empty
// hook (the default) lets every run go ahead.
using ScriptGlobalsHook =
    std::function<bool(CodeProgram& program, GlobalStack& globals, std::string* message)>;
void scriptSetGlobalsHook(ScriptGlobalsHook hook);

// The compiled program is kept while the script text stays the same, byte for byte: a run
// of an unchanged text (a parameter changed) only runs "main" again on fresh globals. The
// kept program and the text it came from; null and empty before the first good compile.
const CodeProgram* scriptKeptProgram();
const std::string& scriptKeptText();
// How many texts were compiled since the start, good or bad.
int scriptCompileCount();
// What the int, float, bool and string globals held when the last run's "main" ended (or
// stopped); empty when no main ran.
const std::vector<ParamValue>& scriptLastGlobals();

// The storage of the scene's console variables.
extern int useTexture;
extern int useBlend;
extern float lightpos[4];
extern float bgcolor[4];
