#include "modeller/ScriptRunner.h"

#include "engine/Console.h"
#include "engine/Cvar.h"
#include "modeller/ObjExport.h"
#include "modeller/RandomGenerator.h"
#include "modeller/ScriptBindings.h"
#include "modeller/ScriptText.h"
#include "modeller/TransformStack.h"
#include "modeller/mesh.h"
#include "script/CodeProgram.h"
#include "script/Compiler.h"
#include "script/GlobalStack.h"
#include "script/LexemeParser.h"
#include "script/ScriptMachine.h"

#include <memory>

namespace {

constexpr int32_t kRunSeed = static_cast<int32_t>(0xDEADBEEFu);
int gRunFailures = 0;

// Compiles and runs one copy of the script text; everything it builds dies with it.
RunResult compileAndRun(const char* text, int32_t size) {
    CodeProgram program;
    if (!compileScript(text, size, &program)) return RUN_COMPILE_ERROR;
    GlobalStack globals;
    if (!globals.reset(&program)) {
        conPrintf("couldn't reset the global stack\n");
        return RUN_NO_GLOBALS;
    }
    ScriptMachine machine(&program, &globals);
    if (!machine.runFunction("main")) {
        conPrintf("couldn't find \"main\" function\n");
        return RUN_NO_MAIN;
    }
    return RUN_DONE;
}

} // namespace

bool compileScript(const char* text, int32_t size, CodeProgram* program) {
    LexemeParser lexer(text, size);
    registerModellerFunctions(program);
    CCodeCompiler compiler;
    if (!compiler.construct(&lexer, program) || !compiler.compile()) {
        conPrintf("error compiling: %s\n", compiler.errorText());
        return false;
    }
    return true;
}

RunResult runScript() {
    rngSeed(kRunSeed);
    meshClear();
    t3dReset();
    RunResult result = RUN_NO_TEXT;
    int32_t size = 0;
    if (std::unique_ptr<char[]> text = scriptWndGetText(&size))
        result = compileAndRun(text.get(), size);
    meshFinish();
    if (result == RUN_COMPILE_ERROR || result == RUN_NO_GLOBALS || result == RUN_NO_MAIN)
        ++gRunFailures;
    return result;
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
    if (argc > 1) loadScript(argv[1]);
    runScript();
}

void loadCommand(int argc, const char* const* argv) {
    if (argc < 2) {
        conPrintf("usage: %s <filename>\n", argv[0]);
        return;
    }
    loadScript(argv[1]);
}

void scriptCommand(int, const char* const*) {
    scriptWndShow(1);
}

ArrayCvar useTextureCvar(&useTexture, "useTexture");
ArrayCvar useBlendCvar(&useBlend, "useBlend");
ArrayCvar lightposCvar(&lightpos, "lightpos");
ArrayCvar bgcolorCvar(&bgcolor, "bgcolor");
ArrayCvar saveMeshCvar("savemesh", saveMeshCommand);
ArrayCvar runCvar("run", runCommand);
ArrayCvar loadCvar("load", loadCommand);
ArrayCvar scriptCvar("script", scriptCommand);

} // namespace
