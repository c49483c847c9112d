// Compile time of generated scripts. First whole processes, ours against Lua 5.4 on the same
// realistic program shape (CPU time, median of 3; nothing much runs, so compiling is what
// is timed); then the compile step alone, in process, for scripts that each grow one of the
// compiler's tables. Growth that is not linear shows as a ratio that climbs with the size.
//
//     bench_compile [--quick]      (--quick: the smaller sizes only)
#include "Process.h"
#include "ScriptShapes.h"
#include "Timing.h"

#include "modeller/ScriptRunner.h"
#include "script/CodeProgram.h"

#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <functional>
#include <string>
#include <vector>

namespace {

// The command-line program built beside this benchmark; it is run as a whole process on each
// generated script.
const std::string kCli = FW_BINARY_DIR "/fernwick-cli";

// Returns the median of three in-process compiles of the text, after one untimed warm-up compile,
// by timing a single contender with timeAlternately.
double compileMs(const std::string& text) {
    std::vector<Contender> one = {
        {"compile",
         [&] {
             // Declared inside the run, so every compile gets a program object of its own.
             CodeProgram program;
             // Locals are destroyed in reverse order, so standard output is restored before the
             // program is destroyed; the printing to /dev/null is still timed.
             QuietStdout quiet;
             // The length counts the terminating null: a 10-character text is passed as 11.
             compileScript(text.c_str(), static_cast<int32_t>(text.size() + 1), &program);
         },
         {}}};
    timeAlternately(one, 3);
    return one[0].median();
}

// The name includes this process's id, and each size overwrites the file of the one before.
std::string write(const std::string& name, const std::string& text) {
    const std::string path = "/tmp/fw-bench-" + std::to_string(getpid()) + "-" + name;
    std::ofstream(path, std::ios::binary) << text;
    return path;
}

} // namespace

int main(int argc, char** argv) {
    // Only the first argument is looked at; anything but --quick runs every size.
    const bool quick = argc > 1 && std::string(argv[1]) == "--quick";
    // Without lua5.4, the Lua columns print -1, their ratios print 0, and neither Lua goal is
    // checked.
    const bool lua = haveCommand("lua5.4");

    std::printf("compile and start, whole processes: CPU ms and peak memory, median of 3\n");
    std::printf("  %-28s %10s %10s %8s %10s %10s %8s\n", "functions script", "ours", "lua5.4",
                "/lua", "ours MB", "lua MB", "/lua");
    double timeRatio = -1, memoryRatio = -1;
    int largest = 0;
    std::vector<int> sizes = {10000, 100000};
    if (!quick) sizes.insert(sizes.end(), {300000, 1000000});
    for (int lines : sizes) {
        const std::string ours = write("f.script", shapes::functionsScript(lines));
        const std::string theirs = write("f.lua", shapes::functionsLua(lines));
        std::vector<double> o, l, om_kb, lm_kb;
        // Ours and Lua run in turn within each round, so both see the same machine state.
        for (int r = 0; r < 3; ++r) {
            const ProcessCost a = processCost({kCli, "-q", ours});
            o.push_back(a.cpuMs);
            om_kb.push_back(static_cast<double>(a.peakKb));
            if (lua) {
                const ProcessCost b = processCost({"lua5.4", theirs});
                l.push_back(b.cpuMs);
                lm_kb.push_back(static_cast<double>(b.peakKb));
            }
        }
        const double om = medianMs(o), lm = lua ? medianMs(l) : -1;
        // Peak kilobytes become megabytes: 51,200 kB prints as 50.0.
        const double oMb = medianMs(om_kb) / 1024, lMb = lua ? medianMs(lm_kb) / 1024 : -1;
        std::printf("  %-28s %10.1f %10.1f %8.2f %10.1f %10.1f %8.2f\n",
                    (std::to_string(lines) + " lines").c_str(), om, lm, lm > 0 ? om / lm : 0.0,
                    oMb, lMb, lMb > 0 ? oMb / lMb : 0.0);
        // These three are overwritten for every size, so the goals judge only the largest size
        // run: 100,000 lines with --quick, 1,000,000 without.
        largest = lines;
        timeRatio = om >= 0 && lm > 0 ? om / lm : -1;
        memoryRatio = oMb >= 0 && lMb > 0 ? oMb / lMb : -1;
        std::remove(ours.c_str());
        std::remove(theirs.c_str());
    }

    if (lua) {
        const std::string at = " at " + std::to_string(largest) + " lines";
        // Ours passes at up to 1.2 times Lua's CPU time and up to 1.5 times its peak memory.
        goal(("CPU time / Lua 5.4" + at).c_str(), timeRatio, 1.2);
        goal(("peak memory / Lua 5.4" + at).c_str(), memoryRatio, 1.5);
    }

    struct Shape {
        const char* name;
        std::function<std::string(int)> make;
        std::vector<int> sizes;
    };
    const std::vector<Shape> tableShapes = {
        {"globals", shapes::globalsScript, {10000, 100000}},
        {"structures", shapes::structuresScript, {10000, 100000}},
        {"structure chains", shapes::chainScript, {10000, 100000}},
        {"function signatures", shapes::signaturesScript, {10000, 100000}},
        {"locals", shapes::localsScript, {10000, 100000}},
        {"fields of one structure", shapes::fieldsScript, {6000, 65536}},
    };
    std::printf("\ncompile step alone, in process: ms, median of 3\n");
    for (const Shape& shape : tableShapes) {
        for (int count : shape.sizes) {
            // With --quick, each shape's last and largest size is skipped.
            if (quick && count == shape.sizes.back()) continue;
            std::printf("  %-24s %7d %12.1f\n", shape.name, count, compileMs(shape.make(count)));
            // Each line shows as soon as it is measured, before the next size compiles.
            std::fflush(stdout);
        }
    }
    return 0;
}
