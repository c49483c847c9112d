// Compile time of generated scripts, in process: the modeller's compile step alone,
// natives registered, nothing run. Prints milliseconds per script size, so that growth
// that is not linear shows.
#include "ScriptShapes.h"
#include "Timing.h"

#include "engine/Console.h"
#include "modeller/ScriptRunner.h"
#include "script/CodeProgram.h"

#include <cstdio>
#include <cstdlib>
#include <string>
#include <vector>

namespace {

double compileMs(const std::string& text, int rounds) {
    std::vector<Contender> one = {
        {"compile",
         [&] {
             CodeProgram program;
             QuietStdout quiet;
             if (!compileScript(text.c_str(), static_cast<int32_t>(text.size() + 1), &program))
                 std::abort();
         },
         {}}};
    timeAlternately(one, rounds);
    return one[0].median();
}

} // namespace

// --quick: one round of each; --functions: the realistic scripts only (for counting
// instructions under a profiler).
int main(int argc, char** argv) {
    bool quick = false, functionsOnly = false;
    for (int i = 1; i < argc; ++i) {
        quick = quick || std::string(argv[i]) == "--quick";
        functionsOnly = functionsOnly || std::string(argv[i]) == "--functions";
    }
    std::printf("compile time, in process (median)\n");
    for (int lines : {10000, 100000}) {
        const std::string text = shapes::functionsScript(lines);
        std::printf("  functions, %7d lines %31.1f ms\n", lines, compileMs(text, quick ? 1 : 5));
    }
    if (functionsOnly) return 0;
    for (int count : {10000, 30000}) {
        const std::string text = shapes::globalsScript(count);
        std::printf("  globals, %7d %37.1f ms\n", count, compileMs(text, quick ? 1 : 3));
    }
    return 0;
}
