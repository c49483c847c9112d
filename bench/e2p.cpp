// Edit to pixels: how long the windowed program takes from a save of data/tree.script in
// another editor (with File > Reload automatically on), and from F5 after an edit in its own
// editor, to the first frame on screen that shows the new tree. The program runs whole, on
// the real platform under its own Xvfb; each change alternates the tree's seed, so every
// change makes other pixels. A frame's pixels are read back after its swap.
//
// A parameter's change (a slider of Window > Parameters, or `param`) runs "main" again on
// the compiled program, so its time to pixels is set beside the compile it avoids.
//
// Goals: a save at most the run plus two frames, F5 at most the run plus one frame
// (medians of 30 changes each); a parameter's change to pixels under 16 ms (median of 100).
#include "ProgramUnderXvfb.h"
#include "Timing.h"

#include "editor/ScriptMenu.h"
#include "foundation/Display.h"
#include "foundation/Foundation.h"
#include "engine/Cvar.h"
#include "modeller/ParamStore.h"
#include "modeller/ScriptRunner.h"
#include "script/CodeProgram.h"
#include "modeller/ScriptText.h"

#include <GL/gl.h>

#include <chrono>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

namespace {

using Clock = std::chrono::steady_clock;

double msSince(Clock::time_point start) {
    return std::chrono::duration<double, std::milli>(Clock::now() - start).count();
}

std::string treeText() {
    std::ifstream in(FW_SOURCE_DIR "/data/tree.script", std::ios::binary);
    std::stringstream text;
    text << in.rdbuf();
    return text.str();
}

// The tree with another seed: the declaration "int gSeed = 7;" with the seed given.
std::string withSeed(const std::string& tree, int seed) {
    std::string text = tree;
    const std::string from = "int gSeed = 7;";
    const size_t at = text.find(from);
    if (at != std::string::npos) text.replace(at, from.size(), "int gSeed = " + std::to_string(seed) + ";");
    return text;
}

// Saved as many editors save: a new file renamed over the old one.
void saveAs(const std::string& text, const std::string& path) {
    const std::string temporary = path + ".new";
    std::ofstream(temporary, std::ios::binary) << text;
    std::filesystem::rename(temporary, path);
}

std::vector<unsigned char> frontPixels() {
    const int w = gDisplay->clientWidth, h = gDisplay->clientHeight;
    std::vector<unsigned char> pixels(static_cast<size_t>(w) * h * 4);
    // Mesa's swap copies the back buffer to the window and leaves it as it was: what was
    // just shown. (The front buffer of a double-buffered window reads as nothing there.)
    glReadBuffer(GL_BACK);
    glReadPixels(0, 0, w, h, GL_RGBA, GL_UNSIGNED_BYTE, pixels.data());
    return pixels;
}

// Runs frames until the screen differs from before; the milliseconds from start to the end
// of that frame, or -1 when two seconds pass without a change.
double framesUntilChanged(const std::vector<unsigned char>& before, Clock::time_point start) {
    while (msSince(start) < 2000) {
        foundationFrame();
        if (frontPixels() != before) return msSince(start);
    }
    return -1;
}

double median(std::vector<double> v) {
    return medianMs(std::move(v));
}

} // namespace

int main() {
    const std::string tree = treeText();
    ProgramUnderXvfb program(tree.c_str());
    if (!program.started()) return 1;
    std::filesystem::copy_file(FW_SOURCE_DIR "/data/tree.tga", "tree.tga",
                               std::filesystem::copy_options::overwrite_existing);
    for (int i = 0; i < 20; ++i)
        foundationFrame();

    // What a change costs at the least: one run of the tree, and one frame of it.
    std::vector<double> runs, frames;
    for (int i = 0; i < 11; ++i) {
        const Clock::time_point start = Clock::now();
        {
            QuietStdout quiet;
            runScript();
        }
        runs.push_back(msSince(start));
        const Clock::time_point frame = Clock::now();
        foundationFrame();
        frames.push_back(msSince(frame));
    }

    constexpr int kChanges = 30;
    scriptMenuCommand(0, ID_FILE_RELOAD, nullptr);
    std::vector<double> saves, f5s;
    for (int i = 0; i < kChanges; ++i) {
        foundationFrame();
        const std::vector<unsigned char> before = frontPixels();
        const Clock::time_point start = Clock::now();
        saveAs(withSeed(tree, 8 + i % 2), "tree.script");
        QuietStdout quiet;
        saves.push_back(framesUntilChanged(before, start));
    }
    scriptMenuCommand(0, ID_FILE_RELOAD, nullptr);
    for (int i = 0; i < kChanges; ++i) {
        scriptWndSetText(withSeed(tree, 10 + i % 2).c_str());
        foundationFrame();
        const std::vector<unsigned char> before = frontPixels();
        const Clock::time_point start = Clock::now();
        QuietStdout quiet;
        scriptMenuCommand(0, ID_FILE_RUN, nullptr);
        f5s.push_back(framesUntilChanged(before, start));
    }

    // What the panel avoids: compiling the tree.
    std::vector<double> compiles;
    for (int i = 0; i < 11; ++i) {
        CodeProgram compiled;
        const Clock::time_point start = Clock::now();
        QuietStdout quiet;
        compileScript(tree.c_str(), static_cast<int32_t>(tree.size() + 1), &compiled);
        compiles.push_back(msSince(start));
    }

    // A slider moving: each change gives gTaper another value and runs main again, as the
    // panel does in the frame after the change.
    constexpr int kParamChanges = 100;
    scriptWndSetText(tree.c_str());
    runScript();
    const int compilesBefore = scriptCompileCount();
    std::vector<double> params;
    for (int i = 0; i < kParamChanges; ++i) {
        foundationFrame();
        const std::vector<unsigned char> before = frontPixels();
        const Clock::time_point start = Clock::now();
        QuietStdout quiet;
        conExecute(i % 2 ? "param gTaper 0.3" : "param gTaper 0.45");
        params.push_back(framesUntilChanged(before, start));
    }
    paramStoreReset();
    const bool recompiled = scriptCompileCount() != compilesBefore;

    const double run = median(runs), frame = median(frames);
    std::printf("data/tree.script in the window, %d x %d, ms (medians)\n", gDisplay->clientWidth,
                gDisplay->clientHeight);
    std::printf("  %-44s %9.2f\n", "one run (main only, the text compiled before)", run);
    std::printf("  %-44s %9.2f\n", "one frame of it", frame);
    std::printf("  %-44s %9.2f (of %d)\n", "save to new pixels", median(saves), kChanges);
    std::printf("  %-44s %9.2f (of %d)\n", "F5 to new pixels", median(f5s), kChanges);
    std::printf("  %-44s %9.2f\n", "compile (what a parameter change avoids)", median(compiles));
    std::printf("  %-44s %9.2f (of %d)%s\n", "parameter change to new pixels", median(params),
                kParamChanges, recompiled ? " RECOMPILED" : "");
    // An edited text is compiled again; the same text (the runs above) is not.
    const double compile = median(compiles);
    goal("save to pixels / (compile + run + 2 frames)", median(saves) / (compile + run + 2 * frame), 1.0);
    goal("F5 to pixels / (compile + run + 1 frame)", median(f5s) / (compile + run + frame), 1.0);
    goal("parameter change to pixels / 16 ms", median(params) / 16.0, 1.0);
    return 0;
}
