// The Parameters panel as a real window beside the main one, under the test's own X server:
// Ctrl+P opens it, and a slider dragged through the X server (xdotool) regrows the mesh on
// screen while the button is still down, without compiling the script again.
#include "../support/MainLoop.h"
#include "../support/RunningProgram.h"
#include "../support/XPixels.h"

#include "engine/Cvar.h"
#include "modeller/ScriptRunner.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace {

// A tube in front of the start camera, as tall as gHeight.
constexpr char kScript[] = R"(float gHeight = 2.0; // [1:12]

void ring(int r, float z) {
    int i;
    for (i = 0; i < 12; i = i + 1;) {
        float a;
        a = itof(i) * 6.2831853 / 12.0;
        setRangeVtx(r, i, 15.0 + cos(a) * 4.0, sin(a) * 4.0, z, 0.0, 0.0);
    }
}

void main() {
    int a; int b;
    a = vertexRangeAlloc(12);
    b = vertexRangeAlloc(12);
    ring(a, -5.0);
    ring(b, gHeight - 5.0);
    BindRange(a, b);
}
)";

RunningProgram* const gProgram = runProgramForTests(kScript, "1400x900x24");

// The slider's row in the panel: below the Reset button, the parameter's name.
constexpr int kSliderY = 8 + 24 + 8 + 2 + 18 + 12;

TEST(ParamsWindowTest, DraggingASliderRegrowsTheMeshWhileTheButtonIsDown) {
    conExecute("run");
    loopFrames(2);
    commandOutput("xdotool key --window " + gProgram->mainWindow() + " ctrl+p");
    std::string panel;
    ASSERT_TRUE(loopUntil([&] {
        panel = commandOutput("xdotool search --onlyvisible --name '^Parameters$' | head -n 1");
        return !panel.empty();
    }));
    loopFrames(5);
    const int compiles = scriptCompileCount(), runs = scriptRunCount();

    auto view = [] { return windowRegion(gProgram->mainWindow(), 0, 25, 640, 455); };
    const std::vector<uint8_t> before = view();
    commandOutput("xdotool mousemove --window " + panel + " 60 " + std::to_string(kSliderY) +
                  " mousedown 1");
    loopFrames(3);
    std::vector<std::vector<uint8_t>> shots;
    for (int x : {120, 200, 270}) {
        commandOutput("xdotool mousemove --window " + panel + " " + std::to_string(x) + " " +
                      std::to_string(kSliderY));
        loopFrames(4);
        shots.push_back(view());
    }
    commandOutput("import -silent -window root " FW_BINARY_DIR "/params-drag.png");
    commandOutput("xdotool mouseup 1");
    loopFrames(3);

    ASSERT_EQ(shots[0].size(), 640u * 455u * 3u);
    EXPECT_NE(before, shots[0]);
    EXPECT_NE(shots[0], shots[1]);
    EXPECT_NE(shots[1], shots[2]);
    EXPECT_GE(scriptRunCount(), runs + 3);
    EXPECT_EQ(scriptCompileCount(), compiles);
}

} // namespace
