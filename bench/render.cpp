// A PNG render of data/tree.script at 800 x 600, end to end: fernwick-cli started, the
// tree built, the formats module loaded, the offscreen context made, the tree drawn and
// read back, the PNG written. Beside it, the same run without an output and with an OBJ
// output, so that the render's own share shows; and an empty run, the start-up alone, beside
// Lua 5.4's start on an empty file: a run that needs no module must not pay for it.
#include "Timing.h"

#include <cstdio>
#include <cstdlib>
#include <string>
#include <sys/wait.h>
#include <unistd.h>

namespace {

std::string quote(const std::string& s) {
    return "'" + s + "'";
}

} // namespace

int main() {
    const std::string cli = FW_BINARY_DIR "/fernwick-cli";
    const std::string dir = benchFolder("render");
    if (dir.empty()) return 1;
    const std::string png = dir + "/tree.png";
    const std::string obj = dir + "/tree";
    const std::string empty = dir + "/empty.script";
    const std::string emptyLua = dir + "/empty.lua";
    if (FILE* f = std::fopen(empty.c_str(), "w")) {
        std::fputs("void main() { }\n", f);
        std::fclose(f);
    }
    if (FILE* f = std::fopen(emptyLua.c_str(), "w")) std::fclose(f);
    // Run in data/ (bench/run.sh starts every benchmark there), where the tree's texture is.
    bool failed = false;
    auto run = [&](const std::string& args) {
        const int status = std::system((quote(cli) + " -q " + args + " > /dev/null").c_str());
        if (status != 0) failed = true;
    };
    std::vector<Contender> contenders = {
        {"empty script (start-up)", [&] { run(quote(empty)); }, {}},
        {"tree.script, no output", [&] { run("tree.script"); }, {}},
        {"tree.script -o tree.obj", [&] { run("tree.script -o " + quote(obj)); }, {}},
        {"tree.script -o tree.png (800 x 600)", [&] { run("tree.script -o " + quote(png)); }, {}},
        // The same start through the shell for an interpreter that loads no module either.
        {"lua5.4 on an empty file (reference)",
         [&] {
             if (std::system(("lua5.4 " + quote(emptyLua) + " > /dev/null 2>&1").c_str()) != 0)
                 failed = true;
         },
         {}},
    };
    timeAlternately(contenders, 9);
    printTimes(contenders);
    std::printf("  %-44s %9.3f ms\n", "the render's share (png - no output)",
                contenders[3].median() - contenders[1].median());
    std::printf("  %-44s %9.3f\n", "empty start-up / lua5.4's",
                contenders[0].median() / contenders[4].median());
    for (const char* name : {"/tree.png", "/tree.obj", "/tree.mtl", "/empty.script", "/empty.lua"})
        unlink((dir + name).c_str());
    rmdir(dir.c_str());
    if (failed) std::printf("  A RUN FAILED\n");
    return failed ? 1 : 0;
}
